// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlacement.h"

#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

bool PlatformPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QSize ScreenTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(640, 480);
    return size * kTwipsPerPixel;
}

} // namespace

void CenterWindow(QWidget *window)
{
    const QSize screen = ScreenTwips();
    const QSize frame = window->frameGeometry().size() * kTwipsPerPixel;
    window->move(CenteredCoordinate(screen.width(), frame.width()) / kTwipsPerPixel,
                 CenteredCoordinate(screen.height(), frame.height()) / kTwipsPerPixel);
}

void SaveWindowPosition(QWidget *window)
{
    if (!PlatformPlacesWindows())
        return;
    SaveAppSettings({{QStringLiteral("_Top"), QString::number(window->y() * kTwipsPerPixel)},
                     {QStringLiteral("_Left"), QString::number(window->x() * kTwipsPerPixel)}});
}

void RestoreWindowPosition(QWidget *window)
{
    if (!PlatformPlacesWindows())
        return;
    // A value edited into something else than a number counts as missing.
    const int32_t top = TextToInt32(GetAppSetting(QStringLiteral("_Top"), -1)).value_or(-1);
    const int32_t left = TextToInt32(GetAppSetting(QStringLiteral("_Left"), -1)).value_or(-1);
    const QSize screen = ScreenTwips();
    if (StoredPositionUsable(top, left, screen.height(), screen.width()))
        window->move(left / kTwipsPerPixel, top / kTwipsPerPixel);
    else
        CenterWindow(window);
}
