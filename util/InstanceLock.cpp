// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

std::unique_ptr<QLockFile> LockSingleInstance()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    auto lock = std::make_unique<QLockFile>(runtime + QStringLiteral("/homeflag.lock"));
    // A lock whose process is gone is taken over at once.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}
