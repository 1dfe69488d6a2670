// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlacementRules.h"

#include <algorithm>

bool PlatformPlacesWindows(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

int32_t CenteredCoordinate(int32_t screenTwips, int32_t windowTwips)
{
    return (screenTwips - windowTwips) / 2;
}

bool StoredPositionUsable(int32_t top, int32_t left, int32_t screenHeight, int32_t screenWidth)
{
    return screenHeight > top && screenWidth > left && top >= 0 && left >= 0;
}

QPoint WindowPlace(int32_t top, int32_t left, const QSize &screenTwips, const QRect &areaTwips,
                   const QSize &frameTwips)
{
    if (StoredPositionUsable(top, left, screenTwips.height(), screenTwips.width()))
        return {left, top};
    return {areaTwips.x() + std::max(0, CenteredCoordinate(areaTwips.width(), frameTwips.width())),
            areaTwips.y() +
                std::max(0, CenteredCoordinate(areaTwips.height(), frameTwips.height()))};
}

QPoint PlaceOver(const QRect &owner, const QSize &dialog, const QRect &area)
{
    const auto fit = [](int start, int size, int areaStart, int areaSize) {
        return std::max(areaStart, std::min(start, areaStart + areaSize - size));
    };
    const QPoint centred(owner.x() + (owner.width() - dialog.width()) / 2,
                         owner.y() + (owner.height() - dialog.height()) / 2);
    return {fit(centred.x(), dialog.width(), area.x(), area.width()),
            fit(centred.y(), dialog.height(), area.y(), area.height())};
}

double ShrinkToFit(const QSize &frame, const QSize &area)
{
    if (frame.isEmpty() || area.isEmpty())
        return 1.0;
    return std::min(
        {1.0, double(area.width()) / frame.width(), double(area.height()) / frame.height()});
}
