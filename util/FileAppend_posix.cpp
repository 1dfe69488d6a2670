// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAppend.h"
#include "SettingsFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool AppendToFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        if (reason)
            *reason = FileErrorText(errno);
        return false;
    }
    // One write: O_APPEND puts it at the end as a whole, even beside
    // another writer.
    ssize_t written = -1;
    do
        written = ::write(fd, bytes.constData(), size_t(bytes.size()));
    while (written < 0 && errno == EINTR);
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    const int error = written < 0 || !ok ? errno : ENOSPC;
    ::close(fd);
    if (!ok && reason)
        *reason = FileErrorText(error);
    return ok;
}
