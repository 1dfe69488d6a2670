// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptProcess.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

#include <functional>

// One connection to the gate per server: the first line names the script and
// its arguments, the server's output comes back line by line and "EXIT <code>"
// at its end, and the server ends when the connection does ("KILL", "TERM",
// "STOP" and "CONT" for the rest).

struct ScriptProcess::Process
{
    QTcpSocket gate;

    QString Connect(const QStringList &args)
    {
        const auto port = quint16(qEnvironmentVariableIntValue("HOMEFLAG_TEST_GATE"));
        if (port == 0)
            return QStringLiteral("no gate to start %1 (HOMEFLAG_TEST_GATE)").arg(args.value(0));
        gate.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!gate.waitForConnected(5000))
            return QStringLiteral("the gate does not answer: ") + gate.errorString();
        gate.write(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact) +
                   '\n');
        return {};
    }

    // Reads lines until take() accepts one (true) or the connection ends or
    // the time is over (false).
    bool ReadUntil(QDeadlineTimer deadline, const std::function<bool(const QByteArray &)> &take)
    {
        while (!deadline.hasExpired()) {
            if (gate.canReadLine() || gate.waitForReadyRead(int(deadline.remainingTime()))) {
                while (gate.canReadLine()) {
                    if (take(gate.readLine().trimmed()))
                        return true;
                }
            }
            if (gate.state() != QAbstractSocket::ConnectedState && !gate.canReadLine())
                return false;
        }
        return false;
    }

    void Send(const QByteArray &command)
    {
        if (gate.state() != QAbstractSocket::ConnectedState)
            return;
        gate.write(command + '\n');
        gate.waitForBytesWritten(3000);
    }

    void End(const QByteArray &command)
    {
        if (gate.state() != QAbstractSocket::ConnectedState)
            return;
        Send(command);
        // The gate closes the connection once the server has ended.
        if (!gate.waitForDisconnected(3000) && command != "KILL") {
            Send("KILL");
            gate.waitForDisconnected(3000);
        }
        gate.abort();
    }
};

ScriptProcess::ScriptProcess() : m(new Process) {}

ScriptProcess::~ScriptProcess()
{
    stop();
}

QString ScriptProcess::start(const QStringList &args, quint16 &port, const QString &notRunning,
                             const QString &noPort)
{
    if (const QString problem = m->Connect(args); !problem.isEmpty())
        return problem;
    bool ended = false;
    const bool told = m->ReadUntil(QDeadlineTimer(10000), [&](const QByteArray &line) {
        if (line.startsWith("PORT "))
            port = static_cast<quint16>(line.mid(5).toUInt());
        ended = line.startsWith("EXIT ");
        return port != 0 || ended;
    });
    if (told && !ended)
        return {};
    return ended || m->gate.state() != QAbstractSocket::ConnectedState ? notRunning : noPort;
}

QString ScriptProcess::run(const QStringList &args, int ms)
{
    ScriptProcess script;
    if (const QString problem = script.m->Connect(args); !problem.isEmpty())
        return problem;
    QByteArray output;
    int code = -1;
    script.m->ReadUntil(QDeadlineTimer(ms), [&](const QByteArray &line) {
        if (!line.startsWith("EXIT ")) {
            output += line + '\n';
            return false;
        }
        code = line.mid(5).toInt();
        return true;
    });
    if (code == 0)
        return {};
    return QString::fromLocal8Bit(output) +
           (code < 0 ? QStringLiteral("no end in time") : QStringLiteral("exit code %1").arg(code));
}

bool ScriptProcess::running() const
{
    return m->gate.state() == QAbstractSocket::ConnectedState;
}

void ScriptProcess::stop()
{
    m->End("TERM");
}

void ScriptProcess::kill()
{
    m->End("KILL");
}

void ScriptProcess::suspend()
{
    m->Send("STOP");
}

void ScriptProcess::resume()
{
    m->Send("CONT");
}
