// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// An SSH host key looked up in the text of an OpenSSH known_hosts file, read
// as ssh reads it: a line that cannot be used is skipped and the others
// still count. Host patterns with "*", "?" and "!", comma lists, "[host]:port"
// and hashed names ("|1|salt|hash"); "@revoked" keys are refused,
// "@cert-authority" lines do not name plain host keys; CR LF line ends.
struct KnownHostKey
{
    enum Status
    {
        Unknown, // no usable line names the host
        Known,   // a line names the host with this very key
        Changed, // the host is known with other keys only, of this type or another
        Revoked, // an @revoked line names the host with this key
    };
    Status status = Unknown;
    // For Changed: the key known so far, one of the offered key's type where
    // there is one.
    QByteArray known;
};

// host as in the server name (an IPv6 address without brackets); offered is
// the key blob the server showed.
KnownHostKey CheckKnownHost(const QByteArray &knownHosts, const QString &host, int port,
                            const QByteArray &offered);

// Of the keys known for the host, the one whose type ssh asks the server for
// first, among the types libssh2 can ask for; empty when there is none.
QByteArray PreferredKnownKey(const QByteArray &knownHosts, const QString &host, int port);
