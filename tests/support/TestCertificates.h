// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Certificates for TLS tests, made by one python3 process (python3-cryptography)
// in a temporary folder that lives as long as the object. Every key is EC P-256,
// unencrypted PKCS#8 PEM; every certificate PEM.
class TestCertificates
{
public:
    enum Kind
    {
        Signed,          // signed by the authority, for 127.0.0.1 (IP) and localhost
        SelfSigned,      // its own authority, for 127.0.0.1
        OtherSelfSigned, // like SelfSigned, another key: "the certificate changed"
        WrongName,       // signed by the authority, for other.example only
        Hostile,         // self-signed, a subject with markup, escape sequences and a fake
                         // fingerprint line
    };

    // Empty on success, else why the certificates could not be made.
    QString create();

    // The test authority's certificate alone, for SSL_CERT_FILE or curl --cacert.
    QString caFile() const;
    QString certFile(Kind kind) const;
    QString keyFile(Kind kind) const;

    // SHA-256 of the certificate's DER as upper-case hex bytes joined by ':'
    // ("AB:01:..."), as `openssl x509 -fingerprint -sha256` shows it; empty
    // when the file holds no PEM certificate.
    static QString fingerprint(const QString &certFile);
    // The subject in OpenSSL's one-line form, "O = Homeflag Test, CN = 127.0.0.1",
    // the form libcurl reports as "Subject:" in CURLINFO_CERTINFO; empty on failure.
    static QString subject(const QString &certFile);

private:
    QString path(Kind kind, const char *suffix) const;

    QTemporaryDir m_dir;
};

// SSL_CERT_FILE names the test authority for as long as the object lives, as
// the system's authorities would for curl; then it is back as it was.
class AuthorityInEnvironment
{
public:
    explicit AuthorityInEnvironment(const TestCertificates &certs);
    ~AuthorityInEnvironment();
    AuthorityInEnvironment(const AuthorityInEnvironment &) = delete;
    AuthorityInEnvironment &operator=(const AuthorityInEnvironment &) = delete;

private:
    QByteArray m_before;
};
