// SPDX-License-Identifier: GPL-3.0-or-later
#include "RemotePaths.h"

#include "Ansi.h"
#include "TextHelpers.h"

#include <QList>

namespace {

// As curl_easy_escape writes them: all but letters, digits and "-._~" as %XX.
QByteArray EscapedPath(const QByteArray &path)
{
    QByteArray out;
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i].toPercentEncoding();
    }
    return out;
}

} // namespace

bool IsRemoteFileName(const QString &remoteName)
{
    const QString name = remoteName.mid(remoteName.lastIndexOf(QLatin1Char('/')) + 1);
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

QByteArray JoinPath(const QByteArray &folder, const QByteArray &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QByteArray SftpArgument(const QByteArray &path)
{
    QByteArray out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray TemporaryName(quint32 noise)
{
    return "KQ" + HexPadded(static_cast<int32_t>(noise), 8).toLatin1() + ".tmp";
}

RemotePaths PathsFor(const QString &remoteDirectory, const QString &remoteFileName,
                     const QByteArray &entryPath, const QByteArray &temp)
{
    QByteArray folder = TextToAnsi(remoteDirectory);
    QByteArray name = TextToAnsi(remoteFileName);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash >= 0) {
        folder = JoinPath(folder, name.left(slash));
        name = name.mid(slash + 1);
    }
    if (!entryPath.isEmpty() && !folder.startsWith('/'))
        folder = JoinPath(entryPath, folder);
    return {folder, name, temp};
}

QByteArray UrlFor(const ServerAddress &address, const QByteArray &path)
{
    static const char *const schemes[] = {"ftp", "ftp", "ftps", "sftp"};
    const QByteArray base =
        QByteArray(schemes[int(address.protocol)]) + "://" + address.HostPort().toLatin1() + '/';
    const bool sftp = address.protocol == FileProtocol::Sftp;
    if (path.startsWith('/'))
        return base + (sftp ? "" : "%2F") + EscapedPath(path.mid(1));
    return base + (sftp ? "~/" : "") + EscapedPath(path);
}
