// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptProcess.h"
#include "ScriptServer.h"
#include "StopProcess.h"

#include <csignal>
#include <sys/types.h>

struct ScriptProcess::Process
{
    QProcess process;
};

ScriptProcess::ScriptProcess() : m(new Process) {}

ScriptProcess::~ScriptProcess()
{
    // The destructor takes the same path as stop(), handing the process to StopProcess.
    stop();
}

QString ScriptProcess::start(const QStringList &args, quint16 &port, const QString &notRunning,
                             const QString &noPort)
{
    // StartScriptServer waits up to 5 s for python3 to start and up to 10 s for its "PORT <n>"
    // line; port is written only when that line comes, and the result is empty on success or one
    // of the two given messages.
    return StartScriptServer(m->process, args, port, notRunning, noPort);
}

bool ScriptProcess::running() const
{
    return m->process.state() == QProcess::Running;
}

QString ScriptProcess::run(const QStringList &args, int ms)
{
    QProcess process;
    // Merged channels, so the text returned on failure holds stdout and stderr together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's interpreter: an earlier python3 on PATH may lack the modules.
    process.start(QStringLiteral("/usr/bin/python3"), args);
    // Success needs all three: an end within ms, a normal exit and exit code 0. A timeout, a crash
    // or a non-zero code returns the output read so far followed by errorString().
    if (process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(process.readAll()) + process.errorString();
}

void ScriptProcess::stop()
{
    StopProcess(m->process);
}

void ScriptProcess::kill()
{
    if (m->process.state() == QProcess::NotRunning)
        return;
    m->process.kill();
    // On Unix QProcess::kill sends SIGKILL; the wait of up to 3 s reaps the process.
    m->process.waitForFinished(3000);
}

void ScriptProcess::suspend()
{
    // The running() check keeps a process id of 0 away from ::kill, where 0 would signal the whole
    // process group of the tests.
    if (running())
        ::kill(pid_t(m->process.processId()), SIGSTOP);
}

void ScriptProcess::resume()
{
    if (running())
        ::kill(pid_t(m->process.processId()), SIGCONT);
}
