// SPDX-License-Identifier: GPL-3.0-or-later
#include "LeftoverLock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

namespace {

// A lock file is filled in right after it is made; one still empty after
// this long lost its writer.
constexpr qint64 kLockFillMs = 1000;

} // namespace

bool LeftoverLockWorthTaking(bool namesOwner, bool sameMachine, qint64 ageMs)
{
    if (!namesOwner)
        return ageMs >= kLockFillMs;
    // Another machine's lock on a shared home folder: its file lock may not
    // reach this one, so Qt's own judgement stands.
    return sameMachine;
}

void TakeOverLeftoverLock(const QString &lockPath)
{
    const QFileInfo info(lockPath);
    if (!info.exists())
        return;
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString host;
    QString application;
    const bool namesOwner = lock.getLockInfo(&pid, &host, &application);
    const bool sameMachine = host.isEmpty() || host == QSysInfo::machineHostName();
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    // Removes the file only where no process holds its file lock; a living
    // owner always does, the kernel drops it when the owner dies.
    if (LeftoverLockWorthTaking(namesOwner, sameMachine, age))
        lock.removeStaleLockFile();
}
