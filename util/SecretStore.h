// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The desktop's secret store (Secret Service or KWallet, through QtKeychain;
// on Windows the Credential Manager), entries under the service name
// "Homeflag". On Linux it is used only when a session bus is set and a
// secret-store service already runs on it: nothing is ever started, and every
// call gives up after kTimeLimitMs, because a locked keyring may otherwise
// wait forever on a prompt nobody sees. After a call that ran out of time, or
// a failed read, the store is left alone for the rest of the run. Main thread
// only: the calls run a local event loop.
class SecretStore
{
public:
    static constexpr int kTimeLimitMs = 3000;

    // Whether a secret store can be used; learned once per run.
    static bool Available();
    // The stored secret, empty when there is no entry; nullopt when the store
    // cannot be used or did not answer.
    static std::optional<QString> Read(const QString &key);
    // Stores the secret; an empty one removes the entry. False when nothing
    // was stored: the caller keeps the secret elsewhere then.
    static bool Write(const QString &key, const QString &secret);
    // Forgets what Available learned, so tests can change the environment.
    static void ResetAvailability();
};
