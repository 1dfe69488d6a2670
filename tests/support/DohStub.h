// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

// The DNS-over-HTTPS resolver stub (dohstub.py) over HTTPS on 127.0.0.1 with
// a free port, for as long as the object lives: it answers DNS queries from
// a table the test sets (see the script for its form).
class DohStub
{
public:
    // One query as the stub logged it.
    struct Query
    {
        QString method;
        QString type; // Content-Type
        QString name;
        QString qtype; // "A", "AAAA"
    };

    DohStub(const QString &certFile, const QString &keyFile);
    ~DohStub();

    // Before or between queries; false when it could not be stored.
    bool setTable(const QJsonObject &table);
    // Empty on success, else why the stub did not come up.
    QString start();
    // https://127.0.0.1:<port>/dns-query
    QUrl url() const;

    QList<Query> queries() const;

private:
    QTemporaryDir m_state; // the table and the query log
    QProcess m_process;
    quint16 m_port = 0;
    QString m_certFile;
    QString m_keyFile;
};
