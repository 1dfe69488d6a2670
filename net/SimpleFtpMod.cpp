// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "CurlTransfer.h"
#include "UploadChild.h"
#include "UploadRun.h"

struct FtpUpload::Impl
{
    explicit Impl(QObject *owner) : worker(owner), child(owner) {}

    TransferWorker worker;
    UploadChild child; // where the uploads run in a child process
    FtpOutcome last;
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
    // The worker owns the transfer: libcurl's FTP code waits for replies in
    // blocking calls, which must never hold up the window.
    FtpJob watched = job;
    watched.progress = [this](int percent) {
        QMetaObject::invokeMethod(
            this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
    };
    if (const QString program = UploadChildProgram(); !program.isEmpty()) {
        d->child.Start(program, watched, [this](const UploadResult &done, bool cancelled) {
            d->last = done.outcome;
            if (!cancelled)
                emit finished(done.result, done.status);
        });
        return;
    }
    d->worker.Start([this, watched](TransferControl &control) -> TransferWorker::Delivery {
        QString status;
        FtpOutcome outcome;
        const int16_t result = UploadRun(watched, control, status, outcome).Run();
        return [this, result, status, outcome](bool cancelled) {
            d->last = outcome;
            if (!cancelled)
                emit finished(result, status);
        };
    });
}

void FtpUpload::cancel()
{
    // The first request lets the worker delete its temporary copy; a second
    // one stops that too.
    d->worker.Cancel();
    d->child.Cancel();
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
