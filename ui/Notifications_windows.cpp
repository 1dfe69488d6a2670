// SPDX-License-Identifier: GPL-3.0-or-later
#include "Notifications.h"
#include "TrayIcon_windows.h"

#include <QSystemTrayIcon>

// Windows shows a notification as the balloon of a program's icon in the
// notification area (a toast from Windows 10 on); without the icon, only the
// status line and the history tell it.
struct DesktopNotifications::Bus
{
};

DesktopNotifications::DesktopNotifications(const QString &) : m_bus(new Bus) {}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Tell(const HistoryEntry &entry)
{
    const NotificationText text = NotificationFor(entry);
    QSystemTrayIcon *icon = ShownTrayIcon();
    if (text.summary.isEmpty() || !icon)
        return;
    const bool failed =
        entry.kind == HistoryEntry::Kind::Publication && entry.event == PublicationEvent::Failed;
    icon->showMessage(text.summary, text.body,
                      failed ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}
