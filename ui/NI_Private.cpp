// SPDX-License-Identifier: GPL-3.0-or-later
#include "NI_Private.h"

#include <QCursor>

namespace {

// The three callbacks set by HookTrayWindow; any of them may be empty.
struct Hook
{
    std::function<void()> toggle;
    std::function<void()> trayChanged;
    std::function<void(const QPoint &)> menu;
};

Hook &TheHook()
{
    // A function-local static, so there is one hook for the whole process, made at first use.
    static Hook hook;
    return hook;
}

} // namespace

void HookTrayWindow(std::function<void()> toggle, std::function<void()> trayChanged,
                    std::function<void(const QPoint &)> menu)
{
    // All three are replaced together, and one left out becomes empty, so its events are then
    // ignored.
    TheHook() = {std::move(toggle), std::move(trayChanged), std::move(menu)};
}

void UnhookTrayWindow()
{
    // After unhooking, every tray event is ignored until the next HookTrayWindow.
    TheHook() = {};
}

void TrayWindowProc(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    // A left press and a double-click event both toggle.
    case QSystemTrayIcon::Trigger:                // left press
    case QSystemTrayIcon::DoubleClick:            // left double-click event
        if (const auto toggle = TheHook().toggle) // a copy: the call may hook anew
            toggle();
        break;
    case QSystemTrayIcon::Context: // right press
        // The menu is placed at the pointer's position as it is when the event is handled.
        TrayMenuProc(QCursor::pos());
        break;
    default: // middle button, unknown: nothing
        break;
    }
}

void TrayMenuProc(const QPoint &at)
{
    // Taken as a copy in the same way as toggle; with no menu hooked nothing happens.
    if (const auto menu = TheHook().menu)
        menu(at);
}

void TrayAvailabilityChanged()
{
    if (const auto trayChanged = TheHook().trayChanged)
        trayChanged();
}
