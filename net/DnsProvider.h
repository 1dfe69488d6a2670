// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsName.h"
#include "HttpExchange.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class InetCtrl;
class QTimer;

// The addresses of one update: each record's current address (empty where
// the name does not keep the record or no address is known) and whether it
// is due. A provider that updates records one by one sends only the due
// ones; one that takes both in one request sends both.
struct DnsAddresses
{
    QString ipv4;
    QString ipv6;
    bool dueA = false;
    bool dueAAAA = false;
};

enum class DnsOutcome
{
    Updated,   // the provider took the new address
    Unchanged, // it had it already
    Stopped,   // refused for good: nothing more until the settings change
    Wait,      // asked to be left alone until notBefore
    Failed,    // a passing failure: the retry schedule decides
};

// The end of an update.
struct DnsResult
{
    DnsOutcome outcome = DnsOutcome::Failed;
    // For the status line, in German: short, printable, never the secret.
    QString reason;
    QDateTime notBefore; // Wait only
    // The records the provider confirmed (updated or already current).
    bool doneA = false;
    bool doneAAAA = false;
};

inline DnsResult Ended(DnsOutcome outcome, const QString &reason)
{
    DnsResult result;
    result.outcome = outcome;
    result.reason = reason;
    return result;
}

// The provider ids, presets of DynDNS2 first.
QStringList DnsProviderIds();
// The provider's name as the user knows it ("deSEC", "eigener DynDNS2-Server").
QString DnsProviderTitle(const QString &id);
// The public base URL of the provider; empty for the own DynDNS2 server.
QUrl DnsDefaultBaseUrl(const QString &id);
// "Homeflag/<version>": providers block clients that do not name themselves.
QByteArray DnsUserAgent();

// Sends one name's update: asynchronous on the event loop, with a time limit
// for the whole update (all its requests), cancellable. Requests go through
// the client's network access with its proxies; certificates are verified
// with the authorities of SSL_CERT_FILE or CURL_CA_BUNDLE added.
class DnsProvider : public QObject
{
    Q_OBJECT

public:
    explicit DnsProvider(InetCtrl &client, QObject *parent = nullptr);
    ~DnsProvider() override;

    // Replaceable for tests: the time a Retry-After or a wait is measured from.
    std::function<QDateTime()> Now;

    // Starts and returns at once; finished comes from the event loop. A
    // running update is cancelled first.
    void send(const DnsName &name, const DnsAddresses &addresses,
              std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Stops at once; finished is not emitted.
    void cancel();
    bool running() const { return m_running; }

signals:
    void finished(const DnsResult &result);

protected:
    // The provider's steps: begin starts the first request, each reply
    // comes to the callback given to request.
    virtual void begin() = 0;
    void request(const QUrl &url, const QByteArray &verb, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &headers,
                 std::function<void(const ServiceReply &)> done);
    // Ends the update; emitted from the event loop, the secret masked.
    void conclude(DnsResult result);
    // The base URL with path appended (a base ending in '/' or not).
    QUrl endpoint(const QString &path) const;

    DnsName m_name;
    DnsAddresses m_addresses;

private:
    InetCtrl &m_client;
    HttpExchange *m_exchange;
    QTimer *m_timer;           // the running request's share of the limit
    QDeadlineTimer m_deadline; // of the whole update
    std::function<void(const ServiceReply &)> m_done;
    quint64 m_generation = 0;
    bool m_running = false;
};

// The provider for the id; null for an unknown id.
std::unique_ptr<DnsProvider> MakeDnsProvider(const QString &id, InetCtrl &client,
                                             QObject *parent = nullptr);

// The decisions, as plain functions of a reply.

// A request that came to no reply a provider could have written (the time
// limit, a broken connection, a refused certificate) fails; 429 and 503 wait
// as Retry-After says, as for the IP-report services. Nothing when the reply
// is for the provider's own judge.
std::optional<DnsResult> JudgeTransport(const ServiceReply &reply, const QDateTime &now);

// DynDNS2: good/nochg succeed; badauth, nohost, notfqdn, badagent, abuse,
// !donator, numhost stop the name; 911 and dnserr wait 30 minutes.
DnsResult JudgeDynDns2(const ServiceReply &reply, const QDateTime &now);
// DuckDNS: OK or KO.
DnsResult JudgeDuckDns(const ServiceReply &reply, const QDateTime &now);
// Cloudflare v4: a reply's "result" when "success" is true, else why not
// (errors[] in the reason; a refused token stops the name).
struct CloudflareAnswer
{
    bool ok = false;
    QJsonValue result;
    DnsResult failure; // when not ok
};
CloudflareAnswer ReadCloudflare(const ServiceReply &reply, const QDateTime &now);
