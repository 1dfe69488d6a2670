// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeychainBackend.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

const QString kService = QStringLiteral("Homeflag");

// Runs the job within the time limit. A job that did not finish is let go:
// the keyring backend still holds a pointer to it, so it deletes itself when
// it finishes some day; the caller leaves the store alone for the rest of the
// run, as QtKeychain runs its jobs one after the other.
template <class Job> bool RunJob(std::unique_ptr<Job> &job, int timeLimitMs)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeLimitMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(false);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished)
        return true;
    job->setAutoDelete(true);
    job.release();
    return false;
}

KeychainResult Outcome(const QKeychain::Job &job, QString *error)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return KeychainResult::Done;
    case QKeychain::EntryNotFound:
        return KeychainResult::NotFound;
    default:
        *error = job.errorString();
        return KeychainResult::Failed;
    }
}

KeychainResult Read(const QString &key, QString *secret, QString *error, int timeLimitMs)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    job->setKey(key);
    if (!RunJob(job, timeLimitMs))
        return KeychainResult::TimedOut;
    const KeychainResult result = Outcome(*job, error);
    if (result == KeychainResult::Done)
        *secret = job->textData();
    return result;
}

KeychainResult Write(const QString &key, const QString &secret, QString *error, int timeLimitMs)
{
    std::unique_ptr<QKeychain::Job> job;
    if (secret.isEmpty()) {
        job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    } else {
        auto write = std::make_unique<QKeychain::WritePasswordJob>(kService);
        write->setTextData(secret);
        job = std::move(write);
    }
    job->setKey(key);
    if (!RunJob(job, timeLimitMs))
        return KeychainResult::TimedOut;
    return Outcome(*job, error);
}

const KeychainBackend kBackend{&Read, &Write};

} // namespace

extern "C" Q_DECL_EXPORT const KeychainBackend *homeflag_keychain_backend()
{
    return &kBackend;
}
