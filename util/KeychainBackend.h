// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The desktop's secret store through QtKeychain, in a module of its own
// (homeflag-keychain.so beside the program, shipped with the window): the
// program without a window maps no keyring library, and a server's package
// pulls in no keyring daemon.
enum class KeychainResult
{
    Done,
    NotFound,
    Failed, // *error tells why
    TimedOut
};

struct KeychainBackend
{
    // Each waits at most timeLimitMs, in a local event loop.
    KeychainResult (*read)(const QString &key, QString *secret, QString *error, int timeLimitMs);
    // An empty secret removes the entry.
    KeychainResult (*write)(const QString &key, const QString &secret, QString *error,
                            int timeLimitMs);
};

// The module's one entry point, a plain C function.
#define HOMEFLAG_KEYCHAIN_ENTRY "homeflag_keychain_backend"
extern "C" const KeychainBackend *homeflag_keychain_backend();
