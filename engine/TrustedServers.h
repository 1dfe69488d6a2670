// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the user decided to trust, and what the servers still hold of failed
// uploads; kept in the settings beside the rest.

// A certificate accepted for a server although it does not verify.
struct PinnedCertificate
{
    QString fingerprint; // "AB:CD:…"
    QString pin;         // "sha256//…"
};

// The stored pins ("TrustedCertificates"): one line per server,
// "host:port fingerprint pin". These work on the stored text.
std::optional<PinnedCertificate> PinFor(const QString &stored, const QString &server);
QString WithPin(const QString &stored, const QString &server, const PinnedCertificate &pin);

// The temporary files left on servers ("LeftoverFiles"): one line per file,
// the server-name box's text, a TAB, the file's path on that server.
QStringList LeftoversFor(const QString &stored, const QString &serverName);
QString WithLeftovers(const QString &stored, const QString &serverName, const QStringList &paths);

// The same on the settings. KeepLeftovers may run on an upload's thread:
// each call reads and writes through a settings object of its own.
std::optional<PinnedCertificate> TrustedCertificate(const QString &server);
void TrustCertificate(const QString &server, const PinnedCertificate &pin);
QStringList Leftovers(const QString &serverName);
void KeepLeftovers(const QString &serverName, const QStringList &paths);

// The OpenSSH known_hosts file of SFTP host keys, beside the settings file;
// made empty and readable by its owner only where it is missing.
QString KnownHostsFile();
