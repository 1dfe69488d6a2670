// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdapterList_windows.h"
#include "Adapters.h"
#include "AddressChanges.h"

#include <ws2tcpip.h>

namespace {

QStringList ListAdapterAddresses()
{
    AdapterList list(AF_INET);
    QStringList out;
    for (const IP_ADAPTER_ADDRESSES *adapter = list.First(); adapter; adapter = adapter->Next) {
        // Up as Linux counts it: an adapter without its link has no usable address.
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS *unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr *address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            const auto *in = reinterpret_cast<const sockaddr_in *>(address);
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                out << QString::fromLatin1(text);
        }
    }
    return out;
}

} // namespace

QStringList AdapterAddresses()
{
    static QStringList last;
    if (AdapterAddressesMayHaveChanged())
        last = ListAdapterAddresses();
    return last;
}
