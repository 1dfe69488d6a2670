// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerName.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// How the page and its temporary copy are named on the server, from the
// user's remote folder and name. Names go out in the Windows code page, as
// the program has always sent them.

// A remote name names a file: its last part (after the last '/') is neither
// empty nor "." or "..".
bool IsRemoteFileName(const QString &remoteName);
// CR, LF or NUL: in a name or a login they would end an FTP command early and
// start another one.
bool HasLineBreak(const QString &text);

// folder and name with one '/' between them; the name alone without a folder.
QByteArray JoinPath(const QByteArray &folder, const QByteArray &name);
// An argument of an SFTP quote command: quoted, so that blanks stay in it.
QByteArray SftpArgument(const QByteArray &path);
// "KQ", the noise as eight hex digits, ".tmp": the name every temporary file
// on the server gets.
QByteArray TemporaryName(quint32 noise);

// The page and its temporary copy on the server. FTP names them by absolute
// paths once the login folder is known, so that every step means the same
// file whichever folder the connection is in; SFTP relative to the login
// folder unless the user wrote an absolute one.
struct RemotePaths
{
    QByteArray folder; // the page's folder; may be empty
    QByteArray name;   // the page's file name
    QByteArray temp;   // the temporary copy's file name

    QByteArray Page() const { return JoinPath(folder, name); }
    QByteArray Temp() const { return JoinPath(folder, temp); }
};

// The remote name's folders go to the remote folder; a relative folder lies
// below entryPath, the login folder, when that is known (not empty).
RemotePaths PathsFor(const QString &remoteDirectory, const QString &remoteFileName,
                     const QByteArray &entryPath, const QByteArray &temp);

// The URL of a path, each part escaped, so that '?', '#', '%' and ';' stay
// part of the name: absolute paths with an encoded leading slash, as FTP URLs
// want them; SFTP's relative ones below the login folder ("~").
QByteArray UrlFor(const ServerAddress &address, const QByteArray &path);
