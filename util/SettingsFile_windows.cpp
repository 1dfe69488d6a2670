// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

// The files beside the registry's settings (the DNS names' state): Windows
// has no symbolic links a user makes by accident, no devices in the file
// system and no mode bits, so Qt's own files do. QSaveFile replaces a file
// atomically (ReplaceFileW), as the rename does on Linux.

namespace {

QString Unreadable()
{
    return QCoreApplication::translate("Settings", "keine Leseberechtigung");
}

QString Folder()
{
    return QCoreApplication::translate("Settings", "an ihrer Stelle steht ein Ordner");
}

} // namespace

QString FileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("Settings",
                                           "kein Schreibzugriff auf die Datei oder ihren Ordner");
    case ENOSPC:
        return QCoreApplication::translate("Settings", "kein Platz mehr auf dem Datenträger");
    case EISDIR:
        return Folder();
    case ENOENT:
        return QCoreApplication::translate("Settings", "ihr Ordner fehlt");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

SettingsFileContent ReadSettingsFile(const QString &path)
{
    SettingsFileContent content;
    const QFileInfo info(path);
    if (!info.exists())
        return content;
    content.exists = true;
    if (info.isDir()) {
        content.problem = Folder();
        return content;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.problem =
            file.error() == QFileDevice::PermissionsError ? Unreadable() : file.errorString();
        return content;
    }
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.problem = file.errorString();
        content.bytes.clear();
    }
    return content;
}

bool ReplaceSettingsFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    if (QFileInfo(path).isDir()) {
        if (reason)
            *reason = Folder();
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (reason)
        *reason = file.error() == QFileDevice::PermissionsError ? FileErrorText(EACCES)
                                                                : file.errorString();
    return false;
}

// The user's profile is his alone already.
bool ProtectSettingsFile(const QString &)
{
    return false;
}

QString FolderWriteProblem(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return FileErrorText(ENOENT);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".homeflag-probe.XXXXXX")));
    if (!probe.open() || probe.write(QByteArray(512, ' ')) != 512 || !probe.flush())
        return probe.error() == QFileDevice::PermissionsError ? FileErrorText(EACCES)
                                                              : probe.errorString();
    return {};
}

// The local part of the profile, not the roaming one: the state belongs to
// this machine's connection, and another PC of a roaming user publishes its
// own address with a state of its own.
QString StateFolder()
{
    // GenericDataLocation is %LOCALAPPDATA% on Windows.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Homeflag");
}
