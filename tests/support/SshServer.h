// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestAccount.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A real OpenSSH sshd on 127.0.0.1 with a free port, for as long as the object
// lives, that serves SFTP only (internal-sftp, every session starts in home(),
// so "sftp://127.0.0.1:<port>/~/name" names home()/name). Its own ed25519 host
// key, made in a temporary folder; password and public-key login.
//
// Needs root and openssh-server: sshd checks passwords against real accounts
// only, so the one user is the system account homeflag-test, or its twin
// homeflag-test-u8 with a non-ASCII password (see TestAccount:
// made with useradd on first use, no shell, a random password set with
// chpasswd). It owns home(), every file it uploads and every file put there.
// sshd also needs its privilege separation folder /run/sshd, which the fixture
// makes when missing. Where it cannot run, unavailable() says why and tests skip.
class SshServer
{
public:
    struct Options
    {
        QString umask = QStringLiteral("022"); // of the SFTP sessions
        // SFTP requests the server refuses, as internal-sftp -P takes them
        // ("rename,posix-rename": a server that renames nothing).
        QString deniedRequests = {};
        // NonAscii: the account homeflag-test-u8, whose password has umlauts.
        TestAccount::Password password = TestAccount::Password::Ascii;
    };

    SshServer();
    explicit SshServer(const Options &options);
    ~SshServer();
    SshServer(const SshServer &) = delete;
    SshServer &operator=(const SshServer &) = delete;

    // Empty when the server can run here, else why not (not root, not installed).
    static QString unavailable();

    // Empty on success, else why the server did not come up.
    QString start();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as typed into the server-name box.
    QString serverName() const;
    QString user() const { return m_account.name; }
    QString password() const { return m_account.password; }
    // An unencrypted ed25519 private key (OpenSSH format) the server accepts
    // for user(); its public half is clientKeyFile() + ".pub".
    QString clientKeyFile() const;

    // "ssh-ed25519"
    QString hostKeyType() const { return QStringLiteral("ssh-ed25519"); }
    // "SHA256:<base64 without padding>", as `ssh-keygen -lf` prints it.
    QString hostKeyFingerprint() const;
    // "[127.0.0.1]:<port> ssh-ed25519 AAAA...", the line ssh writes to
    // known_hosts for the server when it does not hash names.
    QString knownHostsLine() const;
    // The same line with the name hashed by ssh-keygen -H ("|1|salt|hash").
    QString hashedKnownHostsLine() const;
    // Makes a new host key and restarts the server on the same port: "the key
    // changed". Empty on success, else why not.
    QString newHostKey();

    QString home() const { return m_home.path(); }
    QStringList files() const { return m_home.files(); }
    QByteArray fileContent(const QByteArray &relativePath) const;
    // Owned by user(), like an uploaded file.
    bool putFile(const QString &relativePath, const QByteArray &content, int mode = 0644) const;
    // The permission bits (e.g. 0644), -1 when there is no such file.
    int fileMode(const QString &relativePath) const;
    // What sshd logged since it last started (LogLevel DEBUG1): logins, refusals, errors.
    QString log() const;
    // How many times a client asked to log in since sshd last started, with
    // any method ("none" included): 0 when no client got that far.
    int authAttempts() const;

private:
    QString makeKey(const QString &name) const;
    QString run(quint16 port);
    QString stateFile(const char *name) const;

    Options m_options;
    TestAccount m_account;
    AccountHome m_home;
    QTemporaryDir m_state; // keys, the configuration and the log
    QProcess m_process;
    quint16 m_port = 0;
};
