// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptProcess.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// A real HTTP server on 127.0.0.1 (or ::1) with a free port, for as long as the object
// lives. It answers every GET with the current reply, which the test may
// change between requests.
class HttpServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        double delay = 0;       // seconds before answering; a long one never answers
        bool sendLength = true; // false: no Content-Length, the connection closes after the body
        QList<QPair<QByteArray, QByteArray>> headers{}; // sent as given, e.g. Location, Retry-After
    };

    HttpServer();
    explicit HttpServer(const Reply &reply);
    ~HttpServer();

    // Serves HTTPS with this certificate and key instead; before start.
    void useTls(const QString &certFile, const QString &keyFile);
    // Listens on ::1 instead; before start.
    void useIPv6() { m_ipv6 = true; }
    // Empty on success, else why the server did not come up.
    QString start();
    quint16 port() const { return m_port; }
    // http://127.0.0.1:<port> (https with TLS, [::1] with IPv6) followed by
    // path (which may carry a query).
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // Takes effect with the next request; false when it could not be stored.
    bool setReply(const Reply &reply);
    // The target (path and query, as sent) of every request so far.
    QStringList requests() const;
    // The Host header of every request so far.
    QStringList hosts() const;

private:
    Reply m_initial;
    QTemporaryDir m_state; // the reply file and the request log
    ScriptProcess m_process;
    quint16 m_port = 0;
    QString m_certFile;
    QString m_keyFile;
    bool m_ipv6 = false;
};
