// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlacement.h"

#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SettingKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

bool PlatformPlacesWindows()
{
    return PlatformPlacesWindows(QGuiApplication::platformName());
}

QRect ScreenPixels(bool freeAreaOnly)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 640, 480};
    return freeAreaOnly ? screen->availableGeometry() : screen->geometry();
}

QRect ToTwips(const QRect &pixels)
{
    return {pixels.topLeft() * kTwipsPerPixel, pixels.size() * kTwipsPerPixel};
}

void Place(QWidget *window, int32_t top, int32_t left)
{
    const QPoint twips =
        WindowPlace(top, left, ScreenPixels(false).size() * kTwipsPerPixel,
                    ToTwips(ScreenPixels(true)), window->frameGeometry().size() * kTwipsPerPixel);
    MoveFrameTo(window, twips / kTwipsPerPixel);
}

} // namespace

void MoveFrameTo(QWidget *window, const QPoint &topLeft)
{
    // Moved before its native window exists, a window is placed by its frame,
    // and Qt tells X11 window managers to read every later position so too.
    // A later QWidget::move() means the inside, which a manager puts a title
    // bar off while the window is hidden; QWindow's call still means the frame.
    QWindow *handle = window->windowHandle();
    if (handle && window->testAttribute(Qt::WA_WState_Created))
        handle->setFramePosition(topLeft);
    else
        window->move(topLeft);
}

void CenterWindow(QWidget *window)
{
    Place(window, -1, -1);
}

bool SaveWindowPosition(QWidget *window, QString *errorText)
{
    if (!PlatformPlacesWindows())
        return true;
    // pos() is the frame's corner, the one RestoreWindowPosition places.
    return SaveAppSettings({{kTopKey, QString::number(window->y() * kTwipsPerPixel)},
                            {kLeftKey, QString::number(window->x() * kTwipsPerPixel)}},
                           errorText);
}

void RestoreWindowPosition(QWidget *window)
{
    if (!PlatformPlacesWindows())
        return;
    // A value edited into something else than a number counts as missing.
    Place(window, TextToInt32(GetAppSetting(kTopKey, -1)).value_or(-1),
          TextToInt32(GetAppSetting(kLeftKey, -1)).value_or(-1));
}

void CenterOverOwner(QWidget *dialog, const QWidget *owner)
{
    if (!PlatformPlacesWindows())
        return;
    const QRect area = ScreenPixels(true);
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
    // The inner size: the frame's is unknown while the dialog is hidden, and
    // one size for every showing keeps the dialog from moving between them.
    MoveFrameTo(dialog, PlaceOver(over, dialog->size(), area));
}
