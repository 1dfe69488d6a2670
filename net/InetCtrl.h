// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// State codes of StateChanged.
enum InetState : int16_t
{
    icNone = 0,
    icResolvingHost = 1,
    icHostResolved = 2,
    icConnecting = 3,
    icConnected = 4,
    icRequesting = 5,
    icRequestSent = 6,
    icReceivingResponse = 7,
    icResponseReceived = 8,
    icDisconnecting = 9,
    icDisconnected = 10,
    icError = 11,
    icResponseCompleted = 12,
};

// The text for a state code; "Unbekannt: " and the code for unknown ones.
QString InetCtrlStateInfoStr(int16_t state);

// The end of a Fetch: the whole body as text, or ok false with the error's
// number and text (never Qt's own message, which can quote the URL).
struct FetchResult
{
    bool ok = false;
    QString body;
    int32_t code = 0;
    QString info;
};

// The window's HTTP client: at most one asynchronous GET at a time, whose
// progress arrives as StateChanged on the GUI thread, plus a synchronous GET.
// Every request has a time limit and reads a bounded body; an HTTP error
// status or an oversized body completes with an empty body.
class InetCtrl : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBody = 64 * 1024;

    explicit InetCtrl(QObject *parent = nullptr);
    ~InetCtrl() override;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Starts a GET and returns at once.
    void Execute(const QUrl &url);
    // True from Execute until the handler of the final state has returned,
    // or until Cancel.
    bool StillExecuting() const { return m_executing; }
    // Stops the running request; no further StateChanged for it.
    void Cancel();
    // The next piece of the completed body, at most size characters
    // (Windows-1252, one per byte); empty when nothing is left.
    QString GetChunk(int size);
    // Number and text of the last error (WinINet-style numbers such as 12007).
    int32_t ResponseCode() const { return m_responseCode; }
    QString ResponseInfo() const { return m_responseInfo; }

    // A GET of its own beside Execute's, under the same limits: done gets the
    // result from the event loop, never from within Fetch.
    void Fetch(const QUrl &url, std::function<void(const FetchResult &)> done);
    bool Fetching() const;
    // Stops every running Fetch at once; their done is not called.
    void CancelFetch();

    // Synchronous GET; the body as text, or empty with ResponseCode and
    // ResponseInfo set and *ok false when the request failed. Lets window
    // events run while it waits.
    QString OpenURL(const QUrl &url, bool *ok = nullptr);

    // The network access all requests share, with the environment's proxies.
    QNetworkAccessManager *Manager();

signals:
    void StateChanged(int16_t state);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onTimeout();
    // Ends the running request with its final state; body is what GetChunk reads.
    void finish(InetState state, QByteArray body);
    void setError(int32_t code, const QString &info);

    // Deleting the returned request cancels it.
    QObject *StartFetch(const QUrl &url, std::function<void(const FetchResult &)> done);

    QNetworkAccessManager *m_manager = nullptr;
    QObject *m_fetches; // parent of the running fetches
    QTimer *m_timer;    // the time limit of the asynchronous request
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout{30000};
    // Counts requests and their ends, so that events of an earlier one are ignored.
    quint64 m_generation = 0;
    bool m_executing = false;
    bool m_receiving = false;
    QByteArray m_incoming; // the running request's body so far
    QByteArray m_body;     // the completed body
    qsizetype m_readPos = 0;
    int32_t m_responseCode = 0;
    QString m_responseInfo;
};
