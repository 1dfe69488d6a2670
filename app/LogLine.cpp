// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogLine.h"

#include <sys/stat.h>
#include <unistd.h>

QString LogLine(const QString &text, StatusKind kind, bool toJournal, const QDateTime &now)
{
    if (!toJournal)
        return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + text;
    switch (kind) {
    case StatusKind::Error:
        return QStringLiteral("<3>") + text;
    case StatusKind::Warning:
        return QStringLiteral("<4>") + text;
    case StatusKind::Info:
        break;
    }
    return QStringLiteral("<6>") + text;
}

bool StderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    struct stat status;
    if (colon <= 0 || ::fstat(STDERR_FILENO, &status) != 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    return deviceOk && inodeOk && device == static_cast<qulonglong>(status.st_dev) &&
           inode == static_cast<qulonglong>(status.st_ino);
}
