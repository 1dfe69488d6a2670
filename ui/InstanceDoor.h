// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// How a second start reaches the running window: a local socket (a named pipe
// on Windows) of the user's own, opened by the copy that holds the single-
// instance lock.
class InstanceDoor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the door; false where the system refuses it (a second start then
    // only says that the program runs).
    bool Open();

signals:
    // A second start asks for the window.
    void WindowWanted();

private:
    void Serve(QLocalSocket *socket);

    QLocalServer m_server;
};

// The door's name: in the user's runtime folder where there is one, else a
// name made from the user's, so that users never reach each other's copy.
QString InstanceDoorName();

// A second start asks the running copy for its window; false when no copy
// answered within a few seconds.
bool AskRunningInstanceForWindow();
