// SPDX-License-Identifier: GPL-3.0-or-later
#include "Notifications.h"

// No notification service here yet: the status line and the history tell it.
struct DesktopNotifications::Bus
{
};

DesktopNotifications::DesktopNotifications(const QString &) : m_bus(new Bus) {}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Tell(const HistoryEntry &) {}
