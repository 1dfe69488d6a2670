// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The settings file on disk, whole. A symbolic link stays a link: it is
// followed to its target, and only a regular file (or nothing) is read or
// replaced there. Devices, FIFOs and sockets are refused before they are
// opened, so that nothing waits on them and nothing replaces them.

struct SettingsFileContent
{
    bool exists = false; // false: no file yet (or a link to nothing)
    QByteArray bytes;
    QString problem; // why it cannot be read, in German; then no bytes
};

SettingsFileContent ReadSettingsFile(const QString &path);
// Writes bytes to a temporary file (mode 0600) in the folder of the file or
// of the link's target, then renames it over that file: readers see the old
// content or the new one, never a part. False with a German reason.
bool ReplaceSettingsFile(const QString &path, const QByteArray &bytes, QString *reason);
// Clears the group and other bits of an existing settings file, the one a
// link ends at too, as a save would leave it 0600; for a run that may write
// it, so that its passwords are not readable by others until the first save.
// Only a regular file of this user that can be read is changed: a device, a
// FIFO or a socket is not even opened. True when the mode was changed.
bool ProtectSettingsFile(const QString &path);
// Why no small file can be written in the folder, in German; empty when one
// can. For failures that do not tell their cause (a lock file not made).
QString FolderWriteProblem(const QString &folder);
// The folder of the program's own state (the DNS names' state, the history):
// $XDG_STATE_HOME/homeflag on Linux, %LOCALAPPDATA%\Homeflag on Windows.
QString StateFolder();
// Makes the folder of a file of the program's own state where it is missing,
// for the user alone; false with the reason when it cannot be made.
bool MakeOwnFolderFor(const QString &filePath, QString *reason = nullptr);
// Why a file operation failed, in German, for an errno value.
QString FileErrorText(int errorNumber);
