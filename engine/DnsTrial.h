// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsSchedule.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class InetCtrl;
class IpReportSearch;

// One update of a name now, as "dns test" and the window's "Testen" send it:
// the addresses learned as a publication learns them (IPv4 from the
// IP-report services on a LAN, else from the adapter; IPv6 from the adapter,
// on a LAN from the IPv6 services when no adapter has one), sent whatever the
// provider has, but never against its pause or more than once a minute; the
// result goes into the state file as a publication's would.
class DnsTrial : public QObject
{
    Q_OBJECT

public:
    explicit DnsTrial(InetCtrl &client, QObject *parent = nullptr);
    ~DnsTrial() override;

    // Replaceable for tests: where the state lives.
    QString StatePath = DnsStateFilePath();
    // The provider's share; the address searches have limits of their own.
    std::chrono::milliseconds Limit = std::chrono::seconds(60);

    // Starts and returns at once; Told and Finished come from the event loop.
    // A running trial is cancelled first.
    void Start(const DnsName &name, bool lan);
    // Stops at once; Finished is not emitted.
    void Cancel();
    bool Running() const { return m_running; }

signals:
    // A line for the user, in German, never the secret: what is sent and the
    // provider's reply, or (error) why nothing was sent or recorded.
    void Told(const QString &line, bool error);
    // Once per start: whether the provider took the update.
    void Finished(bool taken);

private:
    void LearnIpv4();
    void LearnIpv6();
    void Send();
    void Sent(const DnsResult &result);
    void End(bool taken);
    // Searches the IP-report services, then continues with next.
    void Search(bool ipv6, void (DnsTrial::*next)());
    void Missing(bool ipv6, const QString &why);

    InetCtrl &m_client;
    DnsName m_name;
    bool m_lan = false;
    bool m_running = false;
    quint64 m_generation = 0; // a cancel or a new start drops what was posted
    QString m_ipv4;
    QString m_ipv6;
    DnsAddresses m_sent;
    std::unique_ptr<IpReportSearch> m_search;
    std::unique_ptr<DnsProvider> m_provider;
};
