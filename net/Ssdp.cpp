// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ssdp.h"

#include <QNetworkInterface>

QByteArray SsdpSearch(const QString &target, int mxSeconds)
{
    return "M-SEARCH * HTTP/1.1\r\n"
           "HOST: 239.255.255.250:1900\r\n"
           "MAN: \"ssdp:discover\"\r\n"
           "MX: " +
           QByteArray::number(mxSeconds) + "\r\nST: " + target.toLatin1() + "\r\n\r\n";
}

std::optional<QUrl> SsdpLocation(const QByteArray &datagram)
{
    const QList<QByteArray> lines = datagram.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "200")
        return std::nullopt;
    QByteArray location;
    QByteArray type;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "location")
            location = value;
        else if (name == "st")
            type = value;
    }
    if (!kIgdDeviceTypes.contains(QString::fromLatin1(type)))
        return std::nullopt;
    const QUrl url(QString::fromLatin1(location), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QList<LanSubnet> LanSubnets()
{
    QList<LanSubnet> lan;
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : face.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() ||
                entry.prefixLength() <= 0)
                continue;
            lan.append({address, entry.prefixLength(), face.index()});
        }
    }
    return lan;
}

bool InLan(const QHostAddress &address, const QList<LanSubnet> &lan)
{
    // A mapped sender (a dual-stack socket) counts as the IPv4 address it is.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (!mapped)
        return false;
    const QHostAddress plain(v4);
    for (const LanSubnet &subnet : lan)
        if (plain != subnet.address && plain.isInSubnet(subnet.address, subnet.prefixLength))
            return true;
    return false;
}
