// SPDX-License-Identifier: GPL-3.0-or-later
#include "RouterSearch.h"

#include "AddressRules.h"
#include "NatPmp.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <QUdpSocket>

namespace {

struct RouterText
{
    Q_DECLARE_TR_FUNCTIONS(RouterSearch)
};

constexpr int kMaxDatagram = 2048;
constexpr int kMaxLocations = 8;

QHostAddress HostOf(const QUrl &url)
{
    return QHostAddress(url.host());
}

} // namespace

RouterSearch::RouterSearch(QObject *parent)
    : QObject(parent), Lan(&LanSubnets), Gateway(&DefaultGateway),
      m_manager(new QNetworkAccessManager(this)), m_exchange(new HttpExchange(this)),
      m_stepTimer(new QTimer(this)), m_requestTimer(new QTimer(this)),
      m_wholeTimer(new QTimer(this))
{
    // The router is on the LAN: a proxy would ask it from elsewhere, if at all.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_stepTimer->setSingleShot(true);
    m_requestTimer->setSingleShot(true);
    m_wholeTimer->setSingleShot(true);
    connect(m_exchange, &HttpExchange::ended, this, [this](const ServiceReply &reply) {
        m_requestTimer->stop();
        if (m_step == Step::Description)
            described(reply);
        else if (m_step == Step::Soap6)
            answered6(reply);
        else
            answered(reply);
    });
    // The SSDP wait ends, or a NAT-PMP request is due again.
    connect(m_stepTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::NatPmp) {
            sendNatPmp();
            return;
        }
        m_discoveryOver = true;
        closeSockets();
        if (m_step == Step::Discovering)
            nextLocation();
    });
    connect(m_requestTimer, &QTimer::timeout, this, [this] {
        ServiceReply reply = m_exchange->partial();
        reply.timedOut = true;
        m_exchange->abort();
        emit m_exchange->ended(reply);
    });
    connect(m_wholeTimer, &QTimer::timeout, this, [this] {
        note(RouterText::tr("Zeitlimit"));
        finish({});
    });
}

RouterSearch::~RouterSearch()
{
    cancel();
}

void RouterSearch::start(const Limits &limits, const IgdService &remembered, bool ipv6)
{
    cancel();
    m_running = true;
    m_limits = limits;
    m_ipv6 = ipv6;
    m_lan = Lan();
    m_result = {};
    m_reasons.clear();
    m_locations.clear();
    m_nextLocation = 0;
    m_discoveryOver = false;
    m_wholeTimer->start(limits.whole);
    if (m_lan.isEmpty()) {
        note(RouterText::tr("kein lokales Netz"));
        PostIfCurrent(this, m_generation, [this] { finish({}); });
        return;
    }
    // A remembered router is asked directly, as long as it is still on this LAN.
    if (remembered.control.isValid() && InLan(HostOf(remembered.control), m_lan)) {
        m_step = Step::Remembered;
        m_service = remembered;
        askAddress(remembered);
        return;
    }
    discover();
}

void RouterSearch::cancel()
{
    ++m_generation;
    m_running = false;
    m_step = Step::Idle;
    m_exchange->abort();
    m_stepTimer->stop();
    m_requestTimer->stop();
    m_wholeTimer->stop();
    closeSockets();
}

void RouterSearch::closeSockets()
{
    for (QUdpSocket *socket : std::as_const(m_ssdp))
        socket->deleteLater();
    m_ssdp.clear();
    if (m_natPmp)
        m_natPmp->deleteLater();
    m_natPmp = nullptr;
}

void RouterSearch::discover()
{
    m_step = Step::Discovering;
    m_locations.clear();
    m_nextLocation = 0;
    m_discoveryOver = false;
    // One socket per LAN interface: the search leaves by that interface alone.
    for (const LanSubnet &subnet : std::as_const(m_lan)) {
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(subnet.address, 0)) {
            socket->deleteLater();
            continue;
        }
        socket->setMulticastInterface(QNetworkInterface::interfaceFromIndex(subnet.interfaceIndex));
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readSsdp(socket); });
        m_ssdp.append(socket);
    }
    sendSearch();
    m_stepTimer->start(m_limits.discovery);
}

void RouterSearch::sendSearch()
{
    const int mx = std::max<int>(
        1, std::chrono::duration_cast<std::chrono::seconds>(m_limits.discovery).count());
    for (QUdpSocket *socket : std::as_const(m_ssdp))
        for (const QString &type : kIgdDeviceTypes)
            socket->writeDatagram(SsdpSearch(type, mx), kSsdpGroup, kSsdpPort);
}

void RouterSearch::readSsdp(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        QByteArray datagram(kMaxDatagram, '\0');
        QHostAddress sender;
        const qint64 size = socket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (size < 0 || m_step != Step::Discovering || m_locations.size() >= kMaxLocations)
            continue;
        datagram.truncate(size);
        // Only the LAN's own devices, describing themselves on their own address.
        if (!InLan(sender, m_lan))
            continue;
        const std::optional<QUrl> location = SsdpLocation(datagram);
        if (!location || !InLan(HostOf(*location), m_lan) || m_locations.contains(*location))
            continue;
        m_locations.append(*location);
        if (!m_exchange->running() && m_step == Step::Discovering)
            nextLocation();
    }
}

void RouterSearch::nextLocation()
{
    if (m_exchange->running())
        return;
    if (m_nextLocation < m_locations.size()) {
        m_description = m_locations[m_nextLocation++];
        m_step = Step::Description;
        // The SSDP wait goes on while the description is read.
        request(m_description, "GET", {}, {});
        return;
    }
    if (!m_discoveryOver) {
        m_step = Step::Discovering;
        return;
    }
    if (m_locations.isEmpty())
        note(RouterText::tr("kein UPnP-Router antwortet"));
    tryNatPmp();
}

void RouterSearch::request(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                           const QByteArray &soapAction)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!soapAction.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("text/xml; charset=\"utf-8\""));
        request.setRawHeader("SOAPAction", soapAction);
    }
    m_exchange->start(m_manager, request, verb, body);
    m_requestTimer->start(m_limits.request);
}

void RouterSearch::described(const ServiceReply &reply)
{
    if (reply.status != 200 || reply.tooLarge || reply.timedOut) {
        note(m_description.host() + QStringLiteral(": ") +
             RouterText::tr("keine Gerätebeschreibung"));
        nextLocation();
        return;
    }
    const std::optional<IgdService> service = FindWanService(reply.body, m_description);
    if (!service) {
        note(m_description.host() + QStringLiteral(": ") +
             RouterText::tr("kein WAN-Dienst in der Gerätebeschreibung"));
        nextLocation();
        return;
    }
    m_service = *service;
    m_step = Step::Soap;
    askAddress(*service);
}

void RouterSearch::askAddress(const IgdService &service)
{
    if (m_step == Step::Soap && !m_discoveryOver) {
        // The SSDP wait ends here: this router describes a WAN service.
        m_discoveryOver = true;
        m_stepTimer->stop();
        closeSockets();
    }
    request(service.control, "POST", SoapBody(service.type, kExternalAddressAction),
            SoapActionHeader(service.type, kExternalAddressAction));
}

void RouterSearch::answered(const ServiceReply &reply)
{
    const bool remembered = m_step == Step::Remembered;
    QString why;
    if (reply.timedOut)
        why = RouterText::tr("Zeitlimit");
    else if (reply.tooLarge)
        why = RouterText::tr("Antwort zu groß");
    else if (reply.status == 0)
        why = RouterText::tr("keine Verbindung");
    if (why.isEmpty()) {
        const SoapAnswer answer = ReadSoapAnswer(reply.body, kExternalAddressArgument);
        if (!answer.fault.isEmpty())
            why = answer.fault.left(200);
        else if (reply.status != 200 || !IsDottedIPv4(answer.value))
            why = RouterText::tr("keine Adresse in der Antwort");
        else {
            m_result.address = answer.value;
            m_result.protocol = RouterProtocol::Upnp;
            m_result.service = m_service;
            if (m_ipv6) {
                askAddress6();
                return;
            }
            finish(m_result);
            return;
        }
    }
    note(QStringLiteral("UPnP ") + m_service.control.host() + QStringLiteral(": ") + why);
    // A remembered URL that no longer answers: the router is looked for anew.
    if (remembered) {
        discover();
        return;
    }
    nextLocation();
}

void RouterSearch::askAddress6()
{
    m_step = Step::Soap6;
    request(m_service.control, "POST", SoapBody(m_service.type, kAvmIPv6Action),
            SoapActionHeader(m_service.type, kAvmIPv6Action));
}

void RouterSearch::answered6(const ServiceReply &reply)
{
    // Only a Fritz!Box knows the action; any other answer leaves IPv6 out.
    if (reply.status == 200 && !reply.tooLarge && !reply.timedOut) {
        const QString address6 = CompressedIPv6(ReadSoapAnswer(reply.body, kAvmIPv6Argument).value);
        if (!address6.isEmpty() && IsPublicIPv6(QHostAddress(address6)))
            m_result.address6 = address6;
    }
    finish(m_result);
}

void RouterSearch::tryNatPmp()
{
    m_step = Step::NatPmp;
    const std::optional<QHostAddress> gateway = Gateway();
    if (!gateway || !InLan(*gateway, m_lan)) {
        note(RouterText::tr("NAT-PMP: kein Gateway im lokalen Netz"));
        finish({});
        return;
    }
    m_gateway = *gateway;
    m_natPmp = new QUdpSocket(this);
    if (!m_natPmp->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        note(RouterText::tr("NAT-PMP: kein Socket"));
        finish({});
        return;
    }
    connect(m_natPmp, &QUdpSocket::readyRead, this, &RouterSearch::readNatPmp);
    m_natPmpSent = 0;
    m_natPmpSpent = std::chrono::milliseconds(0);
    sendNatPmp();
}

void RouterSearch::sendNatPmp()
{
    if (m_natPmpSpent >= m_limits.natPmp) {
        note(RouterText::tr("NAT-PMP: keine Antwort von %1").arg(m_gateway.toString()));
        finish({});
        return;
    }
    m_natPmp->writeDatagram(NatPmpRequest(), m_gateway, kNatPmpPort);
    const std::chrono::milliseconds wait =
        std::min(NatPmpWait(m_natPmpSent++), m_limits.natPmp - m_natPmpSpent);
    m_natPmpSpent += wait;
    m_stepTimer->start(wait);
}

void RouterSearch::readNatPmp()
{
    while (m_natPmp && m_natPmp->hasPendingDatagrams()) {
        QByteArray datagram(kMaxDatagram, '\0');
        QHostAddress sender;
        quint16 port = 0;
        const qint64 size =
            m_natPmp->readDatagram(datagram.data(), datagram.size(), &sender, &port);
        if (size < 0)
            continue;
        datagram.truncate(size);
        // The gateway's answer alone: anyone else on the way could say anything.
        bool mapped = false;
        if (QHostAddress(sender.toIPv4Address(&mapped)) != m_gateway || !mapped ||
            port != kNatPmpPort)
            continue;
        const std::optional<NatPmpAnswer> answer = ReadNatPmpAnswer(datagram);
        if (!answer)
            continue;
        if (answer->result != 0) {
            note(RouterText::tr("NAT-PMP: Fehler %1").arg(answer->result));
            finish({});
            return;
        }
        m_result.address = answer->address;
        m_result.protocol = RouterProtocol::NatPmp;
        finish(m_result);
        return;
    }
}

void RouterSearch::note(const QString &reason)
{
    m_reasons.append(reason);
}

void RouterSearch::finish(RouterResult result)
{
    if (result.address.isEmpty())
        result.reason = m_reasons.join(QStringLiteral("; "));
    cancel();
    emit finished(result);
}
