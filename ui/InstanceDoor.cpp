// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceDoor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

namespace {

// Both messages end with a newline, because each side reads whole lines.
const QByteArray kWindowRequest = "window\n";
const QByteArray kDone = "done\n";
constexpr int kAnswerMs = 3000;

} // namespace

// The user's runtime folder is preferred; without it, the name holds the first 16 hex digits of
// the SHA-256 of USERNAME, or of USER when USERNAME is unset.
QString InstanceDoorName()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("homeflag.door"));
    const QString user = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
    return QStringLiteral("homeflag-") +
           QString::fromLatin1(QCryptographicHash::hash(user.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16));
}

bool InstanceDoor::Open()
{
    // Only the holder of the lock opens it: a socket file left by a copy that
    // was killed is stale.
    const QString name = InstanceDoorName();
    QLocalServer::removeServer(name);
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name))
        return false;
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // Drains every pending connection, since one signal can stand for several.
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            Serve(socket);
    });
    return true;
}

void InstanceDoor::Serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine())
            return;
        // The 64-byte limit keeps a long line from being read whole.
        const QByteArray request = socket->readLine(64);
        if (request == kWindowRequest)
            emit WindowWanted();
        // Every request is answered with the same line, but only the window request raises the
        // window.
        socket->write(kDone);
        socket->disconnectFromServer();
    });
    // A caller that never speaks is not kept.
    QTimer::singleShot(kAnswerMs, socket, [socket] { socket->abort(); });
}

// Each wait is bounded by 3 s; only an exact reply line counts as success, so a silent or foreign
// server gives false.
bool AskRunningInstanceForWindow()
{
    QLocalSocket socket;
    socket.connectToServer(InstanceDoorName());
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kWindowRequest);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs))
            return false;
    }
    return socket.readLine(64) == kDone;
}
