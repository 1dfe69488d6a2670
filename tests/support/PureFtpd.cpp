// SPDX-License-Identifier: GPL-3.0-or-later
#include "PureFtpd.h"

#include "FreePorts.h"
#include "StopProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

const char kServer[] = "/usr/sbin/pure-ftpd";
const char kPasswords[] = "/usr/bin/pure-pw";

// Whether pure-ftpd greets on the port (and not some other program that took it).
bool Greets(quint16 port)
{
    // Gives up after one second if no connection is made.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(1000))
        return false;
    QByteArray greeting;
    QDeadlineTimer deadline(2000);
    // Reads for at most two seconds, until a line beginning "220 " has arrived: either the first
    // line, or after "\r\n" the last line of a multi-line greeting.
    while (!greeting.contains("\r\n220 ") && !greeting.startsWith("220 ") &&
           socket.waitForReadyRead(int(deadline.remainingTime())))
        greeting += socket.readAll();
    // Only a greeting naming Pure-FTPd counts, so another program answering on the port is not
    // taken for this server.
    return greeting.contains("Pure-FTPd");
}

} // namespace

PureFtpd::PureFtpd() : PureFtpd(Options{}) {}

PureFtpd::PureFtpd(const Options &options) : m_options(options) {}

PureFtpd::~PureFtpd()
{
    StopProcess(m_process);
}

QString PureFtpd::unavailable()
{
    // Both the server and pure-pw, which builds its user database, must be executable.
    if (!QFileInfo(QLatin1String(kServer)).isExecutable() ||
        !QFileInfo(QLatin1String(kPasswords)).isExecutable())
        return QStringLiteral("pure-ftpd is not installed");
    // Checks the effective user id, the one the process acts with.
    if (::geteuid() != 0)
        return QStringLiteral("pure-ftpd needs root to run its sessions as another account");
    return {};
}

QString PureFtpd::writeUsers(const TestAccount &account)
{
    // A crypt(3) SHA-512 hash: pure-pw's own argon2 costs seconds at every login.
    QProcess hasher;
    hasher.start(QStringLiteral("openssl"),
                 {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
    // The password and a newline go to openssl on standard input. Closing the channel ends its
    // input so it can finish.
    hasher.write(m_options.password.toUtf8() + '\n');
    hasher.closeWriteChannel();
    // Fails when openssl does not finish within 10 s or ends with a nonzero code.
    if (!hasher.waitForFinished(10000) || hasher.exitCode() != 0)
        return QStringLiteral("openssl passwd failed: ") + hasher.errorString();
    // trimmed() drops the newline openssl prints after the hash.
    const QByteArray hash = hasher.readAllStandardOutput().trimmed();

    // "/./" ends the part of the home that becomes the session's root.
    const QByteArray line = m_options.user.toUtf8() + ':' + hash + ':' +
                            QByteArray::number(account.uid) + ':' +
                            QByteArray::number(account.gid) +
                            "::" + QFile::encodeName(m_home.path()) + "/./::::::::::::\n";
    QFile users(m_state.filePath(QStringLiteral("pureftpd.passwd")));
    if (!users.open(QIODevice::WriteOnly) || users.write(line) < 0)
        return QStringLiteral("cannot write ") + users.fileName();
    // Closed so that every byte is on disk before pure-pw reads the file.
    users.close();

    QProcess mkdb;
    // Merged channels put pure-pw's error output into the failure message too.
    mkdb.setProcessChannelMode(QProcess::MergedChannels);
    // Builds the binary database that the -l puredb: argument below reads.
    mkdb.start(QLatin1String(kPasswords),
               {QStringLiteral("mkdb"), m_state.filePath(QStringLiteral("pureftpd.pdb")),
                QStringLiteral("-f"), users.fileName()});
    if (!mkdb.waitForFinished(10000) || mkdb.exitCode() != 0)
        return QStringLiteral("pure-pw mkdb failed: ") + QString::fromLocal8Bit(mkdb.readAll());
    return {};
}

QString PureFtpd::start()
{
    // Each step returns its reason at the first failure: not available, no folder, no account, no
    // home, no user database.
    if (QString why = unavailable(); !why.isEmpty())
        return why;
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    TestAccount account;
    if (QString why = TestAccount::get(account); !why.isEmpty())
        return why;
    if (QString why = m_home.create(account); !why.isEmpty())
        return why;
    if (QString why = writeUsers(account); !why.isEmpty())
        return why;

    // Stays "no free ports" when every attempt fails to find a port.
    QString lastError = QStringLiteral("no free ports");
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreePort();
        // Twenty passive ports starting at passive. Example: 24000 gives "-p 24000:24019".
        const quint16 passive = FreePortRange(20);
        // Tries again with other ports, up to five attempts in all.
        if (!port || !passive)
            continue;
        QStringList args{QStringLiteral("-f"),
                         QStringLiteral("none"), // first, so nothing reaches syslog
                         QStringLiteral("-S"),
                         QStringLiteral("127.0.0.1,%1").arg(port),
                         QStringLiteral("-l"),
                         QStringLiteral("puredb:") +
                             m_state.filePath(QStringLiteral("pureftpd.pdb")),
                         QStringLiteral("-E"), // no anonymous logins
                         QStringLiteral("-H"), // no name look-ups
                         QStringLiteral("-g"),
                         m_state.filePath(QStringLiteral("pure-ftpd.pid")),
                         QStringLiteral("-U"),
                         m_options.umask,
                         QStringLiteral("-p"),
                         QStringLiteral("%1:%2").arg(passive).arg(passive + 19)};
        // Any level above 0 adds -Y with that level and -2 with "cert,key".
        if (m_options.tls > 0)
            args << QStringLiteral("-Y") << QString::number(m_options.tls) << QStringLiteral("-2")
                 << m_options.certFile + QLatin1Char(',') + m_options.keyFile;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QLatin1String(kServer), args);
        // A server that cannot be started at all ends the attempts at once.
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("pure-ftpd did not start: ") + m_process.errorString();

        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            // Running is checked again after the greeting: if the process ended meanwhile, the
            // greeting came from something else on the port.
            if (Greets(port) && m_process.state() == QProcess::Running) {
                m_port = port;
                return {};
            }
            QThread::msleep(20);
        }
        // The output is read only after StopProcess, so that it is complete.
        StopProcess(m_process);
        const QString output = QString::fromLocal8Bit(m_process.readAll()).trimmed();
        // It ends with 0 when its port was taken, with 252 and no word on a bad certificate.
        lastError = QStringLiteral("pure-ftpd ended (%1): %2")
                        .arg(m_process.exitCode())
                        .arg(output.isEmpty() ? QStringLiteral("no reason given") : output);
        // Only a port that was already taken leads to another attempt on fresh ports. Any other
        // failure ends the loop and returns its message.
        if (!output.contains(QLatin1String("Address already in use")))
            break;
    }
    return lastError;
}

QString PureFtpd::serverName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QByteArray PureFtpd::fileContent(const QByteArray &relativePath) const
{
    // AccountHome reads the file below the chroot, the same way for all three accessors below.
    return m_home.fileContent(relativePath);
}

bool PureFtpd::putFile(const QString &relativePath, const QByteArray &content, int mode) const
{
    return m_home.putFile(relativePath, content, mode);
}

int PureFtpd::fileMode(const QString &relativePath) const
{
    return m_home.fileMode(relativePath);
}
