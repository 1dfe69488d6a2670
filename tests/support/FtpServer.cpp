// SPDX-License-Identifier: GPL-3.0-or-later
#include "FtpServer.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <iterator>

FtpServer::FtpServer() : FtpServer(Options{}) {}

FtpServer::FtpServer(const Options &options) : m_options(options) {}

FtpServer::~FtpServer()
{
    // The server is killed before the temporary folders go away beneath it.
    stop();
    // QTemporaryDir cannot remove names that are not valid in the locale's encoding.
    std::error_code ignored;
    // The error_code overload does not throw. Anything it cannot remove is left for m_home's own
    // destructor.
    std::filesystem::remove_all(QFile::encodeName(m_home.path()).toStdString(), ignored);
}

void FtpServer::stop()
{
    m_process.kill(); // at once, as a server that goes away does
}

void FtpServer::suspend()
{
    m_process.suspend();
}

void FtpServer::resume()
{
    m_process.resume();
}

QString FtpServer::start()
{
    // Both folders are needed: the FTP home, and m_state for the log.
    if (!m_home.isValid() || !m_state.isValid())
        return QStringLiteral("no temporary folder");
    // The command log sits in m_state and not in the home, so it never shows in files() or to an
    // FTP client.
    QStringList args{QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/ftpserver.py"),
                     QStringLiteral("--home"),
                     m_home.path(),
                     QStringLiteral("--user"),
                     m_options.user,
                     QStringLiteral("--password"),
                     m_options.password,
                     QStringLiteral("--perm"),
                     m_options.perm,
                     QStringLiteral("--log"),
                     m_state.filePath(QStringLiteral("commands.log"))};
    // Only options that differ from zero, false or empty are passed to the script.
    if (m_options.dropAfter)
        args << QStringLiteral("--drop-after") << QString::number(m_options.dropAfter);
    if (m_options.stallAfter)
        args << QStringLiteral("--stall-after") << QString::number(m_options.stallAfter);
    if (!m_options.faultyName.isEmpty())
        args << QStringLiteral("--faulty-name") << m_options.faultyName;
    if (m_options.closeAfterStore)
        args << QStringLiteral("--close-after-store");
    if (m_options.exitAfterStore)
        args << QStringLiteral("--exit-after-store");
    if (!m_options.refuse.isEmpty())
        args << QStringLiteral("--refuse") << m_options.refuse;
    if (m_options.noRenameOver)
        args << QStringLiteral("--no-rename-over");
    if (m_options.refuseDataTls)
        args << QStringLiteral("--refuse-data-tls");
    if (m_options.readLimit)
        args << QStringLiteral("--read-limit") << QString::number(m_options.readLimit);
    // With Off, neither the TLS mode nor the certificate and key are passed.
    if (m_options.tls != Tls::Off)
        args << QStringLiteral("--tls")
             << (m_options.tls == Tls::Explicit ? QStringLiteral("explicit")
                                                : QStringLiteral("implicit"))
             << QStringLiteral("--cert") << m_options.certFile << QStringLiteral("--key")
             << m_options.keyFile;
    // m_port is passed by reference, to hold the port the script reports once it listens.
    return m_process.start(
        args, m_port,
        QStringLiteral("the FTP server ended before it listened (are python3-pyftpdlib and, for "
                       "TLS, python3-openssl installed?)"),
        QStringLiteral("the FTP server did not report its port"));
}

QString FtpServer::serverName() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QByteArray FtpServer::fileContent(const QByteArray &relativePath) const
{
    // The path is joined as bytes, so names that are not valid UTF-8 can be read. A file that
    // cannot be opened gives an empty array.
    std::ifstream in((QFile::encodeName(m_home.path()) + '/' + relativePath).toStdString(),
                     std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

QStringList FtpServer::commands() const
{
    QFile log(m_state.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The log holds names as the bytes received; the program sends Latin letters
    // in an 8-bit code page.
    return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FtpServer::putFile(const QString &relativePath, const QByteArray &content) const
{
    const QString path = m_home.filePath(relativePath);
    // Missing parent folders are created first, so "a/b/c.txt" works. When the file cannot be
    // opened, nothing is written and nothing is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

QStringList FtpServer::files() const
{
    // std::filesystem lists names that are not valid in the locale's encoding too.
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(m_home.path()).toStdString());
    QStringList out;
    // Walks every level below the home. Folders and other non-regular entries are left out, and
    // generic_string() gives '/' separators.
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            out << QString::fromStdString(fs::relative(entry.path(), root).generic_string());
    }
    out.sort();
    return out;
}
