// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdapterList_windows.h"
#include "Adapters.h"
#include "AddressChanges.h"

namespace {

QList<AdapterAddress6> ListAdapterAddresses6()
{
    AdapterList list(AF_INET6);
    QList<AdapterAddress6> out;
    for (const IP_ADAPTER_ADDRESSES *adapter = list.First(); adapter; adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS *unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr *address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET6)
                continue;
            AdapterAddress6 entry;
            entry.address = QHostAddress(address);
            entry.interfaceUp = adapter->OperStatus == IfOperStatusUp;
            // Windows' names for the kernel's flags: a random suffix is a
            // privacy address, and the address's state in duplicate detection.
            entry.temporary = unicast->SuffixOrigin == IpSuffixOriginRandom;
            entry.deprecated = unicast->DadState == IpDadStateDeprecated;
            entry.tentative = unicast->DadState == IpDadStateTentative ||
                              unicast->DadState == IpDadStateDuplicate ||
                              unicast->DadState == IpDadStateInvalid;
            // 0xFFFFFFFF is "infinite" here as there.
            entry.preferredSeconds = unicast->PreferredLifetime;
            out << entry;
        }
    }
    return out;
}

} // namespace

QList<AdapterAddress6> AdapterAddresses6()
{
    static QList<AdapterAddress6> last;
    if (Adapter6AddressesMayHaveChanged())
        last = ListAdapterAddresses6();
    return last;
}
