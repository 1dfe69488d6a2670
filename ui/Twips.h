// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlacementRules.h"

#include <QRect>
#include <QtMath>

// The windows are drawn in twips, kTwipsPerPixel to a device-independent pixel.
inline QRect Twips(int left, int top, int width, int height)
{
    constexpr double perPixel = kTwipsPerPixel;
    return {qRound(left / perPixel), qRound(top / perPixel), qRound(width / perPixel),
            qRound(height / perPixel)};
}

template <typename T> T *Place(T *widget, const QRect &rect)
{
    widget->setGeometry(rect);
    return widget;
}
