// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libcurl calls this at least once a second, also while it waits for a reply.
int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow)
{
    const auto *abort = static_cast<const TransferAbort *>(user);
    if (abort->control->stop.load() >= abort->level)
        return 1;
    TransferWatch *watch = abort->watch;
    if (!watch)
        return 0;
    const qint64 now = MonotonicMs();
    if (ulNow != watch->lastSent) {
        watch->lastSent = ulNow;
        watch->lastMoveMs = now;
    }
    if (ulTotal > 0 && watch->progress) {
        const int percent = int(std::clamp<qint64>(qint64(ulNow) * 100 / ulTotal, 0, 100));
        if (percent != watch->lastPercent) {
            watch->lastPercent = percent;
            watch->progress(percent);
        }
    }
    switch (WatchedState(ulNow, ulTotal, now - watch->lastMoveMs, *watch)) {
    case TransferState::Going:
        return 0;
    case TransferState::Silent:
        watch->silent = true;
        return 1;
    case TransferState::Stalled:
        watch->stalled = true;
        return 1;
    }
    return 0;
}

} // namespace

void SetAbort(const CurlLib &api, CURL *handle, TransferControl &control,
              const TransferAbort *abort)
{
    api.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    api.easy_setopt(handle, CURLOPT_XFERINFODATA, abort);
    control.sockets.Attach(api, handle);
    if (abort->watch) {
        abort->watch->lastSent = -1;
        abort->watch->lastMoveMs = MonotonicMs();
        abort->watch->lastPercent = -1;
        abort->watch->stalled = false;
        abort->watch->silent = false;
    }
}

TransferState WatchedState(qint64 sent, qint64 total, qint64 quietMs, const TransferWatch &watch)
{
    if (sent <= 0)
        return quietMs >= watch.reply.count() ? TransferState::Silent : TransferState::Going;
    // Once every byte is handed over nothing moves until the closing reply,
    // however fast the server drains its buffers.
    const bool handedOver = total > 0 && sent >= total;
    return quietMs >= (handedOver ? watch.stall + watch.tail : watch.stall).count()
               ? TransferState::Stalled
               : TransferState::Going;
}

void SetTimeLimits(const CurlLib &api, CURL *handle, const FtpTimeLimits &limits,
                   std::chrono::milliseconds total)
{
    const bool bounded = total.count() > 0;
    const auto whole = std::max<qint64>(total.count(), 1);
    api.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                    static_cast<long>(bounded ? std::min<qint64>(limits.connect.count(), whole)
                                              : limits.connect.count()));
    api.easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                    static_cast<long>((limits.response.count() + 999) / 1000));
    api.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, bounded ? 1L : 0L);
    api.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                    bounded ? static_cast<long>((limits.lowSpeed.count() + 999) / 1000) : 0L);
    api.easy_setopt(handle, CURLOPT_TIMEOUT_MS, bounded ? static_cast<long>(whole) : 0L);
}

void RequireVerifiedTls(const CurlLib &api, CURL *handle, const QByteArray &caFile)
{
    api.easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!caFile.isEmpty())
        api.easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
}

CURLcode RunTransfer(const CurlLib &api, CURLM *multi, CURL *handle)
{
    constexpr int kPollMs = 5;
    if (api.multi_add_handle(multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (int running = 1; running;) {
        if (api.multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running)
            break;
        long timeout = -1;
        api.multi_timeout(multi, &timeout);
        const int wait = timeout < 0 || timeout > kPollMs ? kPollMs : int(timeout);
        api.multi_poll(multi, nullptr, 0, wait, nullptr);
    }
    int queued = 0;
    while (CURLMsg *message = api.multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    }
    api.multi_remove_handle(multi, handle);
    return result;
}

QString TransferErrorMessage(int32_t code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QCoreApplication::translate("CurlTransfer",
                                           "Server nicht gefunden (Name nicht aufgelöst)");
    case CURLE_COULDNT_CONNECT:
        return QCoreApplication::translate("CurlTransfer",
                                           "Verbindung zum Server abgelehnt oder nicht möglich");
    case CURLE_OPERATION_TIMEDOUT:
        return QCoreApplication::translate("CurlTransfer",
                                           "Zeitüberschreitung: der Server antwortet nicht");
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QCoreApplication::translate("CurlTransfer",
                                           "Übertragung abgebrochen (Verbindung unterbrochen)");
    case CURLE_ABORTED_BY_CALLBACK:
        return QCoreApplication::translate("CurlTransfer", "Abgebrochen");
    default:
        return {};
    }
}

QString LibraryMessage(int32_t code)
{
    QString whyNot;
    if (const CurlLib *api = Curl(&whyNot))
        return QString::fromUtf8(api->easy_strerror(static_cast<CURLcode>(code)));
    return whyNot;
}

struct TransferWorker::Impl
{
    // The owner joins the worker thread before it goes, so it is alive here.
    void Post(quint64 g, Delivery delivery)
    {
        QMetaObject::invokeMethod(
            context,
            [this, g, delivery = std::move(delivery)] {
                if (g != generation)
                    return;
                busy = false;
                if (delivery)
                    delivery(cancelled);
            },
            Qt::QueuedConnection);
    }

    struct Pending
    {
        Job job;
        std::shared_ptr<TransferControl> control;
        quint64 generation = 0;
    };

    QObject *context = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Pending> pending; // handed over, not yet taken
    bool working = false;           // the worker runs a job
    bool quit = false;

    // The owner's side.
    std::shared_ptr<TransferControl> control;
    quint64 generation = 0; // of the job whose result is awaited
    bool busy = false;      // from Start() until its delivery
    bool cancelled = false;

    void Work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quit || pending; });
            if (quit)
                return;
            Pending next = std::move(*pending);
            pending.reset();
            working = true;
            lock.unlock();
            bool delivered = false;
            next.control->deliver = [this, &delivered, g = next.generation](Delivery early) {
                if (!std::exchange(delivered, true))
                    Post(g, std::move(early));
            };
            Delivery delivery = next.job(*next.control);
            if (!delivered)
                Post(next.generation, std::move(delivery));
            lock.lock();
            working = false;
            changed.notify_all();
        }
    }
};

TransferWorker::TransferWorker(QObject *context) : d(std::make_unique<Impl>())
{
    d->context = context;
}

TransferWorker::~TransferWorker()
{
    if (!d->thread.joinable())
        return;
    Stop();
    {
        const std::lock_guard lock(d->mutex);
        d->quit = true;
    }
    d->changed.notify_all();
    d->thread.join();
}

void TransferWorker::Start(Job job)
{
    if (d->busy)
        Stop();
    // Loaded here, so that the worker never initialises the library.
    Curl();
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->Work(); });
    // A job that delivered early may still say goodbye to its server: it
    // ends now, so that this one need not wait for it.
    if (d->control) {
        d->control->stop = TransferControl::Stop;
        d->control->sockets.ShutDownAll();
    }
    d->control = std::make_shared<TransferControl>();
    d->cancelled = false;
    d->busy = true;
    {
        const std::lock_guard lock(d->mutex);
        d->pending = Impl::Pending{std::move(job), d->control, ++d->generation};
    }
    d->changed.notify_all();
}

bool TransferWorker::Busy() const
{
    return d->busy;
}

void TransferWorker::Cancel()
{
    if (!d->busy)
        return;
    d->cancelled = true;
    int expected = TransferControl::Run;
    if (!d->control->stop.compare_exchange_strong(expected, TransferControl::Cancel))
        d->control->stop = TransferControl::Stop;
    d->control->sockets.ShutDownAll();
}

bool RunEventsWhile(const std::function<bool()> &busy, std::chrono::milliseconds limit)
{
    if (!busy())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!busy() || clock.elapsed() >= limit.count())
            loop.quit();
    });
    look.start(20);
    loop.exec();
    return !busy();
}

void TransferWorker::Wait(std::chrono::milliseconds limit)
{
    if (!RunEventsWhile([this] { return Busy(); }, limit))
        Stop();
}

void TransferWorker::Stop()
{
    std::unique_lock lock(d->mutex);
    d->pending.reset();
    if (d->control) {
        d->control->stop = TransferControl::Stop;
        d->control->sockets.ShutDownAll();
    }
    d->changed.wait(lock, [this] { return !d->working; });
    d->busy = false;
    ++d->generation;
}
