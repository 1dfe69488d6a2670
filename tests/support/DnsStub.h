// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// The DNS provider stub (dnsstub.py) over HTTPS on 127.0.0.1 with a free
// port, for as long as the object lives: DynDNS2 with Basic auth,
// Cloudflare API v4 and DuckDNS, answering as the script says.
class DnsStub
{
public:
    // One request as the stub logged it.
    struct Request
    {
        QString method;
        QString target; // path and query, as sent
        QString authorization;
        QString agent;
        QString type; // Content-Type
        QString body;
    };

    DnsStub(const QString &certFile, const QString &keyFile);
    ~DnsStub();

    // Before or between requests; false when it could not be stored.
    bool setScript(const QJsonObject &script);
    // Empty on success, else why the stub did not come up.
    QString start();
    // https://127.0.0.1:<port> followed by path.
    QUrl url(const QString &path = QString()) const;

    QList<Request> requests() const;
    // Cloudflare's records as they are now.
    QJsonArray records() const;

private:
    QTemporaryDir m_state; // the script, the records and the request log
    QProcess m_process;
    quint16 m_port = 0;
    QString m_certFile;
    QString m_keyFile;
};
