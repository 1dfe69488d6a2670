// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceLock.h"

#include "AppSettings.h"
#include "LeftoverLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString SingleInstanceLockPath()
{
    return AppDataFolder() + QStringLiteral("/homeflag.lock");
}

std::unique_ptr<QLockFile> LockSingleInstance(LockHolder *holder)
{
    // Beside the settings it guards, so that a start from sudo -u or cron
    // (without XDG_RUNTIME_DIR) finds the same lock as the session's. The
    // folder is made here at a first start; the service's sandbox may write it.
    QString path = SingleInstanceLockPath();
    QDir().mkpath(AppDataFolder());
    auto lock = std::make_unique<QLockFile>(path);
    // A lock whose process is gone is taken over at once.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    // A settings folder that cannot be written (full, read-only) holds no
    // lock; the runtime folder's then, so that the save itself says why.
    if (lock->error() == QLockFile::PermissionError || lock->error() == QLockFile::UnknownError) {
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty())
            runtime = QDir::tempPath();
        path = runtime + QStringLiteral("/homeflag.lock");
        lock = std::make_unique<QLockFile>(path);
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            return lock;
    }
    // Qt keeps a lock file it cannot judge (empty, written by another program,
    // or naming a process id in use again) for ever; the file lock decides.
    if (lock->error() == QLockFile::LockFailedError) {
        TakeOverLeftoverLock(path);
        if (lock->tryLock(0))
            return lock;
    }
    if (holder) {
        *holder = {};
        QString host;
        QString application;
        if (lock->getLockInfo(&holder->pid, &host, &application))
            holder->commandLine = ProcessCommandLine(holder->pid);
        else
            holder->pid = 0;
    }
    return nullptr;
}

QStringList ProcessCommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray &word : file.readAll().split('\0'))
        words.append(QFile::decodeName(word));
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}
