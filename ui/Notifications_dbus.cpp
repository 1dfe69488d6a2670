// SPDX-License-Identifier: GPL-3.0-or-later
#include "Notifications.h"
#include "ProductName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

// Holds the connection the notifications are sent over.
struct DesktopNotifications::Bus
{
    QDBusConnection connection;
};

// An empty address uses the session bus; any other address opens a connection named
// "homeflag-notify".
DesktopNotifications::DesktopNotifications(const QString &busAddress)
    : m_bus(new Bus{busAddress.isEmpty() ? QDBusConnection::sessionBus()
                                         : QDBusConnection::connectToBus(
                                               busAddress, QStringLiteral("homeflag-notify"))})
{
}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Tell(const HistoryEntry &entry)
{
    const NotificationText text = NotificationFor(entry);
    // An entry not worth telling, or no bus, ends the call without sending anything.
    if (text.summary.isEmpty() || !m_bus->connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The arguments follow Notify's signature: application name, replaces-id 0 for a new
    // notification, icon, summary, body, no actions, no hints, and timeout -1 for the server's
    // default.
    call << kProductName << quint32(0) << QStringLiteral("homeflag") << text.summary << text.body
         << QStringList() << QVariantMap() << qint32(-1);
    // No answer is awaited; without the service the call just fails.
    m_bus->connection.asyncCall(call);
}
