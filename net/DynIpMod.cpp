// SPDX-License-Identifier: GPL-3.0-or-later
#include "DynIpMod.h"

#include "Adapters.h"

#include <array>

bool StartsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

namespace {

const std::array<QString, 22> &ExcludedPrefixes()
{
    static const std::array<QString, 22> prefixes = [] {
        std::array<QString, 22> p = {
            QStringLiteral("0."),       QStringLiteral("127."),     QStringLiteral("10."),
            QStringLiteral("192.168."), QStringLiteral("169.254."), QStringLiteral("192.0.2."),
        };
        for (int n = 16; n <= 31; ++n)
            p[6 + (n - 16)] = QStringLiteral("172.%1.").arg(n);
        return p;
    }();
    return prefixes;
}

// Shared address space (100.64.0.0/10) of carrier-grade NAT and VPN overlays:
// nobody outside reaches it. 100.64. to 100.127. is no text prefix, so the
// second number decides.
bool IsSharedAddressSpace(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("100"))
        return false;
    bool ok = false;
    const int second = parts[1].toInt(&ok);
    return ok && second >= 64 && second <= 127;
}

} // namespace

bool IsExcludedAddress(const QString &address)
{
    bool excluded = false;
    for (const QString &prefix : ExcludedPrefixes())
        excluded = StartsWith(address, prefix) || excluded;
    return excluded || IsSharedAddressSpace(address);
}

QString FirstPublicAddress(const QStringList &addresses)
{
    for (const QString &address : addresses) {
        if (address.isEmpty())
            break;
        if (!IsExcludedAddress(address))
            return address;
    }
    return {};
}

QString GetLocalPublicIp()
{
    return FirstPublicAddress(AdapterAddresses());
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

QString ChooseAdapterIPv6(const QList<AdapterAddress6> &addresses)
{
    const AdapterAddress6 *best = nullptr;
    for (const AdapterAddress6 &entry : addresses) {
        if (!entry.interfaceUp || entry.temporary || entry.deprecated || entry.tentative ||
            entry.preferredSeconds == 0 || !IsPublicIPv6(entry.address))
            continue;
        if (!best || entry.preferredSeconds > best->preferredSeconds)
            best = &entry;
    }
    return best ? best->address.toString() : QString();
}

QString GetLocalPublicIp6()
{
    return ChooseAdapterIPv6(AdapterAddresses6());
}
