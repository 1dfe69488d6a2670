// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressRules.h"
#include "HttpExchange.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class InetCtrl;
class QTimer;

// Which address a search is after, and over which protocol it asks.
enum class AddressFamily
{
    IPv4,
    IPv6
};

// The reply of the IP-report service, trimmed, when it is an address of the
// family (IPv6 in compressed form); else empty.
QString AddressFromReply(const QString &reply, AddressFamily family = AddressFamily::IPv4);

// The services of a setting: its URLs, separated by blanks, in order.
QList<QUrl> ReportServices(const QString &setting);
// A service as the user is told about it: host and port only, never a
// user, password, path or query.
QString ServiceName(const QUrl &url);

// What that means: the address, or why there is none.
struct ServiceVerdict
{
    QString address;       // empty when the service failed
    QString reason;        // why, in German
    bool answered = false; // an HTTP reply arrived at all
    // A service that asked to be left alone (429, 503) is not asked before this.
    std::optional<QDateTime> pausedUntil;
};

// Why a request got no complete reply to judge (time limit, size limit,
// certificate, a broken connection), in German; empty when it got one.
QString ReplyFailure(const ServiceReply &reply);

ServiceVerdict JudgeReply(const ServiceReply &reply, const QDateTime &now,
                          AddressFamily family = AddressFamily::IPv4);

// The end of the pause after a 429 or 503: Retry-After in seconds or as an
// HTTP date, 10 minutes without a usable one, at most a day.
QDateTime PauseEnd(const QByteArray &retryAfter, const QDateTime &now);

// One step of a search: the service, or why it is passed over this time.
struct PlannedService
{
    QUrl url;
    QString skip; // empty: ask it
};

// The services in order; those paused until after now, and those that are
// no HTTP or HTTPS address, are passed over with their reason.
QList<PlannedService> PlanSearch(const QList<QUrl> &services,
                                 const QHash<QString, QDateTime> &pauses, const QDateTime &now);

// The services in the order a search asks them: the one that gave the last
// address first, so that a search does not wait for the same failing ones
// every time; the others in their order.
QList<QUrl> LastAnsweredFirst(const QList<QUrl> &services, const QString &lastAnswered);

// The end of a search.
struct IpReportResult
{
    QString address;
    // When there is no address: "service: reason", in the order asked.
    QStringList reasons;
    // Requests were made and none of them got an HTTP reply: offline, most likely.
    bool unanswered = false;
    // The service that gave the address, as ServiceName names it.
    QString service;
};

// Asks the IP-report services one after another until one gives an address:
// the next only when the current one fails. Each request is bounded in time
// and size, redirects are followed a few hops, certificates are verified
// (with the authorities of SSL_CERT_FILE or CURL_CA_BUNDLE added), and a
// service that asked for a pause is passed over until it ends, for the
// lifetime of the object.
// An IPv6 search asks over IPv6 alone: the service's name is resolved to its
// IPv6 addresses and the request goes to the first of them as a literal,
// with the name kept in the Host header and for the certificate (SNI). A
// reply that came over IPv4 after all (a proxy, a redirect to another name)
// holds an IPv4 address, which the IPv6 search refuses.
class IpReportSearch : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBody = HttpExchange::kMaxBody;
    static constexpr int kMaxRedirects = HttpExchange::kMaxRedirects;

    struct Limits
    {
        std::chrono::milliseconds perService{30000};
        std::chrono::milliseconds whole{60000};
        // While other services wait for their turn, one may take at most
        // this and a third of what is left of the search.
        std::chrono::milliseconds whileOthersWait{10000};
    };

    // The time one request may take: left of the whole search, whether
    // other services are still to be asked after it.
    static std::chrono::milliseconds RequestLimit(const Limits &limits,
                                                  std::chrono::milliseconds left, bool othersWait);

    // The requests go through the client's network access, with its proxies.
    explicit IpReportSearch(InetCtrl &client, QObject *parent = nullptr);
    ~IpReportSearch() override;

    // Replaceable for tests: the time that pauses are measured against.
    std::function<QDateTime()> Now;

    // Starts a search and returns at once; finished comes from the event loop.
    void start(const QList<QUrl> &services, Limits limits,
               AddressFamily family = AddressFamily::IPv4);
    // True from start until finished has been emitted, or until cancel.
    bool running() const { return m_running; }
    // Stops the search at once; finished is not emitted.
    void cancel();

signals:
    void finished(const IpReportResult &result);

private:
    void next();
    void ask(const QUrl &url, std::chrono::milliseconds limit);
    // To the literal when one is given (an IPv6 search), the URL's name kept.
    void send(const QUrl &url, const QHostAddress &literal);
    void ended(const ServiceReply &reply);
    void conclude(IpReportResult result);
    void dropReply();
    void dropLookup();

    InetCtrl &m_client;
    QTimer *m_timer;          // the running request's time limit
    HttpExchange *m_exchange; // the running request
    int m_lookup = -1;        // the running name lookup of an IPv6 search
    AddressFamily m_family = AddressFamily::IPv4;
    QList<PlannedService> m_plan;
    qsizetype m_step = 0;
    QDeadlineTimer m_deadline;    // of the whole search
    bool m_boundBySearch = false; // the running request ends with the search's limit
    Limits m_limits;
    QHash<QString, QDateTime> m_pauses; // by URL, for the lifetime of the object
    QString m_lastAnswered;             // the URL that gave the last address
    IpReportResult m_result;
    int m_asked = 0;
    bool m_anyAnswered = false;
    quint64 m_generation = 0;
    bool m_running = false;
};
