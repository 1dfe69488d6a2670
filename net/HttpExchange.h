// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// How one request to a service ended, as plain data.
struct ServiceReply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // the HTTP status, 0 when none arrived
    QByteArray body;
    QByteArray retryAfter;           // the header, as sent
    bool timedOut = false;           // stopped by the time limit
    bool tooLarge = false;           // stopped at the body limit
    bool certificateRefused = false; // the TLS peer did not pass verification
    bool noIPv6Name = false;         // the host name has no IPv6 address to ask
};

// The TLS settings for a request to a service: the system's authorities with
// those of SSL_CERT_FILE or CURL_CA_BUNDLE added, as a private service needs;
// none when neither is set. Main thread only.
std::optional<QSslConfiguration> EnvironmentTls();

// Runs then from the event loop, unless generation has moved on by then: an
// end posted to a receiver that may start the next request, cancel, or end
// the run. The counter belongs to context, which must outlive the call.
void PostIfCurrent(QObject *context, const quint64 &generation, std::function<void()> then);

// One HTTP request whose body is read up to kMaxBody: ended comes from the
// event loop with what arrived. A certificate that fails verification ends
// the handshake. The time limit is the caller's: partial() tells what came
// so far when it runs out.
class HttpExchange : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBody = 64 * 1024;
    static constexpr int kMaxRedirects = 5;

    explicit HttpExchange(QObject *parent = nullptr);
    ~HttpExchange() override;

    // Redirects are followed a few hops, never from HTTPS to HTTP, unless
    // the request sets its own policy; an HTTPS request gets EnvironmentTls. A running request is
    // dropped first.
    void start(QNetworkAccessManager *manager, QNetworkRequest request,
               const QByteArray &verb = "GET", const QByteArray &body = {});
    // Drops the running request; ended is not emitted.
    void abort();
    bool running() const { return m_reply != nullptr; }
    const ServiceReply &partial() const { return m_incoming; }

signals:
    void ended(const ServiceReply &reply);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void end(const ServiceReply &reply);

    QPointer<QNetworkReply> m_reply;
    ServiceReply m_incoming;
    quint64 m_generation = 0;
};
