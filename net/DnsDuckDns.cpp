// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsProviders.h"
#include "Printable.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace {

// DuckDNS takes the addresses of both records in one request and tells
// nothing but OK or KO; the token travels in the query, as its API asks.
class DuckDns : public DnsProvider
{
public:
    using DnsProvider::DnsProvider;

private:
    void begin() override
    {
        const QString v4 = m_name.keepA ? m_addresses.ipv4 : QString();
        const QString v6 = m_name.keepAAAA ? m_addresses.ipv6 : QString();
        if ((!m_addresses.dueA || v4.isEmpty()) && (!m_addresses.dueAAAA || v6.isEmpty())) {
            conclude(Ended(DnsOutcome::Unchanged,
                           QCoreApplication::translate("DnsProvider", "unverändert")));
            return;
        }
        // Its names are the part before ".duckdns.org".
        QString domain = m_name.hostname;
        if (domain.endsWith(QLatin1String(".duckdns.org"), Qt::CaseInsensitive))
            domain.chop(12);
        QUrl url = endpoint(QStringLiteral("update"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("domains"), domain);
        query.addQueryItem(QStringLiteral("token"), m_name.secret);
        if (!v4.isEmpty())
            query.addQueryItem(QStringLiteral("ip"), v4);
        if (!v6.isEmpty())
            query.addQueryItem(QStringLiteral("ipv6"), v6);
        url.setQuery(query);
        request(url, "GET", {}, {}, [this, v4, v6](const ServiceReply &reply) {
            DnsResult result = JudgeDuckDns(reply, Now());
            if (result.outcome == DnsOutcome::Updated) {
                result.doneA = !v4.isEmpty();
                result.doneAAAA = !v6.isEmpty();
            }
            conclude(result);
        });
    }
};

} // namespace

QUrl DuckDnsBaseUrl()
{
    return QUrl(QStringLiteral("https://www.duckdns.org"));
}

std::unique_ptr<DnsProvider> MakeDuckDns(InetCtrl &client, QObject *parent)
{
    return std::make_unique<DuckDns>(client, parent);
}

DnsResult JudgeDuckDns(const ServiceReply &reply, const QDateTime &now)
{
    if (const std::optional<DnsResult> transport = JudgeTransport(reply, now))
        return *transport;
    if (reply.status < 200 || reply.status > 299)
        return Ended(
            DnsOutcome::Failed,
            QCoreApplication::translate("DnsProvider", "HTTP-Status %1").arg(reply.status));
    const QString text = QString::fromUtf8(reply.body).trimmed();
    const QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first == QLatin1String("OK"))
        return Ended(DnsOutcome::Updated,
                     QCoreApplication::translate("DnsProvider", "aktualisiert"));
    if (first == QLatin1String("KO"))
        return Ended(
            DnsOutcome::Stopped,
            QCoreApplication::translate("DnsProvider", "abgelehnt (KO): Token und Namen prüfen"));
    if (first.isEmpty())
        return Ended(DnsOutcome::Failed,
                     QCoreApplication::translate("DnsProvider", "leere Antwort"));
    return Ended(DnsOutcome::Failed,
                 QCoreApplication::translate("DnsProvider", "unbekannte Antwort „%1“")
                     .arg(ServerText(first, 60)));
}
