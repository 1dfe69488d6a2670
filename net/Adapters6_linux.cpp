// SPDX-License-Identifier: GPL-3.0-or-later
#include "Adapters.h"
#include "AddressChanges.h"

#include <QHash>

#include <cerrno>
#include <cstring>
#include <functional>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A netlink socket for one dump request; closed with the object.
class DumpSocket
{
public:
    DumpSocket() : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~DumpSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DumpSocket(const DumpSocket &) = delete;
    DumpSocket &operator=(const DumpSocket &) = delete;

    // Asks for every object of the type and hands each message to the
    // callback; false when the kernel's answer did not arrive whole.
    bool Dump(uint16_t type, const std::function<void(const nlmsghdr *)> &each)
    {
        if (m_fd < 0)
            return false;
        struct
        {
            nlmsghdr header;
            rtgenmsg body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = 1;
        request.body.rtgen_family = type == RTM_GETADDR ? AF_INET6 : AF_UNSPEC;
        if (::send(m_fd, &request, sizeof request, 0) < 0)
            return false;
        alignas(nlmsghdr) char buffer[32768];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            int length = static_cast<int>(got);
            for (auto *message = reinterpret_cast<const nlmsghdr *>(buffer);
                 NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
                if (message->nlmsg_type == NLMSG_DONE)
                    return true;
                if (message->nlmsg_type == NLMSG_ERROR)
                    return false;
                each(message);
            }
        }
    }

private:
    int m_fd;
};

// Interface index to "is up".
QHash<int, bool> InterfacesUp(DumpSocket &socket)
{
    QHash<int, bool> up;
    socket.Dump(RTM_GETLINK, [&up](const nlmsghdr *message) {
        if (message->nlmsg_type != RTM_NEWLINK)
            return;
        const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(message));
        up.insert(info->ifi_index, (info->ifi_flags & IFF_UP) != 0);
    });
    return up;
}

QList<AdapterAddress6> ListAdapterAddresses6()
{
    DumpSocket socket;
    const QHash<int, bool> up = InterfacesUp(socket);
    QList<AdapterAddress6> out;
    socket.Dump(RTM_GETADDR, [&](const nlmsghdr *message) {
        if (message->nlmsg_type != RTM_NEWADDR)
            return;
        const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(message));
        if (info->ifa_family != AF_INET6)
            return;
        AdapterAddress6 entry;
        entry.interfaceUp = up.value(static_cast<int>(info->ifa_index), false);
        entry.preferredSeconds = AdapterAddress6::kForever;
        uint32_t flags = info->ifa_flags; // IFA_FLAGS holds the bits above the eighth
        bool haveAddress = false;
        int length = static_cast<int>(IFA_PAYLOAD(message));
        for (auto *attribute = IFA_RTA(info); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            const void *data = RTA_DATA(attribute);
            const size_t size = RTA_PAYLOAD(attribute);
            if (attribute->rta_type == IFA_ADDRESS && size == sizeof(in6_addr)) {
                entry.address.setAddress(static_cast<const quint8 *>(data));
                haveAddress = true;
            } else if (attribute->rta_type == IFA_FLAGS && size == sizeof(uint32_t)) {
                std::memcpy(&flags, data, sizeof flags);
            } else if (attribute->rta_type == IFA_CACHEINFO && size == sizeof(ifa_cacheinfo)) {
                ifa_cacheinfo cache;
                std::memcpy(&cache, data, sizeof cache);
                entry.preferredSeconds = cache.ifa_prefered;
            }
        }
        if (!haveAddress)
            return;
        entry.temporary = (flags & IFA_F_TEMPORARY) != 0;
        entry.deprecated = (flags & IFA_F_DEPRECATED) != 0;
        entry.tentative = (flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) != 0;
        out << entry;
    });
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
