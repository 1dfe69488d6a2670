// SPDX-License-Identifier: GPL-3.0-or-later
#include "IpReportSearch.h"

#include "Ansi.h"
#include "InetCtrl.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kDefaultPauseSeconds = 10 * 60;
// A service cannot shut itself out for the rest of a long run.
constexpr qint64 kLongestPauseSeconds = 24 * 60 * 60;

// Why a request got no reply at all.
QString TransportReason(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return QCoreApplication::translate("IpReportSearch", "Name nicht aufgelöst");
    case QNetworkReply::ConnectionRefusedError:
        return QCoreApplication::translate("IpReportSearch", "Verbindung abgelehnt");
    case QNetworkReply::TimeoutError:
        return QCoreApplication::translate("IpReportSearch", "Zeitüberschreitung");
    case QNetworkReply::RemoteHostClosedError:
        return QCoreApplication::translate("IpReportSearch", "Verbindung vom Server beendet");
    case QNetworkReply::SslHandshakeFailedError:
        return QCoreApplication::translate("IpReportSearch", "keine sichere Verbindung");
    case QNetworkReply::TooManyRedirectsError:
        return QCoreApplication::translate("IpReportSearch", "zu viele Umleitungen");
    case QNetworkReply::InsecureRedirectError:
        return QCoreApplication::translate("IpReportSearch",
                                           "Umleitung auf unverschlüsseltes HTTP");
    default:
        break;
    }
    if (error >= QNetworkReply::ProxyConnectionRefusedError &&
        error <= QNetworkReply::UnknownProxyError)
        return QCoreApplication::translate("IpReportSearch", "Proxy-Fehler");
    // Qt's own message is not used: it can quote the URL.
    return QCoreApplication::translate("IpReportSearch", "Netzwerkfehler %1")
        .arg(QString::fromLatin1(
            QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)));
}

bool IsTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError;
}

// The HTTP date forms a server sends today (IMF-fixdate) and the old asctime one.
QDateTime HttpDate(const QByteArray &text)
{
    const QString value = QString::fromLatin1(text).simplified();
    for (const QString &format : {QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
                                  QStringLiteral("ddd MMM d HH:mm:ss yyyy")}) {
        QDateTime date = QLocale::c().toDateTime(value, format);
        if (date.isValid()) {
            date.setTimeSpec(Qt::UTC); // the fields were read as written
            return date;
        }
    }
    return {};
}

} // namespace

QString AddressFromReply(const QString &reply, AddressFamily family)
{
    const QString address = reply.trimmed();
    if (family == AddressFamily::IPv6)
        return CompressedIPv6(address);
    return IsDottedIPv4(address) ? address : QString();
}

QList<QUrl> ReportServices(const QString &setting)
{
    QList<QUrl> services;
    for (const QString &part :
         setting.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        services << QUrl(part);
    return services;
}

QString ServiceName(const QUrl &url)
{
    const QString name = url.adjusted(QUrl::RemoveUserInfo).authority();
    return name.isEmpty() ? QCoreApplication::translate("IpReportSearch", "(ohne Rechnername)")
                          : name;
}

QDateTime PauseEnd(const QByteArray &retryAfter, const QDateTime &now)
{
    const QByteArray text = retryAfter.trimmed();
    qint64 seconds = kDefaultPauseSeconds;
    if (!text.isEmpty() &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        bool ok = false;
        seconds = text.toLongLong(&ok);
        if (!ok) // more digits than a number holds
            seconds = kLongestPauseSeconds;
    } else if (const QDateTime date = HttpDate(text); date.isValid()) {
        seconds = now.secsTo(date);
    }
    return now.addSecs(std::clamp<qint64>(seconds, 0, kLongestPauseSeconds));
}

QString ReplyFailure(const ServiceReply &reply)
{
    if (reply.timedOut)
        return QCoreApplication::translate("IpReportSearch", "Zeitüberschreitung");
    if (reply.tooLarge)
        return QCoreApplication::translate("IpReportSearch", "Antwort zu groß (mehr als %1 Bytes)")
            .arg(IpReportSearch::kMaxBody);
    if (reply.noIPv6Name)
        return QCoreApplication::translate("IpReportSearch", "keine IPv6-Adresse zum Namen");
    if (reply.certificateRefused)
        return QCoreApplication::translate("IpReportSearch", "Zertifikat abgelehnt");
    // A redirect loop or a dropped connection may come after a status.
    if (IsTransportError(reply.error))
        return TransportReason(reply.error);
    return {};
}

ServiceVerdict JudgeReply(const ServiceReply &reply, const QDateTime &now, AddressFamily family)
{
    ServiceVerdict verdict;
    verdict.answered = reply.status != 0;
    verdict.reason = ReplyFailure(reply);
    if (!verdict.reason.isEmpty()) {
        // no reply to judge
    } else if (reply.status != 0 && (reply.status < 200 || reply.status > 299)) {
        verdict.reason =
            QCoreApplication::translate("IpReportSearch", "HTTP-Status %1").arg(reply.status);
        if (reply.status == 429 || reply.status == 503)
            verdict.pausedUntil = PauseEnd(reply.retryAfter, now);
    } else if (reply.error != QNetworkReply::NoError) {
        verdict.reason = TransportReason(reply.error);
    } else {
        const QString address = AddressFromReply(AnsiToText(reply.body), family);
        const bool isPublic = family == AddressFamily::IPv6 ? IsPublicIPv6(QHostAddress(address))
                                                            : IsPublicIPv4(address);
        if (address.isEmpty())
            verdict.reason =
                family == AddressFamily::IPv6
                    ? QCoreApplication::translate("IpReportSearch",
                                                  "keine IPv6-Adresse in der Antwort")
                    : QCoreApplication::translate("IpReportSearch", "keine Adresse in der Antwort");
        else if (!isPublic) // a proxy's or a misconfigured service's own view
            verdict.reason =
                QCoreApplication::translate("IpReportSearch", "keine öffentliche Adresse (%1)")
                    .arg(address);
        else
            verdict.address = address;
    }
    return verdict;
}

QList<PlannedService> PlanSearch(const QList<QUrl> &services,
                                 const QHash<QString, QDateTime> &pauses, const QDateTime &now)
{
    QList<PlannedService> plan;
    for (const QUrl &url : services) {
        PlannedService step{url, {}};
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            step.skip = QCoreApplication::translate("IpReportSearch", "ungültige Adresse");
        } else if (const auto pause = pauses.constFind(url.toString());
                   pause != pauses.constEnd() && *pause > now) {
            step.skip = QCoreApplication::translate("IpReportSearch", "ausgesetzt bis %1")
                            .arg(pause->toLocalTime().time().toString(QStringLiteral("HH:mm:ss")));
        }
        plan << step;
    }
    return plan;
}

QList<QUrl> LastAnsweredFirst(const QList<QUrl> &services, const QString &lastAnswered)
{
    QList<QUrl> ordered = services;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        if (ordered[i].toString() == lastAnswered) {
            ordered.move(i, 0);
            break;
        }
    }
    return ordered;
}

std::chrono::milliseconds
IpReportSearch::RequestLimit(const Limits &limits, std::chrono::milliseconds left, bool othersWait)
{
    std::chrono::milliseconds limit = std::min(limits.perService, left);
    if (othersWait)
        limit = std::min({limit, limits.whileOthersWait, left / 3});
    return limit;
}

IpReportSearch::IpReportSearch(InetCtrl &client, QObject *parent)
    : QObject(parent), Now([] { return QDateTime::currentDateTimeUtc(); }), m_client(client),
      m_timer(new QTimer(this)), m_exchange(new HttpExchange(this))
{
    m_timer->setSingleShot(true);
    connect(m_exchange, &HttpExchange::ended, this, &IpReportSearch::ended);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_exchange->running() && m_lookup == -1)
            return;
        // A timer may fire a little early: the search's own limit ends here,
        // not a few milliseconds later with a request to the next service.
        if (m_boundBySearch)
            m_deadline = QDeadlineTimer(0);
        ServiceReply reply = m_exchange->partial();
        reply.timedOut = true;
        ended(reply);
    });
}

IpReportSearch::~IpReportSearch()
{
    cancel();
}

void IpReportSearch::start(const QList<QUrl> &services, Limits limits, AddressFamily family)
{
    cancel();
    m_running = true;
    m_family = family;
    m_limits = limits;
    m_deadline = QDeadlineTimer(limits.whole);
    m_plan = PlanSearch(LastAnsweredFirst(services, m_lastAnswered), m_pauses, Now());
    m_step = 0;
    m_result = {};
    m_asked = 0;
    m_anyAnswered = false;
    next();
}

void IpReportSearch::cancel()
{
    dropLookup();
    dropReply();
    ++m_generation;
    m_running = false;
}

void IpReportSearch::next()
{
    for (; m_step < m_plan.size(); ++m_step) {
        const PlannedService &step = m_plan[m_step];
        if (!step.skip.isEmpty()) {
            m_result.reasons << ServiceName(step.url) + QStringLiteral(": ") + step.skip;
            continue;
        }
        const auto left = std::chrono::milliseconds(m_deadline.remainingTime());
        if (left.count() <= 0) {
            m_result.reasons << QCoreApplication::translate(
                "IpReportSearch", "Zeitlimit der Suche erreicht, weitere Dienste "
                                  "nicht gefragt");
            break;
        }
        const bool othersWait =
            std::any_of(m_plan.cbegin() + m_step + 1, m_plan.cend(),
                        [](const PlannedService &later) { return later.skip.isEmpty(); });
        const std::chrono::milliseconds limit = RequestLimit(m_limits, left, othersWait);
        m_boundBySearch = limit == left;
        ask(step.url, limit);
        return;
    }
    conclude(m_result);
}

void IpReportSearch::ask(const QUrl &url, std::chrono::milliseconds limit)
{
    m_timer->start(limit); // the name lookup counts into the request's time
    if (m_family == AddressFamily::IPv4) {
        send(url, {});
        return;
    }
    // A literal IPv6 address in the URL is IPv6 already.
    if (QHostAddress(url.host()).protocol() == QAbstractSocket::IPv6Protocol) {
        send(url, {});
        return;
    }
    const quint64 generation = m_generation;
    m_lookup =
        QHostInfo::lookupHost(url.host(), this, [this, generation, url](const QHostInfo &info) {
            if (generation != m_generation)
                return;
            m_lookup = -1;
            for (const QHostAddress &address : info.addresses()) {
                bool mapped = false;
                address.toIPv4Address(&mapped);
                if (address.protocol() == QAbstractSocket::IPv6Protocol && !mapped) {
                    send(url, address);
                    return;
                }
            }
            ServiceReply reply;
            if (info.error() == QHostInfo::NoError)
                reply.noIPv6Name = true;
            else
                reply.error = QNetworkReply::HostNotFoundError;
            ended(reply);
        });
}

void IpReportSearch::send(const QUrl &url, const QHostAddress &literal)
{
    QNetworkRequest request(url);
    if (!literal.isNull()) {
        // Over IPv6 only: to the literal, with the name for the server and
        // the certificate. HTTP/2 would name the literal as the authority.
        QUrl target = url;
        target.setHost(literal.toString());
        request.setUrl(target);
        QByteArray host = QUrl::toAce(url.host());
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", host);
        request.setPeerVerifyName(url.host());
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    m_exchange->start(m_client.Manager(), request);
}

void IpReportSearch::ended(const ServiceReply &reply)
{
    dropLookup();
    dropReply();
    const QUrl url = m_plan[m_step].url;
    const ServiceVerdict verdict = JudgeReply(reply, Now(), m_family);
    ++m_asked;
    m_anyAnswered = m_anyAnswered || verdict.answered;
    if (verdict.pausedUntil)
        m_pauses.insert(url.toString(), *verdict.pausedUntil);
    else
        m_pauses.remove(url.toString());
    if (!verdict.address.isEmpty()) {
        m_lastAnswered = url.toString();
        conclude({verdict.address, {}, false, ServiceName(url)});
        return;
    }
    m_result.reasons << ServiceName(url) + QStringLiteral(": ") + verdict.reason;
    ++m_step;
    next();
}

void IpReportSearch::conclude(IpReportResult result)
{
    if (result.address.isEmpty())
        result.unanswered = m_asked > 0 && !m_anyAnswered;
    // Posted even when nothing was asked: the receiver may start the next search.
    ++m_generation;
    PostIfCurrent(this, m_generation, [this, result] {
        m_running = false;
        emit finished(result);
    });
}

void IpReportSearch::dropLookup()
{
    if (m_lookup != -1)
        QHostInfo::abortHostLookup(m_lookup);
    m_lookup = -1;
}

void IpReportSearch::dropReply()
{
    m_timer->stop();
    m_exchange->abort();
    ++m_generation;
}
