// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QtMath>

// The windows are drawn in twips; 15 twips are one device-independent pixel.
inline QRect Twips(int left, int top, int width, int height)
{
    return {qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0)};
}

template <typename T> T *Place(T *widget, const QRect &rect)
{
    widget->setGeometry(rect);
    return widget;
}
