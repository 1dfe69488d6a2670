// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlMulti.h"

#include <QPointer>
#include <QSocketNotifier>

CurlMulti::CurlMulti(const CurlLib &api, QObject *parent)
    : QObject(parent), m_api(api), m_multi(api.multi_init())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
    if (!m_multi)
        return;
    m_api.multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::OnSocket);
    m_api.multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    m_api.multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::OnTimer);
    m_api.multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti()
{
    abort();
    if (m_multi)
        m_api.multi_cleanup(m_multi);
    for (const Watch &w : std::as_const(m_sockets)) {
        delete w.read;
        delete w.write;
    }
}

bool CurlMulti::start(CURL *handle)
{
    abort();
    if (!m_multi || m_api.multi_add_handle(m_multi, handle) != CURLM_OK)
        return false;
    m_handle = handle;
    // libcurl asks for a timer of 0 ms through OnTimer and starts from there.
    return true;
}

void CurlMulti::abort()
{
    ++m_generation; // also drops a finish that is posted but not yet delivered
    if (!m_handle)
        return;
    CURL *handle = m_handle;
    m_handle = nullptr;
    // Closes the connection; the socket callback drops its notifiers.
    m_api.multi_remove_handle(m_multi, handle);
    m_timer.stop();
}

int CurlMulti::OnSocket(CURL *, curl_socket_t socket, int what, void *user, void *)
{
    auto *self = static_cast<CurlMulti *>(user);
    if (what == CURL_POLL_REMOVE)
        self->unwatch(socket);
    else
        self->watch(socket, what);
    return 0;
}

int CurlMulti::OnTimer(CURLM *, long timeoutMs, void *user)
{
    auto *self = static_cast<CurlMulti *>(user);
    // Never act from inside libcurl: the timer calls back from the event loop.
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    Watch &w = m_sockets[socket];
    const auto make = [this, socket](QSocketNotifier::Type type, int events) {
        auto *notifier = new QSocketNotifier(socket, type, this);
        connect(notifier, &QSocketNotifier::activated, this,
                [this, socket, events] { action(socket, events); });
        return notifier;
    };
    if (!w.read)
        w.read = make(QSocketNotifier::Read, CURL_CSELECT_IN);
    if (!w.write)
        w.write = make(QSocketNotifier::Write, CURL_CSELECT_OUT);
    w.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    w.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlMulti::unwatch(curl_socket_t socket)
{
    const Watch w = m_sockets.take(socket);
    // The notifier may be the one whose signal is running right now.
    for (QSocketNotifier *notifier : {w.read, w.write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
}

void CurlMulti::action(curl_socket_t socket, int events)
{
    if (!m_handle)
        return;
    int running = 0;
    m_api.multi_socket_action(m_multi, socket, events, &running);
    int queued = 0;
    while (CURLMsg *message = m_api.multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != m_handle)
            continue;
        const CURLcode code = message->data.result;
        m_api.multi_remove_handle(m_multi, m_handle);
        m_handle = nullptr;
        m_timer.stop();
        // Posted, so that a receiver may start the next transfer or delete
        // this object without pulling it from under a running notifier.
        const quint64 generation = ++m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, code] {
                if (generation == m_generation)
                    emit finished(code);
            },
            Qt::QueuedConnection);
        break;
    }
}
