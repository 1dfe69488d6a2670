// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressRules.h"

#include <QStringList>

#include <array>
#include <cstdint>

namespace {

struct Range
{
    uint32_t network;
    int prefix;
};

constexpr uint32_t Net(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a << 24 | b << 16 | c << 8 | d;
}

constexpr std::array<Range, 11> kExcluded = {{
    {Net(0, 0, 0, 0), 8},      // this network
    {Net(10, 0, 0, 0), 8},     // private
    {Net(100, 64, 0, 0), 10},  // carrier-grade NAT and VPN overlays
    {Net(127, 0, 0, 0), 8},    // loopback
    {Net(169, 254, 0, 0), 16}, // link-local
    {Net(172, 16, 0, 0), 12},  // private
    {Net(192, 0, 2, 0), 24},   // documentation
    {Net(192, 168, 0, 0), 16}, // private
    {Net(198, 18, 0, 0), 15},  // benchmarking, used by some VPN adapters
    {Net(224, 0, 0, 0), 4},    // multicast
    {Net(240, 0, 0, 0), 4},    // reserved, with the broadcast address
}};

} // namespace

bool IsDottedIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == QLatin1Char('0')))
            return false;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool IsExcludedAddress(const QString &address)
{
    if (!IsDottedIPv4(address))
        return true;
    uint32_t value = 0;
    for (const QString &part : address.split(QLatin1Char('.')))
        value = value << 8 | part.toUInt();
    for (const Range &range : kExcluded) {
        const uint32_t mask = ~uint32_t(0) << (32 - range.prefix);
        if ((value & mask) == range.network)
            return true;
    }
    return false;
}

bool IsPublicIPv4(const QString &text)
{
    return !IsExcludedAddress(text);
}

bool IsPublicIPv6(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const bool globalUnicast = (bytes[0] & 0xE0) == 0x20;
    const bool documentation =
        bytes[0] == 0x20 && bytes[1] == 0x01 && bytes[2] == 0x0D && bytes[3] == 0xB8;
    return globalUnicast && !documentation;
}

QString CompressedIPv6(const QString &text)
{
    // QHostAddress also reads IPv4 text, zones and surrounding blanks.
    if (!text.contains(QLatin1Char(':')))
        return {};
    for (const QChar c : text) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')) && c != QLatin1Char(':') &&
            c != QLatin1Char('.'))
            return {};
    }
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
        return {};
    bool mapped = false;
    address.toIPv4Address(&mapped);
    return mapped ? QString() : address.toString();
}
