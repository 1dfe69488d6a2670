// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TransferLimits.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// One mail through the user's own mail server.
struct MailJob
{
    QString server;     // smtp://host[:port] (STARTTLS required) or smtps://host[:port]
    QString sender;     // MAIL FROM, From: and the login
    QString password;   // empty: no login
    QString recipients; // separated by blanks: RCPT TO and To:
    QString subject;
    QString body;
    FtpTimeLimits limits;
};

// Sends the mail on the calling thread: empty when the server took it, else
// what went wrong in German, the server's reply line where it gave one. For
// tools and tests; the program uses MailSend.
QString SendMail(const MailJob &job);

// SendMail beside the event loop: a worker thread owns the session, start()
// returns at once and finished reports on the caller's thread.
class MailSend : public QObject
{
    Q_OBJECT

public:
    explicit MailSend(QObject *parent = nullptr);
    ~MailSend() override;

    void start(const MailJob &job);
    bool running() const;
    // Ends the session at once; finished is not emitted for it.
    void cancel();
    // Lets events run until running() is false, at most limit.
    void wait(std::chrono::milliseconds limit);

signals:
    // problem is empty when the mail was sent.
    void finished(const QString &problem);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
