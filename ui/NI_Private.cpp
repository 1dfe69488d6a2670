// SPDX-License-Identifier: GPL-3.0-or-later
#include "NI_Private.h"

namespace {

struct Hook
{
    std::function<void()> toggle;
    std::function<void()> trayChanged;
};

Hook &TheHook()
{
    static Hook hook;
    return hook;
}

} // namespace

void HookTrayWindow(std::function<void()> toggle, std::function<void()> trayChanged)
{
    TheHook() = {std::move(toggle), std::move(trayChanged)};
}

void UnhookTrayWindow()
{
    TheHook() = {};
}

void TrayWindowProc(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:                // left press
    case QSystemTrayIcon::DoubleClick:            // left double-click event
    case QSystemTrayIcon::Context:                // right press
        if (const auto toggle = TheHook().toggle) // a copy: the call may hook anew
            toggle();
        break;
    default: // middle button, unknown: nothing
        break;
    }
}

void TrayAvailabilityChanged()
{
    if (const auto trayChanged = TheHook().trayChanged)
        trayChanged();
}
