// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerName.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>

QString ServerAddress::HostPort() const
{
    const QString shown =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

std::optional<ServerNameParts> SplitServerName(const QString &text)
{
    // Only what can name a host and a port: anything else could change what
    // the URL built from it means. Anchored at the text's true end, where
    // "$" would let a final line feed through.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        R"((?:([A-Za-z]+)://)?(?:([A-Za-z0-9._-]+)|\[([0-9A-Fa-f:.]+)\])(?::(\d{1,5}))?/?)")));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    ServerNameParts parts;
    parts.scheme = m.captured(1).toLower();
    parts.host = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    // Brackets hold one IPv6 address, and nothing else: not "1::2::3", no
    // IPv4 address.
    if (!m.captured(3).isEmpty() &&
        QHostAddress(parts.host).protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    if (!m.captured(4).isEmpty()) {
        parts.port = m.captured(4).toInt();
        if (parts.port < 1 || parts.port > 65535)
            return std::nullopt;
    }
    return parts;
}

std::optional<ServerAddress> ParseServerName(const QString &text)
{
    const std::optional<ServerNameParts> parts = SplitServerName(text);
    if (!parts)
        return std::nullopt;
    ServerAddress address;
    const QString &scheme = parts->scheme;
    if (scheme.isEmpty() || scheme == QLatin1String("ftp")) {
        address.protocol = FileProtocol::Ftp;
        address.port = 21;
    } else if (scheme == QLatin1String("ftpes")) {
        address.protocol = FileProtocol::FtpExplicitTls;
        address.port = 21;
    } else if (scheme == QLatin1String("ftps")) {
        address.protocol = FileProtocol::FtpImplicitTls;
        address.port = 990;
    } else if (scheme == QLatin1String("sftp")) {
        address.protocol = FileProtocol::Sftp;
        address.port = 22;
    } else {
        return std::nullopt;
    }
    address.host = parts->host;
    if (parts->port != 0)
        address.port = parts->port;
    return address;
}

QString ServerNameProblem(const QString &text)
{
    if (text.isEmpty() || ParseServerName(text))
        return {};
    return QCoreApplication::translate("ServerName",
                                       "\"%1\" ist kein Servername. Möglich sind: name, "
                                       "name:port, ftp://, ftpes://, ftps:// oder sftp:// vor "
                                       "dem Namen.")
        .arg(text);
}
