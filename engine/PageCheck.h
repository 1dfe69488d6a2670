// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"
#include "HttpExchange.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

class InetCtrl;

// What a fetch of the page's public copy says about the page that went up:
// the same bytes (line ends and blanks at the end aside, as a web server or
// an FTP server in ASCII mode may change them), another copy, or no copy.
// text: why, in German, for the status line and the history.
PageCheck JudgePublicCopy(const ServiceReply &reply, const QByteArray &uploaded, QString *text);

// Fetches the public copy (HTTPS verified, the body bounded, within a time
// limit) and judges it; finished comes from the event loop.
class PageVerifier : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeLimit{20};

    PageVerifier(InetCtrl &inet, QObject *parent = nullptr);

    void start(const QUrl &url, const QByteArray &uploaded,
               std::chrono::milliseconds limit = kTimeLimit);
    void cancel();
    bool running() const { return m_exchange.running(); }

signals:
    void finished(PageCheck check, const QString &text);

private:
    InetCtrl &m_inet;
    HttpExchange m_exchange;
    QTimer m_limit;
    QByteArray m_uploaded;
};
