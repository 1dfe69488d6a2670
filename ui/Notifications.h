// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"

#include <QString>

#include <memory>

// A notification's title and text for an entry of the history worth telling
// (FollowUp's notify); empty title for one that is not.
struct NotificationText
{
    QString summary;
    QString body;
};
NotificationText NotificationFor(const HistoryEntry &entry);

// The desktop's notifications (org.freedesktop.Notifications) for the
// window's run. Asynchronous: the window never waits, and a desktop without
// the service loses nothing but the notification.
// One file per platform: Notifications_dbus.cpp, Notifications_windows.cpp
// (the tray icon's balloons), Notifications_other.cpp.
class DesktopNotifications
{
public:
    // busAddress: a D-Bus address instead of the session's (for tests).
    explicit DesktopNotifications(const QString &busAddress = {});
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications &) = delete;
    DesktopNotifications &operator=(const DesktopNotifications &) = delete;

    void Tell(const HistoryEntry &entry);

private:
    struct Bus;
    std::unique_ptr<Bus> m_bus;
};
