// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptProcess.h"

#include <QStringList>
#include <QTemporaryDir>

// A real pyftpdlib server on 127.0.0.1 with a free port and a temporary home,
// for as long as the object lives. With TLS (python3-openssl) a client must
// protect the control and the data connection: Explicit refuses USER and PASS
// before AUTH TLS and PASV/EPSV before PROT P with 550; Implicit speaks TLS
// from the first byte (ftps://, greeting after the handshake). The server runs
// as the test's user: as root it writes over files of mode 0444 (PureFtpd
// does not).
class FtpServer
{
public:
    enum class Tls
    {
        Off,
        Explicit,
        Implicit
    };

    struct Options
    {
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("secret");
        QString perm = QStringLiteral("elradfmw");
        qint64 dropAfter = 0;  // close the data connection after this many bytes
        qint64 stallAfter = 0; // stop reading the data connection after this many bytes
        // The faults above and the two below only for uploads to names that
        // match this pattern ("ip.html", "KQ*.tmp").
        QString faultyName = {};
        bool closeAfterStore = false; // close the control connection right after the 226
        bool exitAfterStore = false;  // end the whole server right after the 226
        qint64 readLimit = 0;         // read uploads at most this many bytes per second
        QString refuse = {};          // commands answered with 550 ("RNTO", "RNTO,DELE")
        bool noRenameOver = false;    // RNTO to a name that exists refused, as on Windows
        Tls tls = Tls::Off;
        // With TLS: the data connection's handshake fails (a client certificate
        // is asked for) and the server answers 522.
        bool refuseDataTls = false;
        QString certFile = {}; // PEM, with TLS; see TestCertificates
        QString keyFile = {};
    };

    FtpServer();
    explicit FtpServer(const Options &options);
    ~FtpServer();

    // Empty on success, else why the server did not come up.
    QString start();
    // Ends the server at once; start() brings it back on a new port with the
    // same home.
    void stop();
    // Stops the server's process and lets it go on again (SIGSTOP, SIGCONT):
    // the system still accepts connections, but nothing answers meanwhile.
    void suspend();
    void resume();
    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>", as typed into the server-name box.
    QString serverName() const;
    QString home() const { return m_home.path(); }
    const Options &options() const { return m_options; }

    // Paths as the bytes the server sees, so names in any encoding can be read.
    QByteArray fileContent(const QByteArray &relativePath) const;
    void putFile(const QString &relativePath, const QByteArray &content) const;
    // Every command the server received so far, one per entry ("PASS ***").
    QStringList commands() const;
    // Every file below the home, relative paths, sorted.
    QStringList files() const;

private:
    Options m_options;
    QTemporaryDir m_home;
    QTemporaryDir m_state; // the command log, outside the FTP home
    ScriptProcess m_process;
    quint16 m_port = 0;
};
