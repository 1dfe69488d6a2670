// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsTrial.h"

#include "DynIpMod.h"
#include "InetCtrl.h"
#include "IpReportSearch.h"
#include "ServiceEndpoints.h"
#include "SettingsControls.h"

#include <QDateTime>
#include <QTimer>

DnsTrial::DnsTrial(InetCtrl &client, QObject *parent) : QObject(parent), m_client(client) {}

DnsTrial::~DnsTrial() = default;

void DnsTrial::Start(const DnsName &name, bool lan)
{
    // Cancel raises the generation, so callbacks still pending from an earlier trial find it
    // changed and return.
    Cancel();
    m_name = name;
    m_lan = lan;
    m_running = true;
    m_ipv4.clear();
    m_ipv6.clear();
    // Even an answer learned at once comes from the event loop, so that a
    // caller may start its loop after this returns.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            LearnIpv4();
    });
}

void DnsTrial::Cancel()
{
    ++m_generation;
    m_running = false;
    // The search and provider are only told to cancel here; they stay held until replaced or
    // released in End.
    if (m_search)
        m_search->cancel();
    if (m_provider)
        m_provider->cancel();
}

void DnsTrial::Search(bool ipv6, void (DnsTrial::*next)())
{
    // The last search may still be on the stack of its own signal.
    if (m_search)
        m_search.release()->deleteLater();
    m_search = std::make_unique<IpReportSearch>(m_client, this);
    const quint64 generation = m_generation;
    connect(m_search.get(), &IpReportSearch::finished, this,
            [this, generation, ipv6, next](const IpReportResult &found) {
                if (generation != m_generation)
                    return;
                (ipv6 ? m_ipv6 : m_ipv4) = found.address;
                if (found.address.isEmpty())
                    Missing(ipv6, found.reasons.join(QStringLiteral("; ")));
                (this->*next)();
            });
    m_search->start(ipv6 ? IpReport6Urls() : IpReportUrls(), IpReportSearch::Limits(),
                    ipv6 ? AddressFamily::IPv6 : AddressFamily::IPv4);
}

void DnsTrial::Missing(bool ipv6, const QString &why)
{
    // The reason is appended in parentheses only when there is one; the search's reasons arrive
    // joined by "; ".
    emit Told(tr("Die aktuelle %1-Adresse konnte nicht ermittelt werden%2.")
                  .arg(ipv6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4"),
                       why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)),
              true);
}

void DnsTrial::LearnIpv4()
{
    // Without an A record IPv4 stays empty and learning goes straight to IPv6.
    if (!m_name.keepA)
        return LearnIpv6();
    // On a LAN the IPv4 comes from the IP-report services and the chain continues in the search's
    // callback.
    if (m_lan)
        return Search(false, &DnsTrial::LearnIpv6);
    m_ipv4 = GetLocalPublicIp();
    if (m_ipv4.isEmpty())
        Missing(false, {});
    LearnIpv6();
}

void DnsTrial::LearnIpv6()
{
    if (m_name.keepAAAA) {
        m_ipv6 = GetLocalPublicIp6();
        // The IPv6 services are asked only on a LAN and only when no adapter has an address; Send
        // then follows from the search's callback.
        if (m_ipv6.isEmpty() && m_lan)
            return Search(true, &DnsTrial::Send);
        if (m_ipv6.isEmpty())
            Missing(true, {});
    }
    Send();
}

void DnsTrial::Send()
{
    // With neither address there is nothing to send: Finished(false), after the missing addresses
    // were already told.
    if (m_ipv4.isEmpty() && m_ipv6.isEmpty())
        return End(false);
    // The records are sent whatever the provider has, and a stop is lifted
    // for this once; the pause and the minute between requests still hold.
    DnsNameState probe = ReadDnsState(StatePath).value(DnsStateKey(m_name));
    probe.stopped = false;
    // Clearing both record states makes every known address differ from the last confirmed one, so
    // each counts as due; notBefore and lastRequest stay in the probe, so the pause and the minute
    // still apply.
    probe.a = {};
    probe.aaaa = {};
    const DnsPlan plan =
        PlanDnsUpdate(probe, m_name, m_ipv4, m_ipv6, QDateTime::currentDateTimeUtc(), true);
    if (plan.step != DnsStep::SendNow) {
        emit Told(tr("%1: nicht gesendet, %2").arg(m_name.hostname, plan.reason), true);
        // The plan's reason explains why, for example a pause still running.
        return End(false);
    }
    QStringList sent;
    if (plan.addresses.dueA)
        sent << QStringLiteral("A %1").arg(plan.addresses.ipv4);
    if (plan.addresses.dueAAAA)
        sent << QStringLiteral("AAAA %1").arg(plan.addresses.ipv6);
    emit Told(tr("%1: sende %2 an %3")
                  .arg(m_name.hostname, sent.join(QStringLiteral(", ")),
                       DnsProviderTitle(m_name.provider)),
              false);
    m_sent = plan.addresses;
    m_provider = MakeDnsProvider(m_name.provider, m_client, this);
    if (!m_provider) {
        emit Told(tr("%1: unbekannter Anbieter %2").arg(m_name.hostname, m_name.provider), true);
        return End(false);
    }
    connect(m_provider.get(), &DnsProvider::finished, this, &DnsTrial::Sent);
    // The trial goes on in Sent when the provider emits finished.
    m_provider->send(m_name, m_sent, Limit);
}

void DnsTrial::Sent(const DnsResult &result)
{
    emit Told(tr("%1: %2").arg(m_name.hostname, OneLine(result.reason)), false);
    // Read anew: a publication may have recorded another name meanwhile.
    QHash<QString, DnsNameState> states = ReadDnsState(StatePath);
    const QString key = DnsStateKey(m_name);
    states.insert(key, AfterDnsUpdate(states.value(key), m_name, m_sent, result,
                                      QDateTime::currentDateTimeUtc()));
    QString reason;
    // A failed write is told as an error but does not change what Finished reports.
    if (!WriteDnsState(StatePath, states, &reason))
        emit Told(tr("Der Zustand der DNS-Namen konnte nicht gespeichert werden: %1 (%2)")
                      .arg(StatePath, reason),
                  true);
    // Taken only for Updated or Unchanged; Wait, Stopped and Failed give false.
    End(result.outcome == DnsOutcome::Updated || result.outcome == DnsOutcome::Unchanged);
}

void DnsTrial::End(bool taken)
{
    // End is also reached from Send before any provider exists; then m_provider is null and only
    // Finished follows.
    m_running = false;
    // The provider is still on the stack of its own signal.
    if (m_provider)
        m_provider.release()->deleteLater();
    emit Finished(taken);
}
