// SPDX-License-Identifier: GPL-3.0-or-later
#include "InetCtrl.h"

#include "Ansi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// WinINet numbers, which the window shows and compares.
constexpr int32_t kCodeOther = 12000;
constexpr int32_t kCodeTimeout = 12002;
constexpr int32_t kCodeNameNotResolved = 12007;
constexpr int32_t kCodeCannotConnect = 12029;
constexpr int32_t kCodeConnectionAborted = 12030;
constexpr int32_t kCodeSecureChannel = 12157;

const std::array<const char *, 13> kStateTexts = {
    QT_TRANSLATE_NOOP("InetCtrl", "Kein zu berichtender Status."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool sucht die IP-Adresse des angegebenen Host-Rechners."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Das Tool hat die IP-Adresse des angegebenen Host-Rechners gefunden."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool baut die Verbindung mit dem Host-Rechner auf."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool hat die Verbindung mit dem Host-Rechner aufgebaut."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool sendet eine Anforderung an den Host-Rechner."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool hat die Anforderung erfolgreich gesendet."),
    QT_TRANSLATE_NOOP("InetCtrl", "Das Tool ruft eine Antwort vom Host-Rechner ab."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Das Tool hat eine Antwort vom Host-Rechner erfolgreich abgerufen."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Das Tool versucht die Verbindung mit dem Host-Rechner zu beenden."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Das Tool hat die Verbindung mit dem Host-Rechner erfolgreich beendet."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Bei der Kommunikation mit dem Host-Rechner ist ein Fehler aufgetreten."),
    QT_TRANSLATE_NOOP("InetCtrl",
                      "Die Anforderung wurde beendet, und alle Daten wurden empfangen."),
};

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

QString InetCtrlStateInfoStr(int16_t state)
{
    if (state >= 0 && static_cast<size_t>(state) < kStateTexts.size())
        return QCoreApplication::translate("InetCtrl", kStateTexts[static_cast<size_t>(state)]);
    return QCoreApplication::translate("InetCtrl", "Unbekannt: %1").arg(state);
}

InetCtrl::InetCtrl(QObject *parent)
    : QObject(parent), m_fetches(new QObject(this)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &InetCtrl::onTimeout);
}

InetCtrl::~InetCtrl()
{
    Cancel();
    CancelFetch();
}

void InetCtrl::Execute(const QUrl &url)
{
    Cancel();
    const quint64 generation = m_generation;
    m_executing = true;
    m_receiving = false;
    m_body.clear();
    m_readPos = 0;
    setError(0, {});

    // Posted before the request exists, so it comes first; like every later
    // state it arrives from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == m_generation)
                emit StateChanged(icRequesting);
        },
        Qt::QueuedConnection);

    QNetworkReply *reply = Manager()->get(QNetworkRequest(url));
    m_reply = reply;
    // Queued: a reply may report an error before get() has returned.
    const auto guarded = [this, generation](void (InetCtrl::*handler)()) {
        return [this, generation, handler] {
            if (generation == m_generation && m_reply)
                (this->*handler)();
        };
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, guarded(&InetCtrl::onMetaData),
            Qt::QueuedConnection);
    connect(reply, &QNetworkReply::readyRead, this, guarded(&InetCtrl::onReadyRead),
            Qt::QueuedConnection);
    connect(reply, &QNetworkReply::finished, this, guarded(&InetCtrl::onFinished),
            Qt::QueuedConnection);
    m_timer->start(m_timeout);
}

void InetCtrl::Cancel()
{
    ++m_generation;
    m_timer->stop();
    if (m_reply)
        Discard(m_reply, this);
    m_reply = nullptr;
    m_incoming.clear();
    m_executing = false;
}

QString InetCtrl::GetChunk(int size)
{
    if (size <= 0 || m_readPos >= m_body.size())
        return {};
    const QByteArray piece = m_body.mid(m_readPos, size);
    m_readPos += piece.size();
    return AnsiToText(piece);
}

void InetCtrl::onMetaData()
{
    if (DeclaredTooLarge(m_reply)) {
        setError(kCodeOther, TooLargeText());
        finish(icResponseCompleted, {});
        return;
    }
    if (!m_receiving) {
        m_receiving = true;
        emit StateChanged(icReceivingResponse);
    }
}

void InetCtrl::onReadyRead()
{
    if (!m_receiving) {
        const quint64 generation = m_generation;
        m_receiving = true;
        emit StateChanged(icReceivingResponse);
        if (generation != m_generation) // the handler cancelled or started anew
            return;
    }
    if (!TakeBody(m_reply, m_incoming)) {
        setError(kCodeOther, TooLargeText());
        finish(icResponseCompleted, {});
    }
}

void InetCtrl::onFinished()
{
    if (!TakeBody(m_reply, m_incoming)) {
        setError(kCodeOther, TooLargeText());
        finish(icResponseCompleted, {});
        return;
    }
    const Outcome outcome = Classify(m_reply);
    setError(outcome.code, outcome.info);
    switch (outcome.kind) {
    case Outcome::Ok:
        finish(icResponseCompleted, std::move(m_incoming));
        break;
    case Outcome::HttpError:
        finish(icResponseCompleted, {});
        break;
    case Outcome::NetworkError:
        finish(icError, {});
        break;
    }
}

void InetCtrl::onTimeout()
{
    if (!m_reply)
        return;
    setError(kCodeTimeout, TimeoutText());
    finish(icError, {});
}

void InetCtrl::finish(InetState state, QByteArray body)
{
    m_timer->stop();
    if (m_reply)
        Discard(m_reply, this);
    m_reply = nullptr;
    m_incoming.clear();
    m_body = std::move(body);
    m_readPos = 0;
    const quint64 generation = ++m_generation;
    const QPointer<InetCtrl> self(this);
    emit StateChanged(state);
    // The handler reads the body while window events run; a timer tick in
    // there must still see the request as running. It may also have started
    // the next request, which then keeps running.
    if (self && generation == m_generation)
        m_executing = false;
}

void InetCtrl::setError(int32_t code, const QString &info)
{
    m_responseCode = code;
    m_responseInfo = info;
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
    StartFetch(url, std::move(done));
}

QObject *InetCtrl::StartFetch(const QUrl &url, std::function<void(const FetchResult &)> done)
{
    return new FetchRequest(m_fetches, Manager()->get(QNetworkRequest(url)), m_timeout,
                            std::move(done));
}

bool InetCtrl::Fetching() const
{
    return !m_fetches->children().isEmpty();
}

void InetCtrl::CancelFetch()
{
    qDeleteAll(m_fetches->children());
}

QString InetCtrl::OpenURL(const QUrl &url, bool *ok)
{
    if (ok)
        *ok = false;
    // An asynchronous request's error stays until its own handler has seen it.
    if (!m_executing)
        setError(0, {});

    QEventLoop loop;
    FetchResult result;
    bool done = false;
    const QPointer<QObject> request = StartFetch(url, [&](const FetchResult &r) {
        result = r;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    if (!done) { // the program is ending: its loops were told to quit
        delete request.data();
        result = {false, {}, kCodeOther, QStringLiteral("Abgebrochen")};
    }
    if (!result.ok) {
        setError(result.code, result.info);
        return {};
    }
    if (ok)
        *ok = true;
    return result.body;
}
