// SPDX-License-Identifier: GPL-3.0-or-later
#include "DynIpMod.h"

#include "Adapters.h"

bool StartsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

QString FirstPublicAddress(const QStringList &addresses)
{
    for (const QString &address : addresses) {
        if (address.isEmpty())
            break;
        if (IsPublicIPv4(address))
            return address;
    }
    return {};
}

QString GetLocalPublicIp()
{
    return FirstPublicAddress(AdapterAddresses());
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

QString AdapterIPv6Look(const QList<AdapterAddress6> &addresses)
{
    QStringList look;
    for (const AdapterAddress6 &entry : addresses) {
        if (entry.interfaceUp && !entry.temporary && !entry.address.isLoopback())
            look << entry.address.toString();
    }
    look.sort();
    look.removeDuplicates();
    return look.join(QLatin1Char(' '));
}

QString GetAdapterIPv6Look()
{
    return AdapterIPv6Look(AdapterAddresses6());
}
