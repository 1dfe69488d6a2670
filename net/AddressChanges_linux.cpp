// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressChanges.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr unsigned kNewIPv4 = 1;
constexpr unsigned kNewIPv6 = 2;

// Which families the new addresses among the reports belong to.
unsigned NewAddressFamilies(const char *data, size_t size)
{
    unsigned families = 0;
    int length = static_cast<int>(size);
    for (auto *message = reinterpret_cast<const nlmsghdr *>(data); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_type != RTM_NEWADDR)
            continue;
        const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(message));
        families |= info->ifa_family == AF_INET6 ? kNewIPv6 : kNewIPv4;
    }
    return families;
}

// The kernel reports every change of an interface or an address of the
// subscribed groups on this socket, so the watcher's listing every five
// seconds costs only a read that finds nothing.
class ChangeSocket
{
public:
    explicit ChangeSocket(uint32_t groups)
    {
        m_fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (m_fd < 0)
            return;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = groups;
        if (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ChangeSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ChangeSocket(const ChangeSocket &) = delete;
    ChangeSocket &operator=(const ChangeSocket &) = delete;

    int fd() const { return m_fd; }

    // Reads everything waiting; true when anything was there, or when the
    // socket cannot say (missing, overflowed, broken). *added collects the
    // families of new addresses among the reports.
    bool Drain(unsigned *added = nullptr)
    {
        if (m_fd < 0)
            return true;
        bool changed = false;
        alignas(nlmsghdr) char buffer[8192];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                changed = true;
                if (added)
                    *added |= NewAddressFamilies(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return changed;
            return true; // ENOBUFS: notifications were lost
        }
    }

private:
    int m_fd = -1;
};

} // namespace

namespace {

// True at the first call, when nothing has been listed yet; then whether the
// kernel has reported a change since the last call.
bool MayHaveChanged(ChangeSocket &socket, bool &first)
{
    const bool changed = socket.Drain();
    return std::exchange(first, false) || changed;
}

} // namespace

bool AdapterAddressesMayHaveChanged()
{
    static ChangeSocket socket(RTMGRP_LINK | RTMGRP_IPV4_IFADDR); // before the first listing
    static bool first = true;
    return MayHaveChanged(socket, first);
}

// Each listing drains a socket of its own: one read must not use up the
// other's reports.
bool Adapter6AddressesMayHaveChanged()
{
    static ChangeSocket socket(RTMGRP_LINK | RTMGRP_IPV6_IFADDR);
    static bool first = true;
    return MayHaveChanged(socket, first);
}

// A socket of its own: the listing's socket is read only when the watcher
// lists, and both receive every report.
struct AddressChangeNotifier::Listener
{
    ChangeSocket socket{RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR};
    QTimer burst;
    std::unique_ptr<QSocketNotifier> notifier;
    unsigned answered = 0; // families whose new address was passed on at once in this burst
    bool pending = false;  // reports since then wait for the burst's end
};

// Reports come in bursts (a link going up, the old address going, the new
// one coming). A new address is passed on at once, the first of its family in
// a burst, since that is what the page waits for (an IPv6 link-local address
// coming first must not hold up the IPv4 one); everything else, a removal above all, is
// passed on once at the burst's end, when the new address is usually there,
// so that a short gap is never published as "offline".
AddressChangeNotifier::AddressChangeNotifier(QObject *parent)
    : QObject(parent), m_listener(std::make_unique<Listener>())
{
    Listener &l = *m_listener;
    if (l.socket.fd() < 0)
        return;
    l.burst.setSingleShot(true);
    l.burst.setInterval(kBurstMs);
    connect(&l.burst, &QTimer::timeout, this, [this, &l] {
        l.answered = 0;
        if (std::exchange(l.pending, false))
            emit changed();
    });
    l.notifier = std::make_unique<QSocketNotifier>(l.socket.fd(), QSocketNotifier::Read);
    connect(l.notifier.get(), &QSocketNotifier::activated, this, [this, &l] {
        unsigned added = 0;
        if (!l.socket.Drain(&added))
            return;
        // Timed from the first report, not restarted by later ones: a
        // steady stream of reports must not hold the watcher off.
        if (!l.burst.isActive())
            l.burst.start();
        if ((added & ~l.answered) != 0) {
            l.answered |= added;
            l.pending = false;
            emit changed();
        } else {
            l.pending = true;
        }
    });
}

AddressChangeNotifier::~AddressChangeNotifier() = default;
