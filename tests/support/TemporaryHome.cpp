// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>

TemporaryHome::TemporaryHome()
{
    if (!isValid())
        return;
    const QString run = filePath(QStringLiteral("run"));
    // The runtime folder must be the user's alone, or Qt refuses it.
    if (!QDir().mkpath(run) ||
        !QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner))
        qWarning("TemporaryHome: cannot make %s", qPrintable(run));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(filePath(QStringLiteral("state"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    qputenv("TMPDIR", QFile::encodeName(path()));
}

TemporaryHome::~TemporaryHome()
{
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
        qunsetenv(name);
}
