// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublicationEvent.h"
#include "PublicationRecord.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <chrono>

// The program and its arguments of the hook setting, split as a command
// line is (quotes group, no shell); empty for an empty setting.
QStringList HookCommand(const QString &setting);

// The hook's environment: the program's own, without any HOMEFLAG_ variable
// it may have inherited, and with HOMEFLAG_EVENT, HOMEFLAG_IP, HOMEFLAG_IP6
// and HOMEFLAG_RESULT. No password is ever among them.
QProcessEnvironment HookEnvironment(const QProcessEnvironment &base, PublicationEvent event,
                                    const PublicationRecord &record);

// One run of the hook, on the event loop: never waits for it. Killed when
// it outlasts its time limit; finished then tells its exit status (-1 when
// it did not end by itself or did not start) and the first line of its
// error output. Deletes itself after finished.
class HookRun : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeLimit{30};

    explicit HookRun(QObject *parent = nullptr);

    void start(const QStringList &command, const QProcessEnvironment &environment,
               std::chrono::milliseconds limit = kTimeLimit);

signals:
    void finished(int exitCode, const QString &errorLine);

private:
    void end(int exitCode, const QString &errorLine);
    QString firstErrorLine();

    QProcess m_process;
    QTimer m_limit;
    QByteArray m_errors;
    bool m_ended = false;
    bool m_killed = false;
};
