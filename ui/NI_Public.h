// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QIcon;

// The program's one icon in the notification area (id 0). It lives in the
// best tray there is, follows trays that come late or go, and waits for one
// while there is none.
void AddTrayIcon(int id, const QIcon &icon, const QString &tip);
void ModifyTrayIcon(int id, const QIcon &icon, const QString &tip);
void DeleteTrayIcon(int id);

// The tip as shown: its first 127 characters.
QString TrayTip(const QString &tip);
// Whether a tray is there to show the icon now; tests may decide it.
bool TrayAvailable();
void SetTrayAvailableOverride(std::optional<bool> available);
// The tip of the icon while it exists, for tests.
std::optional<QString> TrayIconTip();
