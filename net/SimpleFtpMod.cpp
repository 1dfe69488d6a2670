// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "CurlTransfer.h"
#include "UploadChild.h"
#include "UploadRun.h"

#include <QHash>

#include <condition_variable>
#include <mutex>
#include <utility>

// The page a session opened ahead waits for, handed over from the owner's
// thread.
class PageHandoff
{
public:
    // The page's local file, or nothing when none follows or the transfer
    // is to stop.
    std::optional<QString> Wait(const TransferControl &control)
    {
        std::unique_lock lock(m_mutex);
        // A stop comes as a flag, not through this lock: looked at often.
        while (m_state == Waiting && control.stop.load() == TransferControl::Run)
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (m_state != Given || control.stop.load() != TransferControl::Run)
            return std::nullopt;
        return m_file;
    }
    // False when the session no longer waits.
    bool Hand(const QString &file) { return Settle(Given, file); }
    void Release() { Settle(Released, {}); }
    void Wake() { m_changed.notify_all(); }
    bool Taken() const
    {
        const std::lock_guard lock(m_mutex);
        return m_state == Given;
    }

private:
    enum State
    {
        Waiting,
        Given,
        Released,
    };
    bool Settle(State state, const QString &file)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_state != Waiting)
                return false;
            m_state = state;
            m_file = file;
        }
        m_changed.notify_all();
        return true;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = Waiting;
    QString m_file;
};

namespace {

using Clock = std::chrono::steady_clock;

// The same page on the same server, as the same user and in the same way.
bool SameTarget(const FtpJob &a, const FtpJob &b)
{
    return a.serverName == b.serverName && a.userName == b.userName && a.password == b.password &&
           a.activeMode == b.activeMode && a.binary == b.binary &&
           a.remoteDirectory == b.remoteDirectory && a.remoteFileName == b.remoteFileName &&
           a.trustedCertificate == b.trustedCertificate && a.trustedPin == b.trustedPin &&
           a.knownHostsFile == b.knownHostsFile && a.acceptedHostKey == b.acceptedHostKey;
}

QString PageKey(const FtpJob &job)
{
    return QStringList{job.serverName, job.userName, job.remoteDirectory, job.remoteFileName}.join(
        QChar(0));
}

QString ServerKey(const FtpJob &job)
{
    return QStringList{job.serverName, job.userName}.join(QChar(0));
}

} // namespace

struct FtpUpload::Impl
{
    explicit Impl(QObject *owner) : worker(owner), child(owner) {}

    TransferWorker worker;
    UploadChild child; // where the uploads run in a child process
    FtpOutcome last;
    // A session opened ahead, until start() hands it its page.
    std::shared_ptr<PageHandoff> handoff;
    FtpJob prepared;
    // In memory for the run only: a start learns anew.
    struct KeptMode
    {
        int mode = 0;
        Clock::time_point learned;
    };
    QHash<QString, KeptMode> modes;        // by page
    QHash<QString, bool> mlstNeedsOptions; // by server

    PageMemory Known(const FtpJob &job) const
    {
        PageMemory memory;
        if (const auto kept = modes.constFind(PageKey(job)); kept != modes.cend()) {
            memory.mode = kept->mode;
            memory = KnownAfter(memory, std::chrono::duration_cast<std::chrono::seconds>(
                                            Clock::now() - kept->learned));
        }
        if (const auto options = mlstNeedsOptions.constFind(ServerKey(job));
            options != mlstNeedsOptions.cend())
            memory.mlstNeedsOptions = *options;
        return memory;
    }
    // Bits that were not confirmed are learned anew next time.
    void Remember(const FtpJob &job, const PageMemory &learned)
    {
        if (learned.mode) {
            const QString key = PageKey(job);
            const auto kept = modes.constFind(key);
            // Kept bits given again do not make them younger.
            const bool same = kept != modes.cend() && kept->mode == *learned.mode &&
                              job.known.mode == learned.mode;
            if (!same)
                modes.insert(key, {*learned.mode, Clock::now()});
        } else {
            modes.remove(PageKey(job));
        }
        if (learned.mlstNeedsOptions)
            mlstNeedsOptions.insert(ServerKey(job), *learned.mlstNeedsOptions);
    }
};

FtpUpload::FtpUpload(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

FtpUpload::~FtpUpload() = default;

bool FtpUpload::running() const
{
    return d->worker.Busy() || d->child.Busy();
}

FtpOutcome FtpUpload::outcome() const
{
    return d->last;
}

void FtpUpload::start(const FtpJob &job)
{
    if (d->handoff) {
        const std::shared_ptr<PageHandoff> handoff = std::exchange(d->handoff, nullptr);
        if (SameTarget(d->prepared, job) && d->worker.Busy() && handoff->Hand(job.localFile))
            return; // goes on in the session opened ahead
        handoff->Release();
    }
    Begin(job, nullptr);
}

void FtpUpload::prepare(const FtpJob &job)
{
    release();
    // An upload in a child process has its session only for the child's run.
    if (!UploadChildProgram().isEmpty())
        return;
    d->handoff = std::make_shared<PageHandoff>();
    d->prepared = job;
    Begin(job, d->handoff);
}

void FtpUpload::release()
{
    if (const std::shared_ptr<PageHandoff> handoff = std::exchange(d->handoff, nullptr))
        handoff->Release();
}

void FtpUpload::Begin(const FtpJob &job, const std::shared_ptr<PageHandoff> &handoff)
{
    // The worker owns the transfer: libcurl's FTP code waits for replies in
    // blocking calls, which must never hold up the window.
    FtpJob watched = job;
    watched.known = d->Known(job);
    if (handoff)
        watched.localFile.clear();
    watched.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
    };
    if (const QString program = UploadChildProgram(); !program.isEmpty() && !handoff) {
        d->child.Start(program, watched, [this, watched](const UploadResult &done, bool cancelled) {
            d->last = done.outcome;
            d->Remember(watched, done.outcome.learned);
            if (!cancelled)
                emit finished(done.result, done.status);
        });
        return;
    }
    d->worker.Start([this, watched, handoff](TransferControl &control) -> TransferWorker::Delivery {
        QString status;
        FtpOutcome outcome;
        std::function<std::optional<QString>()> page;
        if (handoff)
            page = [&handoff, &control] { return handoff->Wait(control); };
        UploadRun run(watched, control, status, outcome);
        const int16_t result = run.Run(page);
        // A session released without a page reports nothing. The result goes
        // before the session's QUIT.
        const bool report = !handoff || handoff->Taken();
        TransferWorker::Delivery delivery = [this, watched, result, status, outcome,
                                             report](bool cancelled) {
            d->last = outcome;
            if (report)
                d->Remember(watched, outcome.learned);
            if (!cancelled && report)
                emit finished(result, status);
        };
        if (!control.deliver)
            return delivery;
        control.deliver(std::move(delivery));
        return {};
    });
}

void FtpUpload::cancel()
{
    // The first request lets the worker delete its temporary copy; a second
    // one stops that too. A session opened ahead stops waiting for its page.
    d->worker.Cancel();
    d->child.Cancel();
    if (const std::shared_ptr<PageHandoff> handoff = std::exchange(d->handoff, nullptr))
        handoff->Wake();
}

void FtpUpload::wait(std::chrono::milliseconds limit)
{
    d->worker.Wait(limit);
    d->child.Wait(limit);
}

int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText)
{
    return FtpUploadSingleFile(serverName, userName, password, activeMode, binary, localFile,
                               remoteDirectory, remoteFileName, statusText, FtpTimeLimits{});
}

int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText,
                            const FtpTimeLimits &limits)
{
    FtpJob job;
    job.serverName = serverName;
    job.userName = userName;
    job.password = password;
    job.activeMode = activeMode != 0;
    job.binary = binary != 0;
    job.localFile = localFile;
    job.remoteDirectory = remoteDirectory;
    job.remoteFileName = remoteFileName;
    job.limits = limits;
    return FtpUploadSingleFile(job, statusText);
}

int16_t FtpUploadSingleFile(const FtpJob &job, QString &statusText, FtpOutcome *outcome)
{
    TransferControl control;
    FtpOutcome out;
    const int16_t result = UploadRun(job, control, statusText, out).Run();
    if (outcome)
        *outcome = out;
    return result;
}
