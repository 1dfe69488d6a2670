// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpExchange.h"

#include "ServerTrust.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSslCertificate>

std::optional<QSslConfiguration> EnvironmentTls()
{
    // Made at the first request that needs it: an empty QSslConfiguration
    // already loads the TLS library, megabytes an idle dial-in watcher never uses.
    static std::optional<QSslConfiguration> tls;
    static QString madeFrom; // the file and its time tls was made from
    const QString caFile = CaFileFromEnvironment();
    if (caFile.isEmpty())
        return std::nullopt;
    // Reading the system's authorities takes about a fifth of a second: once
    // per file and version of it.
    const QString version =
        caFile + QLatin1Char('\n') + QFileInfo(caFile).lastModified().toString(Qt::ISODateWithMs);
    if (version != madeFrom) {
        tls = QSslConfiguration::defaultConfiguration();
        tls->setCaCertificates(QSslConfiguration::systemCaCertificates() +
                               QSslCertificate::fromPath(caFile));
        madeFrom = version;
    }
    return tls;
}

void PostIfCurrent(QObject *context, const quint64 &generation, std::function<void()> then)
{
    QMetaObject::invokeMethod(
        context,
        [&generation, at = generation, then = std::move(then)] {
            if (generation == at)
                then();
        },
        Qt::QueuedConnection);
}

HttpExchange::HttpExchange(QObject *parent) : QObject(parent) {}

HttpExchange::~HttpExchange()
{
    abort();
}

void HttpExchange::start(QNetworkAccessManager *manager, QNetworkRequest request,
                         const QByteArray &verb, const QByteArray &body)
{
    abort();
    if (!request.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid()) {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
    }
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        if (const std::optional<QSslConfiguration> config = EnvironmentTls())
            request.setSslConfiguration(*config);
    }
    QNetworkReply *reply = nullptr;
    if (verb == "GET") {
        reply = manager->get(request);
    } else {
        // The buffer goes with the reply: Qt reads the body while it sends.
        auto *buffer = new QBuffer;
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        reply = manager->sendCustomRequest(request, verb, buffer);
        buffer->setParent(reply);
    }
    m_reply = reply;
    // Not ignored, so the handshake fails; only the reason is noted.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError> &) { m_incoming.certificateRefused = true; });
    // Queued: the reply may be aborted from the handler, which must not
    // happen inside its own signal.
    const quint64 generation = m_generation;
    const auto guarded = [this, generation](void (HttpExchange::*handler)()) {
        return [this, generation, handler] {
            if (generation == m_generation && m_reply)
                (this->*handler)();
        };
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, guarded(&HttpExchange::onMetaData),
            Qt::QueuedConnection);
    connect(reply, &QNetworkReply::readyRead, this, guarded(&HttpExchange::onReadyRead),
            Qt::QueuedConnection);
    connect(reply, &QNetworkReply::finished, this, guarded(&HttpExchange::onFinished),
            Qt::QueuedConnection);
}

void HttpExchange::abort()
{
    if (m_reply) {
        // Only our own slots: Qt's internal ones must still see the abort.
        QObject::disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply = nullptr;
    m_incoming = {};
    ++m_generation;
}

void HttpExchange::onMetaData()
{
    m_incoming.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && length > kMaxBody) {
        ServiceReply reply = m_incoming;
        reply.tooLarge = true;
        end(reply);
    }
}

void HttpExchange::onReadyRead()
{
    m_incoming.body += m_reply->read(kMaxBody + 1 - m_incoming.body.size());
    if (m_incoming.body.size() > kMaxBody) {
        ServiceReply reply = m_incoming;
        reply.tooLarge = true;
        end(reply);
    }
}

void HttpExchange::onFinished()
{
    onReadyRead();
    if (!m_reply)
        return;
    ServiceReply reply = m_incoming;
    reply.error = m_reply->error();
    reply.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply.retryAfter = m_reply->rawHeader("Retry-After");
    end(reply);
}

void HttpExchange::end(const ServiceReply &reply)
{
    abort();
    emit ended(reply);
}
