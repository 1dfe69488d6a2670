// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSystemTrayIcon>

#include <functional>

// Delivers the tray's events to the window: every press of the left button
// and every double-click event on the icon calls toggle, so a double-click (a
// press followed by a double-click event) toggles twice; a press of the right
// button asks for the menu at the pointer; trayChanged runs whenever
// TrayAvailable() has changed.
void HookTrayWindow(std::function<void()> toggle, std::function<void()> trayChanged = {},
                    std::function<void(const QPoint &)> menu = {});
void UnhookTrayWindow();
// One event from the icon.
void TrayWindowProc(QSystemTrayIcon::ActivationReason reason);
// The tray asks for the icon's menu at this place of the screen.
void TrayMenuProc(const QPoint &at);
// A tray came or went.
void TrayAvailabilityChanged();
