// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSystemTrayIcon>

#include <functional>

// Delivers the tray icon's mouse events to the window: every press of either
// button and every double-click event calls toggle, so a double-click (a
// press followed by a double-click event) toggles twice.
void HookTrayWindow(std::function<void()> toggle);
void UnhookTrayWindow();
// One event from the icon.
void TrayWindowProc(QSystemTrayIcon::ActivationReason reason);
