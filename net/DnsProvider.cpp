// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsProvider.h"

#include "DnsProviders.h"
#include "InetCtrl.h"
#include "IpReportSearch.h"
#include "Versions.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QTimer>

QStringList DnsProviderIds()
{
    return DynDns2Ids() << QStringLiteral("cloudflare") << QStringLiteral("duckdns");
}

QString DnsProviderTitle(const QString &id)
{
    if (id == QLatin1String("cloudflare"))
        return QStringLiteral("Cloudflare");
    if (id == QLatin1String("duckdns"))
        return QStringLiteral("DuckDNS");
    return DynDns2Title(id);
}

QUrl DnsDefaultBaseUrl(const QString &id)
{
    if (id == QLatin1String("cloudflare"))
        return CloudflareBaseUrl();
    if (id == QLatin1String("duckdns"))
        return DuckDnsBaseUrl();
    return DynDns2BaseUrl(id);
}

QByteArray DnsUserAgent()
{
    return "Homeflag/" + AppVersionStr(1).toLatin1();
}

std::unique_ptr<DnsProvider> MakeDnsProvider(const QString &id, InetCtrl &client, QObject *parent)
{
    if (id == QLatin1String("cloudflare"))
        return MakeCloudflare(client, parent);
    if (id == QLatin1String("duckdns"))
        return MakeDuckDns(client, parent);
    return MakeDynDns2(id, client, parent);
}

std::optional<DnsResult> JudgeTransport(const ServiceReply &reply, const QDateTime &now)
{
    if (const QString failure = ReplyFailure(reply); !failure.isEmpty())
        return Ended(DnsOutcome::Failed, failure);
    if (reply.status == 429 || reply.status == 503) {
        DnsResult wait =
            Ended(DnsOutcome::Wait,
                  QCoreApplication::translate("DnsProvider", "HTTP-Status %1, ausgesetzt")
                      .arg(reply.status));
        wait.notBefore = PauseEnd(reply.retryAfter, now);
        return wait;
    }
    return std::nullopt;
}

DnsProvider::DnsProvider(InetCtrl &client, QObject *parent)
    : QObject(parent), Now([] { return QDateTime::currentDateTimeUtc(); }), m_client(client),
      m_exchange(new HttpExchange(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    const auto deliver = [this](const ServiceReply &reply) {
        m_timer->stop();
        const auto done = std::move(m_done);
        m_done = nullptr;
        if (done)
            done(reply);
    };
    connect(m_exchange, &HttpExchange::ended, this, deliver);
    connect(m_timer, &QTimer::timeout, this, [this, deliver] {
        if (!m_exchange->running())
            return;
        ServiceReply reply = m_exchange->partial();
        reply.timedOut = true;
        m_exchange->abort();
        deliver(reply);
    });
}

DnsProvider::~DnsProvider()
{
    cancel();
}

void DnsProvider::send(const DnsName &name, const DnsAddresses &addresses,
                       std::chrono::milliseconds limit)
{
    cancel();
    m_name = name;
    m_addresses = addresses;
    m_deadline = QDeadlineTimer(limit);
    m_running = true;
    begin();
}

void DnsProvider::cancel()
{
    m_exchange->abort();
    m_timer->stop();
    m_done = nullptr;
    ++m_generation;
    m_running = false;
}

void DnsProvider::request(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                          const QList<QPair<QByteArray, QByteArray>> &headers,
                          std::function<void(const ServiceReply &)> done)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, DnsUserAgent());
    // A redirect would carry the credentials to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    m_done = std::move(done);
    // The time limit covers the whole update, all its requests.
    m_timer->start(std::max<qint64>(m_deadline.remainingTime(), 0));
    m_exchange->start(m_client.Manager(), request, verb, body);
}

void DnsProvider::conclude(DnsResult result)
{
    m_exchange->abort();
    m_timer->stop();
    // A provider's words may echo what it was sent.
    if (!m_name.secret.isEmpty())
        result.reason.replace(m_name.secret, QStringLiteral("***"));
    // Posted even when nothing was asked: the receiver may start the next update.
    ++m_generation;
    PostIfCurrent(this, m_generation, [this, result] {
        m_running = false;
        emit finished(result);
    });
}

QUrl DnsProvider::endpoint(const QString &path) const
{
    QUrl url = m_name.baseUrl.isEmpty() ? DnsDefaultBaseUrl(m_name.provider) : m_name.baseUrl;
    QString base = url.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    url.setPath(base + path);
    return url;
}
