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

} // namespace

bool IsExcludedAddress(const QString &address)
{
    bool excluded = false;
    for (const QString &prefix : ExcludedPrefixes())
        excluded = StartsWith(address, prefix) || excluded;
    return excluded;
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
