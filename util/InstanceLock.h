// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QStringList>

#include <memory>

// What holds the single-instance lock, as far as its lock file and the
// system tell: a process id of 0 where the file names none.
struct LockHolder
{
    qint64 pid = 0;
    QStringList commandLine; // the holder's program and arguments; empty where unknown
};

// The single-instance lock file: in the settings folder, whatever the
// runtime folder of the environment.
QString SingleInstanceLockPath();
// The one Homeflag of a user, with its window or without: a lock file beside
// the settings (SingleInstanceLockPath). Null while
// another process holds it, *holder then telling which. A lock file that no
// process holds (its owner died, it is empty, or something else wrote it) is
// taken over. Held for as long as the result lives.
std::unique_ptr<QLockFile> LockSingleInstance(LockHolder *holder = nullptr);
// The command line of a running process; empty where it cannot be read.
QStringList ProcessCommandLine(qint64 pid);
