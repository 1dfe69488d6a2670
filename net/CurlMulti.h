// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CurlLib.h"

#include <QHash>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

// Runs one libcurl transfer at a time on the event loop: socket notifiers and
// a timer drive libcurl's multi interface, so the thread never waits for the
// network and the transfer can be stopped at any moment.
class CurlMulti : public QObject
{
    Q_OBJECT

public:
    explicit CurlMulti(const CurlLib &api, QObject *parent = nullptr);
    ~CurlMulti() override;

    // Starts handle, which the caller keeps until finished or abort(); false
    // when the library refused it.
    bool start(CURL *handle);
    // Stops the running transfer at once and closes its connection; finished
    // is not emitted for it.
    void abort();
    bool running() const { return m_handle != nullptr; }

signals:
    // From the event loop, never from within start().
    void finished(CURLcode code);

private:
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    static int OnSocket(CURL *handle, curl_socket_t socket, int what, void *user, void *data);
    static int OnTimer(CURLM *multi, long timeoutMs, void *user);
    void watch(curl_socket_t socket, int what);
    void unwatch(curl_socket_t socket);
    void action(curl_socket_t socket, int events);

    const CurlLib &m_api;
    CURLM *m_multi = nullptr;
    CURL *m_handle = nullptr;
    quint64 m_generation = 0; // so that a late finish of an aborted transfer is dropped
    QTimer m_timer;
    QHash<curl_socket_t, Watch> m_sockets;
};
