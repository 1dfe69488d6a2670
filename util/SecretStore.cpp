// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

const QString kService = QStringLiteral("Homeflag");

std::optional<bool> &KnownAvailability()
{
    static std::optional<bool> available;
    return available;
}

bool ServiceRunning()
{
    // Without the variable Qt might try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return false;
    // Only asks the bus who is there; activation could start a daemon that
    // then prompts for the keyring password.
    const int previousTimeout = busInterface->timeout();
    busInterface->setTimeout(SecretStore::kTimeLimitMs);
    bool running = false;
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
        const QDBusReply<bool> reply = busInterface->isServiceRegistered(QLatin1String(name));
        if (reply.isValid() && reply.value()) {
            running = true;
            break;
        }
    }
    busInterface->setTimeout(previousTimeout);
    return running;
}

// Runs the job within the time limit. A job that did not finish is let go:
// the keyring backend still holds a pointer to it, so it deletes itself when
// it finishes some day, and the store stays unused for this run because
// QtKeychain runs its jobs one after the other.
template <class Job> bool RunJob(std::unique_ptr<Job> &job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(SecretStore::kTimeLimitMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(false);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (finished)
        return true;
    qWarning("Homeflag: the secret store did not answer in time; passwords stay in the "
             "settings file for this run");
    job->setAutoDelete(true);
    job.release();
    KnownAvailability() = false;
    return false;
}

} // namespace

bool SecretStore::Available()
{
    if (!KnownAvailability())
        KnownAvailability() = ServiceRunning();
    return *KnownAvailability();
}

std::optional<QString> SecretStore::Read(const QString &key)
{
    if (!Available())
        return std::nullopt;
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
    job->setKey(key);
    if (!RunJob(job))
        return std::nullopt;
    switch (job->error()) {
    case QKeychain::NoError:
        return job->textData();
    case QKeychain::EntryNotFound:
        return QString();
    default:
        // An unread password must not be removed by the next save as empty.
        qWarning("Homeflag: secret store read failed (%s); passwords stay in the settings "
                 "file for this run",
                 qPrintable(job->errorString()));
        KnownAvailability() = false;
        return std::nullopt;
    }
}

bool SecretStore::Write(const QString &key, const QString &secret)
{
    if (!Available())
        return false;
    std::unique_ptr<QKeychain::Job> job;
    if (secret.isEmpty()) {
        job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
    } else {
        auto write = std::make_unique<QKeychain::WritePasswordJob>(kService);
        write->setTextData(secret);
        job = std::move(write);
    }
    job->setKey(key);
    if (!RunJob(job))
        return false;
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || (secret.isEmpty() && error == QKeychain::EntryNotFound))
        return true;
    qWarning("Homeflag: secret store write failed (%s)", qPrintable(job->errorString()));
    return false;
}

void SecretStore::ResetAvailability()
{
    KnownAvailability().reset();
}
