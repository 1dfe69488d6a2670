// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private D-Bus session (dbus-run-session) for as long as the object
// lives, with a StatusNotifierWatcher (a desktop's tray) that may come later.
// Programs started with DBUS_SESSION_BUS_ADDRESS = address() use it; the
// user's own session is never touched.
class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Empty when every program it needs is installed, else which is missing.
    static QString MissingPrograms();

    // Empty on success, else why the session did not come up.
    QString start();
    QString address() const { return m_address; }

    // Starts the watcher (python3-dbus, python3-gi); empty once it owns its name.
    QString startTrayWatcher();
    // The items ("<service>/<path>") registered with the watcher so far.
    QStringList registeredItems();

private:
    QTemporaryDir m_dir;
    QProcess m_session;
    QProcess m_watcher;
    QString m_address;
    QStringList m_items;
};
