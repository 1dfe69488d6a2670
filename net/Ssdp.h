// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>
#include <QUrl>

#include <optional>

// The SSDP group and port every UPnP device listens on.
inline const QHostAddress kSsdpGroup{QStringLiteral("239.255.255.250")};
constexpr quint16 kSsdpPort = 1900;

// The device types a search asks for: the home router, both versions.
inline const QStringList kIgdDeviceTypes = {
    QStringLiteral("urn:schemas-upnp-org:device:InternetGatewayDevice:1"),
    QStringLiteral("urn:schemas-upnp-org:device:InternetGatewayDevice:2")};

// The M-SEARCH datagram for one search target; MX is the seconds a device
// may wait before it answers.
QByteArray SsdpSearch(const QString &target, int mxSeconds);

// The device description's URL from a reply to the search: an HTTP 200
// answer whose ST is a home router, with an http LOCATION. Nothing for any
// other datagram (a NOTIFY, another device, a LOCATION elsewhere).
std::optional<QUrl> SsdpLocation(const QByteArray &datagram);

// An IPv4 address and its subnet on an interface that is up, no loopback:
// where the home router is looked for.
struct LanSubnet
{
    QHostAddress address;
    int prefixLength = 0;
    int interfaceIndex = 0;
};
QList<LanSubnet> LanSubnets();

// True when address lies in one of the subnets: only such a sender is the
// home router, and only such a host may serve its description.
bool InLan(const QHostAddress &address, const QList<LanSubnet> &lan);
