// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstdint>

// The user's temporary folder ($TMPDIR or /tmp), ending in '/'; empty when
// that folder does not exist.
QString GetTempFolder();

// Creates a new empty file, readable by its owner only, whose name starts with
// prefix ("KQ" when empty) in folder (the temporary folder when empty).
// A non-zero unique number only names the file (prefix + 4 hex digits +
// ".tmp") without creating it. Returns the full path, or empty with an error.
QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText = nullptr);

// Paths. On this platform the separator is '/': folders handed on end in one.
QString WithTrailingSeparator(const QString &path);
QString AppFolder();
QString AppExePath();
// True for a regular file (links followed); folders and everything else false.
bool FileExists(const QString &path);

// Whole files as bytes, passed through unchanged. A missing file reads as
// empty and leaves *errorNumber alone; a read failure sets it (errno style,
// never 0) and fills *errorText when given.
QByteArray ReadWholeFile(const QString &path, int32_t *errorNumber, QString *errorText = nullptr);
// Replaces the file with exactly content (mode 0, the only mode), atomically.
// False with an error text on failure.
bool WriteWholeFile(const QString &path, const QByteArray &content, int32_t mode,
                    QString *errorText = nullptr);
// Writes all of data to the open file and flushes it. A short write is
// continued, so that the cause shows: a full disk gets DiskFullText, since
// the library calls it an unknown error. False with the text in *errorText.
bool WriteAll(QFileDevice &file, const QByteArray &data, QString *errorText = nullptr);
// What the user is told when the disk holding folder is full.
QString DiskFullText(const QString &folder);

// The first help start page that exists below folder (ending in '/'):
// index.htm, index.html, hilfe.htm, hilfe.html, then the same in hilfe/.
QString FindHelpIndex(const QString &folder);
