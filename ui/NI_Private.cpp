// SPDX-License-Identifier: GPL-3.0-or-later
#include "NI_Private.h"

namespace {

std::function<void()> &Toggle()
{
    static std::function<void()> toggle;
    return toggle;
}

} // namespace

void HookTrayWindow(std::function<void()> toggle)
{
    Toggle() = std::move(toggle);
}

void UnhookTrayWindow()
{
    Toggle() = nullptr;
}

void TrayWindowProc(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:     // left press
    case QSystemTrayIcon::DoubleClick: // left double-click event
    case QSystemTrayIcon::Context:     // right press
        if (Toggle())
            Toggle()();
        break;
    default: // middle button, unknown: nothing
        break;
    }
}
