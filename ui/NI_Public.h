// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QIcon;
class QSystemTrayIcon;

// The program's one icon in the notification area (id 0).
void AddTrayIcon(int id, const QIcon &icon, const QString &tip);
void ModifyTrayIcon(int id, const QIcon &icon, const QString &tip);
void DeleteTrayIcon(int id);

// The tip as shown: its first 63 characters.
QString TrayTip(const QString &tip);
// Whether the desktop shows tray icons; tests may decide it.
bool TrayAvailable();
void SetTrayAvailableOverride(std::optional<bool> available);
// The icon while it exists, for the hook and for tests.
QSystemTrayIcon *TrayIcon();
