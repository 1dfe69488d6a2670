// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretStore.h"

#include "Files.h"
#include "KeychainBackend.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>

#include <dlfcn.h>

namespace {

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

// The keychain module: linked into the program (tests), else loaded from
// beside it; null where the window's package is not installed. Never
// unloaded: a job let go may still finish in it.
const KeychainBackend *Backend()
{
    static const KeychainBackend *const backend = [] {
        if (auto entry = reinterpret_cast<decltype(&homeflag_keychain_backend)>(
                ::dlsym(RTLD_DEFAULT, HOMEFLAG_KEYCHAIN_ENTRY)))
            return entry();
        const QByteArray module =
            QFile::encodeName(AppFolder() + QStringLiteral("homeflag-keychain.so"));
        void *handle = ::dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = handle ? reinterpret_cast<decltype(&homeflag_keychain_backend)>(
                                        ::dlsym(handle, HOMEFLAG_KEYCHAIN_ENTRY))
                                  : nullptr;
        return entry ? entry() : nullptr;
    }();
    return backend;
}

void GiveUp(KeychainResult result, const char *what, const QString &error)
{
    if (result == KeychainResult::TimedOut)
        qWarning("Homeflag: the secret store did not answer in time; passwords stay in the "
                 "settings file for this run");
    else
        qWarning("Homeflag: secret store %s failed (%s)%s", what, qPrintable(error),
                 qstrcmp(what, "read") == 0 ? "; passwords stay in the settings file for this run"
                                            : "");
}

} // namespace

bool SecretStore::Available()
{
    if (!KnownAvailability())
        KnownAvailability() = ServiceRunning() && Backend();
    return *KnownAvailability();
}

std::optional<QString> SecretStore::Read(const QString &key)
{
    if (!Available())
        return std::nullopt;
    QString secret;
    QString error;
    const KeychainResult result = Backend()->read(key, &secret, &error, kTimeLimitMs);
    if (result == KeychainResult::Done)
        return secret;
    if (result == KeychainResult::NotFound)
        return QString();
    // An unread password must not be removed by the next save as empty.
    GiveUp(result, "read", error);
    KnownAvailability() = false;
    return std::nullopt;
}

bool SecretStore::Write(const QString &key, const QString &secret)
{
    if (!Available())
        return false;
    QString error;
    const KeychainResult result = Backend()->write(key, secret, &error, kTimeLimitMs);
    if (result == KeychainResult::Done || (secret.isEmpty() && result == KeychainResult::NotFound))
        return true;
    GiveUp(result, "write", error);
    if (result == KeychainResult::TimedOut)
        KnownAvailability() = false;
    return false;
}

void SecretStore::ResetAvailability()
{
    KnownAvailability().reset();
}
