// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>
#include <winsock2.h>
// the IP helper needs winsock2.h first
#include <iphlpapi.h>

// The system's adapter list for one address family (GetAdaptersAddresses),
// without DNS, anycast and multicast entries; empty when it cannot be read.
class AdapterList
{
public:
    explicit AdapterList(ULONG family)
    {
        const ULONG flags =
            GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
        ULONG size = 16 * 1024;
        // The list may grow between the call that measures and the one that reads.
        for (int attempt = 0; attempt < 4; ++attempt) {
            m_buffer.assign(size, 0);
            const ULONG result = ::GetAdaptersAddresses(family, flags, nullptr, First(), &size);
            if (result == ERROR_SUCCESS)
                return;
            if (result != ERROR_BUFFER_OVERFLOW)
                break;
        }
        m_buffer.clear();
    }

    // The first adapter; nullptr when there is none.
    IP_ADAPTER_ADDRESSES *First()
    {
        return m_buffer.empty() ? nullptr
                                : reinterpret_cast<IP_ADAPTER_ADDRESSES *>(m_buffer.data());
    }

private:
    std::vector<char> m_buffer; // new's alignment suits the structures inside
};
