// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

// Starts a fixture's Python server with Debian's interpreter (an earlier
// python3 on PATH may lack the modules) and waits for the "PORT <n>" it prints
// once it listens. Empty on success, else why not: notRunning when it ended
// before, noPort when it never told.
inline QString StartScriptServer(QProcess &process, const QStringList &args, quint16 &port,
                                 const QString &notRunning, const QString &noPort)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process.waitForStarted(5000))
        return QStringLiteral("python3 did not start: ") + process.errorString();
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process.canReadLine() || process.waitForReadyRead(int(deadline.remainingTime()))) {
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    port = static_cast<quint16>(line.mid(5).toUInt());
                    return {};
                }
            }
        }
        if (process.state() == QProcess::NotRunning)
            return notRunning;
    }
    return noPort;
}
