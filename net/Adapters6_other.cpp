// SPDX-License-Identifier: GPL-3.0-or-later
#include "Adapters.h"

#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>

// Without the kernel's address flags: every address counts as stable.
QList<AdapterAddress6> AdapterAddresses6()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> guard(list, &freeifaddrs);

    QList<AdapterAddress6> out;
    for (const ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET6)
            continue;
        AdapterAddress6 entry;
        entry.address = QHostAddress(it->ifa_addr);
        entry.interfaceUp = (it->ifa_flags & IFF_UP) != 0;
        entry.preferredSeconds = AdapterAddress6::kForever;
        out << entry;
    }
    return out;
}
