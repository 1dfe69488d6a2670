// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A fixture's Python server (args: the script and its arguments), for as
// long as the object lives. On Linux a child process of Debian's interpreter
// (ScriptProcess_posix.cpp); a test program that cannot start Linux programs,
// the Windows build under Wine, has the gate scriptgate.py start it on the
// Linux side, whose port the variable HOMEFLAG_TEST_GATE names
// (ScriptProcess_windows.cpp). Paths below a drive letter reach the server as
// the Linux paths they stand for.
class ScriptProcess
{
public:
    ScriptProcess();
    ~ScriptProcess();
    ScriptProcess(const ScriptProcess &) = delete;
    ScriptProcess &operator=(const ScriptProcess &) = delete;

    // Starts the server and waits for the "PORT <n>" it prints once it
    // listens. Empty on success, else why not: notRunning when it ended
    // before, noPort when it never told.
    QString start(const QStringList &args, quint16 &port, const QString &notRunning,
                  const QString &noPort);
    bool running() const;
    // Runs a script to its end, for at most ms: empty when it ended with 0,
    // else its output and why.
    static QString run(const QStringList &args, int ms);
    // Asked to end first, killed when it does not go.
    void stop();
    // Ended at once, as a server that goes away is.
    void kill();
    // Stopped and let go on again (SIGSTOP, SIGCONT): the system still
    // accepts connections, but nothing answers meanwhile.
    void suspend();
    void resume();

private:
    struct Process;
    std::unique_ptr<Process> m;
};
