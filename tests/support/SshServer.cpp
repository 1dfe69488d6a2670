// SPDX-License-Identifier: GPL-3.0-or-later
#include "SshServer.h"

#include "FreePorts.h"
#include "StopProcess.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fixed paths, so a different sshd or ssh-keygen on PATH is never used.
const char kServer[] = "/usr/sbin/sshd";
const char kKeygen[] = "/usr/bin/ssh-keygen";

// A missing or unreadable file gives an empty array, which callers treat like a file with nothing
// in it yet.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SshServer::SshServer() : SshServer(Options{}) {}

SshServer::SshServer(const Options &options) : m_options(options) {}

SshServer::~SshServer()
{
    // The process is handed to StopProcess in the body, before any member is destroyed, while the
    // temporary folder still holds its files.
    StopProcess(m_process);
}

QString SshServer::unavailable()
{
    if (!QFileInfo(QLatin1String(kServer)).isExecutable() ||
        !QFileInfo(QLatin1String(kKeygen)).isExecutable())
        return QStringLiteral("openssh-server is not installed");
    // The effective user id is what counts.
    if (::geteuid() != 0)
        return QStringLiteral("sshd needs root to log in an account by its password");
    return {};
}

QString SshServer::stateFile(const char *name) const
{
    return m_state.filePath(QLatin1String(name));
}

QString SshServer::makeKey(const QString &path) const
{
    // ssh-keygen asks before overwriting an existing key file and nobody answers here, so both
    // halves go first.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".pub"));
    QProcess keygen;
    keygen.setProcessChannelMode(QProcess::MergedChannels);
    // -N with an empty argument makes a key without a passphrase; -f writes the private key to
    // path and the public key to path + ".pub".
    keygen.start(QLatin1String(kKeygen),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), QString(), QStringLiteral("-C"),
                  QStringLiteral("homeflag-test"), QStringLiteral("-f"), path});
    // A timeout or a non-zero exit returns the merged output of ssh-keygen.
    if (!keygen.waitForFinished(10000) || keygen.exitCode() != 0)
        return QStringLiteral("ssh-keygen failed: ") + QString::fromLocal8Bit(keygen.readAll());
    return {};
}

QString SshServer::start()
{
    if (QString why = unavailable(); !why.isEmpty())
        return why;
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    // Fills m_account with the name and password of the account chosen by the password option.
    if (QString why = TestAccount::get(m_account, m_options.password); !why.isEmpty())
        return why;
    if (QString why = m_home.create(m_account); !why.isEmpty())
        return why;
    // Made by the system's sshd service at boot, which does not run here.
    if (!QFileInfo::exists(QStringLiteral("/run/sshd")) && ::mkdir("/run/sshd", 0755) != 0)
        return QStringLiteral("cannot make /run/sshd");
    if (QString why = makeKey(stateFile("host_ed25519")); !why.isEmpty())
        return why;
    if (QString why = makeKey(clientKeyFile()); !why.isEmpty())
        return why;
    // sshd reads it as the user, so it lies where the account may pass.
    const QString authorized = m_home.besidePath(QStringLiteral("authorized_keys"));
    // QFile::copy does not overwrite, so the copy fails when authorized_keys already exists; 0644
    // lets sshd read it as the user.
    if (!QFile::copy(clientKeyFile() + QStringLiteral(".pub"), authorized) ||
        ::chmod(QFile::encodeName(authorized).constData(), 0644) != 0)
        return QStringLiteral("cannot authorise the client key");

    // Stays the result when all five FreePort() calls give 0.
    QString lastError = QStringLiteral("no free port");
    // Retries only when sshd reports the port taken, as when another program binds it between
    // FreePort() and sshd; any other failure ends the loop.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreePort();
        if (!port)
            continue;
        lastError = run(port);
        if (lastError.isEmpty())
            return {};
        if (!lastError.contains(QLatin1String("Address already in use")))
            break;
    }
    return lastError;
}

QString SshServer::run(quint16 port)
{
    // sshd splits the forced command at blanks and takes quotes literally.
    if (m_home.path().contains(QLatin1Char(' ')))
        return QStringLiteral("the home %1 has a blank in its path").arg(m_home.path());
    // The whole configuration: nothing of the system's /etc/ssh/sshd_config applies.
    const QByteArray config =
        "Port " + QByteArray::number(port) +
        "\n"
        "ListenAddress 127.0.0.1\n"
        "HostKey " +
        QFile::encodeName(stateFile("host_ed25519")) +
        "\n"
        "PidFile none\n"
        "AuthorizedKeysFile " +
        QFile::encodeName(m_home.besidePath(QStringLiteral("authorized_keys"))) +
        "\n"
        // The key file lies in a temporary folder owned by root, not by the user.
        "StrictModes no\n"
        "UsePAM no\n"
        "PasswordAuthentication yes\n"
        "KbdInteractiveAuthentication no\n"
        "PubkeyAuthentication yes\n"
        "PermitRootLogin no\n"
        "AllowUsers " +
        m_account.name.toUtf8() +
        "\n"
        "AllowTcpForwarding no\n"
        "AllowAgentForwarding no\n"
        "X11Forwarding no\n"
        "PermitTTY no\n"
        "Subsystem sftp internal-sftp\n"
        "ForceCommand internal-sftp -u " +
        m_options.umask.toUtf8() + " -d " + QFile::encodeName(m_home.path()) +
        (m_options.deniedRequests.isEmpty() ? QByteArray()
                                            : " -P " + m_options.deniedRequests.toUtf8()) +
        "\n"
        // DEBUG1 logs every request to log in, which INFO and VERBOSE leave out.
        "LogLevel DEBUG1\n";
    // Rewritten on every run, so newHostKey() starts sshd from a fresh copy.
    QFile file(stateFile("sshd_config"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) < 0)
        return QStringLiteral("cannot write ") + file.fileName();
    // Closed so every byte is on disk before sshd reads the file.
    file.close();

    const QString logFile = stateFile("sshd.log");
    // Removed so the log holds only this start: the "Server listening on" check below cannot match
    // a line from an earlier run, and log() and authAttempts() count from here.
    QFile::remove(logFile);
    // -E: the log goes to a file, where nobody has to read it for sshd to go on.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // -D keeps sshd in the foreground, so m_process is sshd itself; -f makes it read only this
    // configuration.
    m_process.start(QLatin1String(kServer), {QStringLiteral("-D"), QStringLiteral("-E"), logFile,
                                             QStringLiteral("-f"), file.fileName()});
    if (!m_process.waitForStarted(5000))
        return QStringLiteral("sshd did not start: ") + m_process.errorString();
    QDeadlineTimer deadline(10000);
    // Polls the log every 20 ms for up to 10 s, and stops early once sshd has ended, as it does
    // when the port is taken.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (ReadAll(logFile).contains("Server listening on")) {
            // m_port is set only once sshd listens, so after a failed run it keeps its earlier
            // value.
            m_port = port;
            return {};
        }
        QThread::msleep(20);
    }
    // Reached on a timeout or an early end; the log and any output go into the message, where
    // start() looks for "Address already in use".
    StopProcess(m_process);
    return QStringLiteral("sshd ended: ") +
           QString::fromLocal8Bit(ReadAll(logFile) + m_process.readAll()).trimmed();
}

QString SshServer::serverName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString SshServer::clientKeyFile() const
{
    return stateFile("client_ed25519");
}

QString SshServer::hostKeyFingerprint() const
{
    // "ssh-ed25519 <base64 of the key blob> <comment>"; ssh-keygen hashes the blob.
    const QList<QByteArray> fields = ReadAll(stateFile("host_ed25519.pub")).trimmed().split(' ');
    // A missing public key file gives no fields and an empty result.
    if (fields.size() < 2)
        return {};
    // The base64 of a 32-byte SHA-256 is 44 characters ending in one "="; with it left out, 43
    // characters follow "SHA256:".
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromBase64(fields[1]),
                                                        QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::OmitTrailingEquals));
}

QString SshServer::knownHostsLine() const
{
    const QList<QByteArray> fields = ReadAll(stateFile("host_ed25519.pub")).trimmed().split(' ');
    if (fields.size() < 2)
        return {};
    return QStringLiteral("[127.0.0.1]:%1 %2 %3")
        .arg(m_port)
        .arg(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
}

QString SshServer::hashedKnownHostsLine() const
{
    const QString path = stateFile("known_hosts_hashed");
    QFile file(path);
    // The plain line is written first, and ssh-keygen -H then hashes the names in that file in
    // place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(knownHostsLine().toLatin1() + '\n') < 0)
        return {};
    file.close();
    QProcess keygen;
    keygen.setProcessChannelMode(QProcess::MergedChannels);
    keygen.start(QLatin1String(kKeygen), {QStringLiteral("-H"), QStringLiteral("-f"), path});
    // Any failure of ssh-keygen gives an empty string, like a failure to write the file.
    if (!keygen.waitForFinished(10000) || keygen.exitCode() != 0)
        return {};
    return QString::fromLatin1(ReadAll(path)).trimmed();
}

QString SshServer::newHostKey()
{
    // sshd is stopped before the key file changes; run() then uses the old m_port without a retry,
    // so a port taken in the meantime makes this fail.
    StopProcess(m_process);
    if (QString why = makeKey(stateFile("host_ed25519")); !why.isEmpty())
        return why;
    return run(m_port);
}

QByteArray SshServer::fileContent(const QByteArray &relativePath) const
{
    return m_home.fileContent(relativePath);
}

bool SshServer::putFile(const QString &relativePath, const QByteArray &content, int mode) const
{
    return m_home.putFile(relativePath, content, mode);
}

int SshServer::fileMode(const QString &relativePath) const
{
    return m_home.fileMode(relativePath);
}

QString SshServer::log() const
{
    // Only what was logged since the last start, because run() removes the file before starting
    // sshd.
    return QString::fromLocal8Bit(ReadAll(stateFile("sshd.log")));
}

int SshServer::authAttempts() const
{
    // Counts the lines sshd writes at LogLevel DEBUG1, which run() sets, for each request to log
    // in.
    return int(log().count(QLatin1String("userauth-request for user ")));
}
