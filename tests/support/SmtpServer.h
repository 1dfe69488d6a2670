// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server (aiosmtpd) on 127.0.0.1 with a free port and one account,
// for as long as the object lives. StartTls offers STARTTLS and requires it
// before AUTH and MAIL; Implicit speaks TLS from the first byte; None offers
// no STARTTLS but AUTH all the same, as a careless server does; Silent takes
// connections and never answers.
class SmtpServer
{
public:
    enum class Mode
    {
        StartTls,
        Implicit,
        None,
        Silent,
    };

    struct Options
    {
        Mode mode = Mode::StartTls;
        QString user = QStringLiteral("ich@example.org");
        QString password = QStringLiteral("geheim");
        QStringList refused = {}; // recipients answered with 550
        QString mechanism = {};   // "PLAIN" or "LOGIN": AUTH offers only this one
        QString certFile = {};    // PEM, with TLS; see TestCertificates
        QString keyFile = {};
    };

    // One mail as the server received it.
    struct Mail
    {
        QString from;
        QStringList to;
        QByteArray data; // the message as sent, CRLF line ends
        QString login;   // the account it was sent with; empty without AUTH
    };

    explicit SmtpServer(const Options &options);
    ~SmtpServer();

    // Empty on success, else why the server did not come up.
    QString start();
    quint16 port() const { return m_port; }
    // "smtp://127.0.0.1:<port>", or smtps:// for implicit TLS.
    QString url() const;

    // Every command so far: its verb, a blank and, for MAIL and RCPT, its
    // argument; for AUTH only the mechanism.
    QStringList commands() const;
    QList<Mail> mails() const;

private:
    QList<QJsonObject> Log() const;

    Options m_options;
    QTemporaryDir m_state;
    ScriptProcess m_process;
    quint16 m_port = 0;
};
