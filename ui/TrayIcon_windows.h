// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSystemTrayIcon;

// Qt's icon in the notification area while it is shown (TrayBackend_windows.cpp),
// null otherwise: the notifications are its balloon messages.
QSystemTrayIcon *ShownTrayIcon();
