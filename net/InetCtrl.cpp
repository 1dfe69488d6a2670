// SPDX-License-Identifier: GPL-3.0-or-later
#include "InetCtrl.h"

#include "Ansi.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {

// The error numbers of FetchResult, after WinINet's.
constexpr int32_t kCodeOther = 12000;
constexpr int32_t kCodeTimeout = 12002;
constexpr int32_t kCodeNameNotResolved = 12007;
constexpr int32_t kCodeCannotConnect = 12029;
constexpr int32_t kCodeConnectionAborted = 12030;
constexpr int32_t kCodeSecureChannel = 12157;

QString TimeoutText()
{
    return QCoreApplication::translate("InetCtrl", "Zeitüberschreitung bei der Anforderung");
}

QString TooLargeText()
{
    return QCoreApplication::translate("InetCtrl", "Antwort zu groß (mehr als %1 Bytes)")
        .arg(InetCtrl::kMaxBody);
}

// Appends what the reply holds, up to one byte beyond the limit; false once
// the body is too large. Asks only for what has arrived: read(n) allocates n
// bytes, and the body would keep the whole buffer for an address of a few.
bool TakeBody(QNetworkReply *reply, QByteArray &body)
{
    body += reply->read(
        std::min<qint64>(reply->bytesAvailable(), InetCtrl::kMaxBody + 1 - body.size()));
    return body.size() <= InetCtrl::kMaxBody;
}

bool DeclaredTooLarge(QNetworkReply *reply)
{
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > InetCtrl::kMaxBody;
}

struct Outcome
{
    enum Kind
    {
        Ok,
        HttpError,    // the server answered with an error status
        NetworkError, // no complete answer
    } kind = Ok;
    int32_t code = 0;
    QString info;
};

// The error text never carries Qt's own message: that one can quote the URL.
Outcome Classify(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports an error status as a content, protocol or server error; a
    // transport failure keeps its own number even after a status arrived.
    if (status >= 400 &&
        (error == QNetworkReply::NoError || error > QNetworkReply::UnknownProxyError))
        return {Outcome::HttpError, kCodeOther,
                QCoreApplication::translate("InetCtrl", "HTTP-Fehler %1").arg(status)};
    switch (error) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::HostNotFoundError:
        return {Outcome::NetworkError, kCodeNameNotResolved,
                QCoreApplication::translate("InetCtrl", "Name nicht aufgelöst")};
    case QNetworkReply::ConnectionRefusedError:
        return {
            Outcome::NetworkError, kCodeCannotConnect,
            QCoreApplication::translate("InetCtrl", "Verbindung kann nicht hergestellt werden")};
    case QNetworkReply::TimeoutError:
        return {Outcome::NetworkError, kCodeTimeout, TimeoutText()};
    case QNetworkReply::RemoteHostClosedError:
        return {
            Outcome::NetworkError, kCodeConnectionAborted,
            QCoreApplication::translate("InetCtrl", "Die Verbindung mit dem Server wurde beendet")};
    case QNetworkReply::SslHandshakeFailedError:
        return {Outcome::NetworkError, kCodeSecureChannel,
                QCoreApplication::translate("InetCtrl",
                                            "Sicherer Kanal konnte nicht aufgebaut werden")};
    default:
        return {Outcome::NetworkError, kCodeOther,
                QCoreApplication::translate("InetCtrl", "Netzwerkfehler: %1")
                    .arg(QString::fromLatin1(
                        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error)))};
    }
}

// Disconnects only our own slots: Qt's internal ones must still see the abort.
void Discard(QNetworkReply *reply, const QObject *receiver)
{
    QObject::disconnect(reply, nullptr, receiver, nullptr);
    reply->abort();
    reply->deleteLater();
}

} // namespace

InetCtrl::InetCtrl(QObject *parent) : QObject(parent), m_fetches(new QObject(this)) {}

InetCtrl::~InetCtrl()
{
    CancelFetch();
}

namespace {

// Proxies as the FTP upload's library takes them: from https_proxy,
// http_proxy, all_proxy and no_proxy (either case). The desktop-wide lookup
// costs milliseconds on every request and would let the two paths differ.
class EnvironmentProxies : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName().toLower();
        for (QString entry : Variable("no_proxy").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            entry = entry.trimmed().toLower();
            if (entry.startsWith(QLatin1Char('.')))
                entry.remove(0, 1);
            if (entry == QLatin1String("*") || host == entry ||
                host.endsWith(QLatin1Char('.') + entry))
                return {QNetworkProxy::NoProxy};
        }
        QString proxy =
            Variable(query.protocolTag() == QLatin1String("https") ? "https_proxy" : "http_proxy");
        if (proxy.isEmpty())
            proxy = Variable("all_proxy");
        const QUrl url = QUrl::fromUserInput(proxy);
        if (proxy.isEmpty() || !url.isValid() || url.host().isEmpty())
            return {QNetworkProxy::NoProxy};
        const bool socks = url.scheme().startsWith(QLatin1String("socks"));
        return {QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                              url.host(), static_cast<quint16>(url.port(socks ? 1080 : 80)),
                              url.userName(), url.password())};
    }

private:
    static QString Variable(const char *name)
    {
        QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            value = qEnvironmentVariable(QByteArray(name).toUpper().constData());
        return value.trimmed();
    }
};

} // namespace

QNetworkAccessManager *InetCtrl::Manager()
{
    // Made on first use: a program that never asks costs no network set-up.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setProxyFactory(new EnvironmentProxies);
    }
    return m_manager;
}

namespace {

// One Fetch: its reply, its time limit and the body read so far. Deleting it
// ends the request without a result.
class FetchRequest : public QObject
{
public:
    FetchRequest(QObject *parent, QNetworkReply *reply, std::chrono::milliseconds timeout,
                 std::function<void(const FetchResult &)> done)
        : QObject(parent), m_reply(reply), m_done(std::move(done))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            End({false, {}, kCodeTimeout, TimeoutText()});
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (DeclaredTooLarge(m_reply))
                End({false, {}, kCodeOther, TooLargeText()});
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (!TakeBody(m_reply, m_body))
                End({false, {}, kCodeOther, TooLargeText()});
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            if (!TakeBody(m_reply, m_body)) {
                End({false, {}, kCodeOther, TooLargeText()});
                return;
            }
            const Outcome outcome = Classify(m_reply);
            if (outcome.kind != Outcome::Ok)
                End({false, {}, outcome.code, outcome.info});
            else
                End({true, AnsiToText(m_body), 0, {}});
        });
        // A time limit covers the whole request, not only silence between bytes.
        m_timer.start(timeout);
    }
    ~FetchRequest() override { Discard(m_reply, this); }

private:
    void End(const FetchResult &result)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_timer.stop();
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        // Posted: the receiver may start or cancel requests, or end the run.
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                const auto done = std::move(m_done);
                delete this;
                done(result);
            },
            Qt::QueuedConnection);
    }

    QNetworkReply *m_reply;
    std::function<void(const FetchResult &)> m_done;
    QTimer m_timer;
    QByteArray m_body;
    bool m_ended = false;
};

} // namespace

void InetCtrl::Fetch(const QUrl &url, std::function<void(const FetchResult &)> done)
{
    new FetchRequest(m_fetches, Manager()->get(QNetworkRequest(url)), m_timeout, std::move(done));
}

bool InetCtrl::Fetching() const
{
    return !m_fetches->children().isEmpty();
}

void InetCtrl::CancelFetch()
{
    qDeleteAll(m_fetches->children());
}
