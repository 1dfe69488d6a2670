// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerName.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// A server's TLS certificate as a person checks it, and why it did not pass.
struct ServerCertificate
{
    QString error;       // why it could not be fetched; empty when it was
    QString subject;     // "CN=…, O=…"
    QString fingerprint; // SHA-256 of the certificate, "AB:CD:…"
    QString pin;         // SHA-256 of its public key, "sha256//…", as libcurl pins it
    QString problem;     // why it is not trusted, in German; empty when it is
};

// The certificate authorities to trust instead of the system's: the file
// named by SSL_CERT_FILE or CURL_CA_BUNDLE, as the curl tool takes them;
// empty when neither is set.
QString CaFileFromEnvironment();

// Fetches the certificate the server shows (after AUTH TLS for explicit TLS)
// and checks it as the upload does. Sends nothing else, no user, no password.
ServerCertificate ProbeCertificate(const ServerAddress &address, std::chrono::milliseconds limit);

// An SSH host key blob (as in known_hosts, decoded): its type and its
// fingerprint as ssh prints it ("SHA256:" and unpadded base64).
QString SshKeyType(const QByteArray &blob);
QString SshFingerprint(const QByteArray &blob);
// The known_hosts line for the key: "[host]:port" where the port is not 22.
QByteArray KnownHostsLine(const ServerAddress &address, const QByteArray &blob);
