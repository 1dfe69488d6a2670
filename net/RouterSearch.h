// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HttpExchange.h"
#include "Ssdp.h"
#include "UpnpIgd.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QTimer;
class QUdpSocket;

// How the router told its address.
enum class RouterProtocol
{
    None,
    Upnp,
    NatPmp
};

// The end of a look at the home router.
struct RouterResult
{
    // The router's Internet address as it said it, dotted; it may be
    // private or shared (carrier-grade NAT): the caller judges it.
    QString address;
    // The IPv6 address a Fritz!Box offers through its IGD, when asked for
    // and public; compressed.
    QString address6;
    RouterProtocol protocol = RouterProtocol::None;
    // The UPnP service that answered, to be asked directly next time.
    IgdService service;
    // Without an address: why, in German.
    QString reason;
};

// Asks the home router for its Internet address, on the LAN only: first
// the UPnP control URL remembered from last time, then an SSDP search for
// an Internet Gateway Device on every LAN interface, its description and
// GetExternalIPAddress; when no UPnP router answers, NAT-PMP at the
// default gateway. Answers count only from the interfaces' subnets, every
// step has its time limit, replies are size-capped, and no proxy is used.
class RouterSearch : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        std::chrono::milliseconds discovery{1500}; // SSDP replies are waited for
        std::chrono::milliseconds request{2000};   // one HTTP request to the router
        std::chrono::milliseconds natPmp{2000};    // the NAT-PMP tries together
        std::chrono::milliseconds whole{8000};
    };

    explicit RouterSearch(QObject *parent = nullptr);
    ~RouterSearch() override;

    // Replaceable for tests and benches: the LAN's subnets and the default
    // gateway.
    std::function<QList<LanSubnet>()> Lan;
    std::function<std::optional<QHostAddress>()> Gateway;

    // remembered: a control URL that answered before (empty: none). With
    // ipv6, a Fritz!Box is asked for its IPv6 address too.
    void start(const Limits &limits, const IgdService &remembered = {}, bool ipv6 = false);
    bool running() const { return m_running; }
    // Stops at once; finished is not emitted.
    void cancel();

signals:
    void finished(const RouterResult &result);

private:
    void discover();
    void sendSearch();
    void readSsdp(QUdpSocket *socket);
    void nextLocation();
    void described(const ServiceReply &reply);
    void askAddress(const IgdService &service);
    void answered(const ServiceReply &reply);
    void askAddress6();
    void answered6(const ServiceReply &reply);
    void tryNatPmp();
    void sendNatPmp();
    void readNatPmp();
    void request(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                 const QByteArray &soapAction);
    void note(const QString &reason);
    void finish(RouterResult result);
    void closeSockets();

    enum class Step
    {
        Idle,
        Remembered,
        Discovering,
        Description,
        Soap,
        Soap6,
        NatPmp
    };

    QNetworkAccessManager *m_manager;
    HttpExchange *m_exchange;
    QTimer *m_stepTimer;    // the SSDP wait, a NAT-PMP wait
    QTimer *m_requestTimer; // the running HTTP request
    QTimer *m_wholeTimer;   // the whole look
    QList<QUdpSocket *> m_ssdp;
    QUdpSocket *m_natPmp = nullptr;
    Limits m_limits;
    QList<LanSubnet> m_lan;
    QList<QUrl> m_locations; // found, in order of arrival
    qsizetype m_nextLocation = 0;
    bool m_discoveryOver = false;
    QUrl m_description; // the one being read
    IgdService m_service;
    QHostAddress m_gateway;
    int m_natPmpSent = 0;
    std::chrono::milliseconds m_natPmpSpent{0};
    Step m_step = Step::Idle;
    bool m_ipv6 = false;
    RouterResult m_result;
    QStringList m_reasons;
    bool m_running = false;
    quint64 m_generation = 0;
};
