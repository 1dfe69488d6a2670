// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestAccount.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A real pure-ftpd on 127.0.0.1 with a free port, for as long as the object
// lives: in the foreground, no syslog, one virtual user (a PureDB in a
// temporary folder) chrooted into home(), passive ports from a free range.
//
// Needs root: the server starts as root and runs each session as the system
// account homeflag-test (see TestAccount), which owns the home, every file
// uploaded and every file put there; a file of mode 0444 is really refused
// (553). Where it cannot run, unavailable() says why and tests skip.
class PureFtpd
{
public:
    struct Options
    {
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("secret");
        // pure-ftpd's -U files:folders; 177:077 makes new files 0600, as many hosts do.
        QString umask = QStringLiteral("177:077");
        // pure-ftpd's -Y: 0 no TLS, 1 TLS offered, 2 a client must AUTH TLS
        // before it logs in (else 421), 3 and protect its data connections too.
        int tls = 0;
        QString certFile = {}; // PEM, with tls; see TestCertificates
        QString keyFile = {};
    };

    PureFtpd();
    explicit PureFtpd(const Options &options);
    ~PureFtpd();
    PureFtpd(const PureFtpd &) = delete;
    PureFtpd &operator=(const PureFtpd &) = delete;

    // Empty when the server can run here, else why not (not root, not installed).
    static QString unavailable();

    // Empty on success, else why the server did not come up.
    QString start();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as typed into the server-name box.
    QString serverName() const;
    QString user() const { return m_options.user; }
    QString password() const { return m_options.password; }
    const Options &options() const { return m_options; }

    // The chroot of the user: "/" on the server.
    QString home() const { return m_home.path(); }
    QStringList files() const { return m_home.files(); }
    QByteArray fileContent(const QByteArray &relativePath) const;
    // Owned by the server's account, like an uploaded file.
    bool putFile(const QString &relativePath, const QByteArray &content, int mode = 0600) const;
    // The permission bits (e.g. 0600), -1 when there is no such file.
    int fileMode(const QString &relativePath) const;

private:
    QString writeUsers(const TestAccount &account);

    Options m_options;
    AccountHome m_home;
    QTemporaryDir m_state; // the user database and the pid file
    QProcess m_process;
    quint16 m_port = 0;
};
