// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// How the page travels, chosen by the server-name box as FileZilla does:
// "host" and "ftp://host" plain FTP, "ftpes://" FTP with explicit TLS,
// "ftps://" FTP with implicit TLS, "sftp://" SFTP over SSH.
enum class FileProtocol
{
    Ftp,
    FtpExplicitTls,
    FtpImplicitTls,
    Sftp,
};

struct ServerAddress
{
    FileProtocol protocol = FileProtocol::Ftp;
    QString host; // an IPv6 address without its brackets
    int port = 21;

    bool Encrypted() const { return protocol != FileProtocol::Ftp; }
    // "host:port", with brackets around an IPv6 address: for URLs, the
    // known_hosts file and the trust questions.
    QString HostPort() const;
};

// A server named as scheme://host:port, each part but the host optional, and
// a "/" at the end allowed: scheme in lower case, an IPv6 host without its
// brackets, port 0 where none is given. Nothing for anything else: a user, a
// path, a query, a blank or a port outside 1 to 65535.
struct ServerNameParts
{
    QString scheme;
    QString host;
    int port = 0;
};
std::optional<ServerNameParts> SplitServerName(const QString &text);

// The box's text as an address; nothing when it is not one: an unknown
// scheme, a user, a path, a query, a blank or a port outside 1 to 65535.
// The scheme's letter case does not matter.
std::optional<ServerAddress> ParseServerName(const QString &text);

// Why a server name (trimmed) is refused, in German; empty for a name that
// ParseServerName takes, and for none. The one check of the window's box and
// of "config set server".
QString ServerNameProblem(const QString &text);
