// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// Window placement, in twips (15 per device-independent pixel).
constexpr int kTwipsPerPixel = 15;
// Whether windows on the Qt platform of that name may place themselves;
// under Wayland the compositor alone does, and a window does not learn where
// it is. Where they may not, the stored place is neither used nor rewritten.
bool PlatformPlacesWindows(const QString &platformName);
// (screen - window), rounded, halved towards zero: a coordinate of a centred window.
int32_t CenteredCoordinate(int32_t screenTwips, int32_t windowTwips);
// A stored top-left corner is used when it lies on the screen.
bool StoredPositionUsable(int32_t top, int32_t left, int32_t screenHeight, int32_t screenWidth);
// The top-left corner (x left, y top) for a window's frame: the stored one
// where it lies on the screen, else centred in the screen's free area (the
// part that no panel covers). A window larger than that area keeps its
// top-left corner, and so its title bar, inside it.
QPoint WindowPlace(int32_t top, int32_t left, const QSize &screenTwips, const QRect &areaTwips,
                   const QSize &frameTwips);
// The factor (at most 1) by which a window with its frame must be drawn
// smaller to lie wholly in the screen's free area; any one unit for both.
double ShrinkToFit(const QSize &frame, const QSize &area);
// The top-left corner for a dialog centred over its owner, moved into the
// free area where it would stick out; one larger than the area keeps its
// title bar inside. Any one unit for all three.
QPoint PlaceOver(const QRect &owner, const QSize &dialog, const QRect &area);
