// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every libcurl transfer of the program shares: its time limits, how
// another thread stops it at once, how it is driven, and the worker thread
// that runs it beside the event loop.
#include "CurlLib.h"
#include "TransferLimits.h"
#include "TransferSockets.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// What another thread may do to a running transfer: ask it to stop, and shut
// its sockets so that it notices at once.
struct TransferControl
{
    enum : int
    {
        Run = 0,
        Cancel = 1, // stop; a clean-up on the server may still run
        Stop = 2,   // stop everything now
    };
    std::atomic<int> stop{Run};
    TransferSockets sockets;
    // Set by TransferWorker: hands the result to the owner before the job
    // ends, so that a goodbye to the server keeps nobody waiting. Once at
    // most; the job's own result is then dropped.
    std::function<void(std::function<void(bool cancelled)>)> deliver;
};

// The watch over a perform that sends a body: it ends the perform when no
// byte moved for the stall limit (a slow transfer that flows goes on), and
// reports the share sent. After the last byte is handed over the server may
// still read it from the buffers: the closing reply gets the tail limit on
// top of the stall limit.
struct TransferWatch
{
    // Before the first byte of the body moves, the replies of the login and
    // the commands before it must come within this.
    std::chrono::milliseconds reply{20000};
    std::chrono::milliseconds stall{20000};
    std::chrono::milliseconds tail{60000};
    // Called on the transfer's thread whenever the whole percent sent changes.
    std::function<void(int percent)> progress;

    // Kept by the perform.
    qint64 lastSent = -1;
    qint64 lastMoveMs = 0;
    int lastPercent = -1;
    bool stalled = false; // ended for want of progress
    bool silent = false;  // ended for want of a reply before the body
};

// One perform's view of the control: it ends once stop reaches its level.
struct TransferAbort
{
    const TransferControl *control;
    int level;
    TransferWatch *watch = nullptr;
};

// Lets the handle's perform end when abort says so, and opens its sockets
// through the control. abort must outlive the perform.
void SetAbort(const CurlLib &api, CURL *handle, TransferControl &control,
              const TransferAbort *abort);
// Connect (within total), server replies, slow transfers and the whole
// perform bounded by the limits. A total of zero leaves the whole perform
// unbounded and the stalls to a TransferWatch.
void SetTimeLimits(const CurlLib &api, CURL *handle, const FtpTimeLimits &limits,
                   std::chrono::milliseconds total);
// Whether a watch with these figures ends the perform now, given the bytes
// sent of the total and the milliseconds since the last byte moved (or since
// the perform began, before the body moves).
enum class TransferState
{
    Going,
    Silent,  // no reply before the body within the reply limit
    Stalled, // the body stopped moving
};
TransferState WatchedState(qint64 sent, qint64 total, qint64 quietMs, const TransferWatch &watch);
// TLS required on the whole session; certificates verify against the
// system's authorities or the file the environment names (caFile, may be
// empty), host name included.
void RequireVerifiedTls(const CurlLib &api, CURL *handle, const QByteArray &caFile);
// easy_perform through the multi handle, with waits of at most a few
// milliseconds: libcurl 7.88 sometimes waits a whole second after EPSV on a
// reused FTP connection when nothing tells it to go on. The connection cache
// lives in the multi handle, so that one handle's performs share their
// connection.
CURLcode RunTransfer(const CurlLib &api, CURLM *multi, CURL *handle);

// The German message for a failure that every kind of transfer meets, or
// empty where the caller decides.
QString TransferErrorMessage(int32_t code);
// The library's own text for a code; when it cannot even be loaded, why not.
QString LibraryMessage(int32_t code);

// Lets events run while busy() holds, at most limit; true when it ended in
// time. Transfers report their end as posted calls, which this delivers.
bool RunEventsWhile(const std::function<bool()> &busy, std::chrono::milliseconds limit);

// One worker thread that runs one transfer at a time beside the event loop;
// a thread made anew for every transfer would cost more than the page. The
// job runs on the worker and returns what is to happen on the owner's thread
// (the context object's), which is called with whether the transfer was
// cancelled meanwhile.
class TransferWorker
{
public:
    using Delivery = std::function<void(bool cancelled)>;
    using Job = std::function<Delivery(TransferControl &control)>;

    explicit TransferWorker(QObject *context);
    ~TransferWorker();
    TransferWorker(const TransferWorker &) = delete;
    TransferWorker &operator=(const TransferWorker &) = delete;

    // Stops a transfer that still runs, then hands the job to the worker.
    void Start(Job job);
    // From Start() until the delivery has been made.
    bool Busy() const;
    // The first call asks the transfer to stop (TransferControl::Cancel), a
    // second one stops its clean-up too. Its delivery then says cancelled.
    void Cancel();
    // Lets events run until Busy() is false, at most limit; then stops
    // whatever is left.
    void Wait(std::chrono::milliseconds limit);
    // Ends a transfer that still runs, within about a second, and waits for
    // it; its delivery is dropped.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
