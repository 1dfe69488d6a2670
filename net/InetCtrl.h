// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>

class QNetworkAccessManager;

// The end of a Fetch: the whole body as text, or ok false with the error's
// number and text (never Qt's own message, which can quote the URL).
struct FetchResult
{
    bool ok = false;
    QString body;
    int32_t code = 0;
    QString info;
};

// The engine's HTTP client: GET requests on the event loop, each with a time
// limit and a bounded body; an HTTP error status or an oversized body is an
// error.
class InetCtrl : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBody = 64 * 1024;

    explicit InetCtrl(QObject *parent = nullptr);
    ~InetCtrl() override;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Starts a GET and returns at once: done gets the result from the event
    // loop, never from within Fetch.
    void Fetch(const QUrl &url, std::function<void(const FetchResult &)> done);
    bool Fetching() const;
    // Stops every running Fetch at once; their done is not called.
    void CancelFetch();

    // The network access all requests share, with the environment's proxies.
    QNetworkAccessManager *Manager();

private:
    QNetworkAccessManager *m_manager = nullptr;
    QObject *m_fetches; // parent of the running fetches
    std::chrono::milliseconds m_timeout{30000};
};
