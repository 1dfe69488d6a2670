// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressChanges.h"

#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <utility>
#include <winsock2.h>
#include <ws2tcpip.h>
// the IP helper needs the socket headers first
#include <iphlpapi.h>
#include <netioapi.h>

// Windows reports every change of an interface (NotifyIpInterfaceChange) and
// of a unicast address (NotifyUnicastIpAddressChange) by calling back on a
// thread of its own; the callbacks only set flags or post to the main thread.

namespace {

constexpr unsigned kNewIPv4 = 1;
constexpr unsigned kNewIPv6 = 2;

unsigned FamilyBit(ADDRESS_FAMILY family)
{
    return family == AF_INET6 ? kNewIPv6 : kNewIPv4;
}

// Both registrations of one receiver, cancelled with the object; cancelling
// waits for callbacks still running.
class Registrations
{
public:
    Registrations(PIPINTERFACE_CHANGE_CALLBACK onInterface,
                  PUNICAST_IPADDRESS_CHANGE_CALLBACK onAddress, void *context)
    {
        m_ok = ::NotifyIpInterfaceChange(AF_UNSPEC, onInterface, context, FALSE, &m_interfaces) ==
                   NO_ERROR &&
               ::NotifyUnicastIpAddressChange(AF_UNSPEC, onAddress, context, FALSE, &m_addresses) ==
                   NO_ERROR;
    }
    ~Registrations()
    {
        if (m_interfaces)
            ::CancelMibChangeNotify2(m_interfaces);
        if (m_addresses)
            ::CancelMibChangeNotify2(m_addresses);
    }
    Registrations(const Registrations &) = delete;
    Registrations &operator=(const Registrations &) = delete;

    bool ok() const { return m_ok; }

private:
    HANDLE m_interfaces = nullptr;
    HANDLE m_addresses = nullptr;
    bool m_ok = false;
};

// What the listings have not seen yet, per family; set by the system's
// thread, taken by the listing.
struct ListingFlags
{
    std::atomic<bool> changed4{true};
    std::atomic<bool> changed6{true};
    Registrations registrations;

    ListingFlags() : registrations(&OnInterface, &OnAddress, this) {}

    static void CALLBACK OnInterface(void *context, MIB_IPINTERFACE_ROW *, MIB_NOTIFICATION_TYPE)
    {
        auto *flags = static_cast<ListingFlags *>(context);
        flags->changed4 = true;
        flags->changed6 = true;
    }
    static void CALLBACK OnAddress(void *context, MIB_UNICASTIPADDRESS_ROW *row,
                                   MIB_NOTIFICATION_TYPE)
    {
        auto *flags = static_cast<ListingFlags *>(context);
        if (!row || row->Address.si_family != AF_INET6)
            flags->changed4 = true;
        if (!row || row->Address.si_family != AF_INET)
            flags->changed6 = true;
    }
};

// Registered before the first listing, so that no change falls between the
// two; without a registration every listing reads afresh.
ListingFlags &Flags()
{
    static ListingFlags flags;
    return flags;
}

} // namespace

bool AdapterAddressesMayHaveChanged()
{
    ListingFlags &flags = Flags();
    return flags.changed4.exchange(false) || !flags.registrations.ok();
}

bool Adapter6AddressesMayHaveChanged()
{
    ListingFlags &flags = Flags();
    return flags.changed6.exchange(false) || !flags.registrations.ok();
}

struct AddressChangeNotifier::Listener
{
    AddressChangeNotifier *owner = nullptr;
    QTimer burst;
    unsigned answered = 0; // families whose new address was passed on at once in this burst
    bool pending = false;  // reports since then wait for the burst's end
    // Last, so that it is cancelled first: no callback outlives the rest.
    std::unique_ptr<Registrations> registrations;

    // On the main thread, for every report.
    void Report(unsigned added)
    {
        // Timed from the first report, not restarted by later ones: a
        // steady stream of reports must not hold the watcher off.
        if (!burst.isActive())
            burst.start();
        if ((added & ~answered) != 0) {
            answered |= added;
            pending = false;
            emit owner->changed();
        } else {
            pending = true;
        }
    }

    void Post(unsigned added)
    {
        QMetaObject::invokeMethod(
            owner, [this, added] { Report(added); }, Qt::QueuedConnection);
    }

    static void CALLBACK OnInterface(void *context, MIB_IPINTERFACE_ROW *, MIB_NOTIFICATION_TYPE)
    {
        static_cast<Listener *>(context)->Post(0);
    }
    // A new address, or one whose state changed (Windows adds it tentative
    // and reports again when it is usable), is what the page waits for.
    static void CALLBACK OnAddress(void *context, MIB_UNICASTIPADDRESS_ROW *row,
                                   MIB_NOTIFICATION_TYPE type)
    {
        const bool added = row && (type == MibAddInstance || type == MibParameterNotification);
        static_cast<Listener *>(context)->Post(added ? FamilyBit(row->Address.si_family) : 0);
    }
};

// Reports come in bursts (a link going up, the old address going, the new
// one coming). A new address is passed on at once, the first of its family in
// a burst; everything else, a removal above all, once at the burst's end, so
// that a short gap is never published as "offline".
AddressChangeNotifier::AddressChangeNotifier(QObject *parent)
    : QObject(parent), m_listener(std::make_unique<Listener>())
{
    Listener &l = *m_listener;
    l.owner = this;
    l.burst.setSingleShot(true);
    l.burst.setInterval(kBurstMs);
    connect(&l.burst, &QTimer::timeout, this, [this, &l] {
        l.answered = 0;
        if (std::exchange(l.pending, false))
            emit changed();
    });
    l.registrations =
        std::make_unique<Registrations>(&Listener::OnInterface, &Listener::OnAddress, &l);
}

// The listener goes before the QObject, which drops the reports still posted.
AddressChangeNotifier::~AddressChangeNotifier() = default;
