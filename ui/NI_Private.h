// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSystemTrayIcon>

#include <functional>

// Delivers the tray's events to the window: every press of either button and
// every double-click event on the icon calls toggle, so a double-click (a
// press followed by a double-click event) toggles twice; trayChanged runs
// whenever TrayAvailable() has changed.
void HookTrayWindow(std::function<void()> toggle, std::function<void()> trayChanged = {});
void UnhookTrayWindow();
// One event from the icon.
void TrayWindowProc(QSystemTrayIcon::ActivationReason reason);
// A tray came or went.
void TrayAvailabilityChanged();
