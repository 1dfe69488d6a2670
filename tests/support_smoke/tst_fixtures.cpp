// SPDX-License-Identifier: GPL-3.0-or-later
// The test servers, driven by the curl command: what the program's tests rely
// on holds for a real client.
#include "FtpServer.h"
#include "PureFtpd.h"
#include "SshServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

enum class Kind
{
    FtpExplicit,
    FtpImplicit,
    PureFtpdTls,
    SftpPassword,
    SftpKey
};

// One running server of any kind, seen the way the tests need it.
struct Server
{
    std::unique_ptr<FtpServer> ftp;
    std::unique_ptr<PureFtpd> pure;
    std::unique_ptr<SshServer> ssh;
    QString url;          // to which a file name is appended
    QStringList curlArgs; // login and protection
    std::function<QByteArray(const QByteArray &)> content;
    std::function<int(const QString &)> mode;
    std::function<bool(const QString &, const QByteArray &, int)> put;
};

// Why a server of this kind cannot run here; empty when it can.
QString Unavailable(Kind kind)
{
    switch (kind) {
    case Kind::PureFtpdTls:
        return PureFtpd::unavailable();
    case Kind::SftpPassword:
    case Kind::SftpKey:
        return SshServer::unavailable();
    default:
        return {};
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(TestCertificates::Kind)

#define SKIP_UNLESS_AVAILABLE(kind)                                                                \
    do {                                                                                           \
        if (const QString why = Unavailable(kind); !why.isEmpty())                                 \
            QSKIP(qPrintable(why));                                                                \
    } while (false)

class TestFixtures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void uploads_data();
    void uploads();
    void plainClientRefused_data();
    void plainClientRefused();
    void certificates_data();
    void certificates();
    void readOnlyFileRefused_data();
    void readOnlyFileRefused();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void ftpFaults_data();
    void ftpFaults();
    void sftpRenamesDenied();
    void hostKeyChange();

private:
    // Empty on success, else why the server did not start.
    QString start(Kind kind, Server &server, const QString &sftpUmask = QStringLiteral("022"));
    void writeKnownHosts(const QString &line) const;
    // Runs curl in a home of its own (no ~/.curlrc; ~/.ssh/known_hosts is
    // writeKnownHosts'); its exit code.
    int curl(const QStringList &arguments, QByteArray *output = nullptr) const;
    QString upload(const QByteArray &content) const;

    TestCertificates m_certs;
    QTemporaryDir m_client;
};

void TestFixtures::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        QSKIP("curl is not installed");
    QVERIFY(m_client.isValid());
    QCOMPARE(m_certs.create(), QString());
    // pyftpdlib makes files with the mode its process's umask leaves.
    ::umask(022);
}

QString TestFixtures::start(Kind kind, Server &server, const QString &sftpUmask)
{
    switch (kind) {
    case Kind::FtpExplicit:
    case Kind::FtpImplicit: {
        FtpServer::Options options;
        options.tls =
            kind == Kind::FtpExplicit ? FtpServer::Tls::Explicit : FtpServer::Tls::Implicit;
        options.certFile = m_certs.certFile(TestCertificates::Signed);
        options.keyFile = m_certs.keyFile(TestCertificates::Signed);
        server.ftp = std::make_unique<FtpServer>(options);
        if (QString why = server.ftp->start(); !why.isEmpty())
            return why;
        const FtpServer *ftp = server.ftp.get();
        server.url =
            (kind == Kind::FtpExplicit ? QStringLiteral("ftp://") : QStringLiteral("ftps://")) +
            ftp->serverName() + QLatin1Char('/');
        server.curlArgs = {QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"),
                           m_certs.caFile(), QStringLiteral("-u"),
                           options.user + QLatin1Char(':') + options.password};
        server.content = [ftp](const QByteArray &name) { return ftp->fileContent(name); };
        server.mode = [ftp](const QString &name) {
            struct stat st;
            return ::stat(QFile::encodeName(ftp->home() + QLatin1Char('/') + name).constData(),
                          &st) == 0
                       ? int(st.st_mode & 07777)
                       : -1;
        };
        server.put = [ftp](const QString &name, const QByteArray &content, int mode) {
            ftp->putFile(name, content);
            return ::chmod(QFile::encodeName(ftp->home() + QLatin1Char('/') + name).constData(),
                           mode_t(mode)) == 0;
        };
        return {};
    }
    case Kind::PureFtpdTls: {
        PureFtpd::Options options;
        options.tls = 2;
        options.certFile = m_certs.certFile(TestCertificates::Signed);
        options.keyFile = m_certs.keyFile(TestCertificates::Signed);
        server.pure = std::make_unique<PureFtpd>(options);
        if (QString why = server.pure->start(); !why.isEmpty())
            return why;
        const PureFtpd *pure = server.pure.get();
        server.url = QStringLiteral("ftp://") + pure->serverName() + QLatin1Char('/');
        server.curlArgs = {QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"),
                           m_certs.caFile(), QStringLiteral("-u"),
                           pure->user() + QLatin1Char(':') + pure->password()};
        server.content = [pure](const QByteArray &name) { return pure->fileContent(name); };
        server.mode = [pure](const QString &name) { return pure->fileMode(name); };
        server.put = [pure](const QString &name, const QByteArray &content, int mode) {
            return pure->putFile(name, content, mode);
        };
        return {};
    }
    case Kind::SftpPassword:
    case Kind::SftpKey: {
        server.ssh = std::make_unique<SshServer>(SshServer::Options{sftpUmask});
        if (QString why = server.ssh->start(); !why.isEmpty())
            return why;
        const SshServer *ssh = server.ssh.get();
        writeKnownHosts(ssh->knownHostsLine());
        server.url = QStringLiteral("sftp://") + ssh->serverName() + QStringLiteral("/~/");
        server.curlArgs = kind == Kind::SftpPassword
                              ? QStringList{QStringLiteral("-u"),
                                            ssh->user() + QLatin1Char(':') + ssh->password()}
                              : QStringList{QStringLiteral("-u"), ssh->user() + QLatin1Char(':'),
                                            QStringLiteral("--key"), ssh->clientKeyFile()};
        server.content = [ssh](const QByteArray &name) { return ssh->fileContent(name); };
        server.mode = [ssh](const QString &name) { return ssh->fileMode(name); };
        server.put = [ssh](const QString &name, const QByteArray &content, int mode) {
            return ssh->putFile(name, content, mode);
        };
        return {};
    }
    }
    return QStringLiteral("unknown kind");
}

void TestFixtures::writeKnownHosts(const QString &line) const
{
    QDir().mkpath(m_client.filePath(QStringLiteral(".ssh")));
    QFile file(m_client.filePath(QStringLiteral(".ssh/known_hosts")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line.toUtf8() + '\n');
}

int TestFixtures::curl(const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_client.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("-sS"),
                              QStringLiteral("--max-time"), QStringLiteral("20")} +
                      arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        qInfo("curl: %s", errors.trimmed().constData());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TestFixtures::upload(const QByteArray &content) const
{
    const QString path = m_client.filePath(QStringLiteral("upload"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

void TestFixtures::uploads_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("sftpUmask");
    QTest::addColumn<int>("mode");

    QTest::newRow("pyftpdlib, explicit TLS") << Kind::FtpExplicit << QString() << 0644;
    QTest::newRow("pyftpdlib, implicit TLS") << Kind::FtpImplicit << QString() << 0644;
    QTest::newRow("pure-ftpd, TLS required, umask 177") << Kind::PureFtpdTls << QString() << 0600;
    QTest::newRow("sshd, password") << Kind::SftpPassword << QStringLiteral("022") << 0644;
    QTest::newRow("sshd, key, umask 077") << Kind::SftpKey << QStringLiteral("077") << 0600;
}

void TestFixtures::uploads()
{
    QFETCH(Kind, kind);
    SKIP_UNLESS_AVAILABLE(kind);
    QFETCH(QString, sftpUmask);
    QFETCH(int, mode);

    Server server;
    QCOMPARE(start(kind, server, sftpUmask), QString());
    // Every byte value, and more than one read of the server.
    QByteArray content;
    for (int i = 0; i < 70000; ++i)
        content += char(i * 7 % 256);
    QCOMPARE(curl(server.curlArgs + QStringList{QStringLiteral("-T"), upload(content),
                                                server.url + QStringLiteral("index.html")}),
             0);
    QCOMPARE(server.content("index.html"), content);
    QCOMPARE(server.mode(QStringLiteral("index.html")), mode);
    if (server.ssh || server.pure) {
        // The session ran as the account, not as root.
        struct stat st;
        const QString home = server.ssh ? server.ssh->home() : server.pure->home();
        QCOMPARE(::stat(QFile::encodeName(home + QStringLiteral("/index.html")).constData(), &st),
                 0);
        QVERIFY(st.st_uid != 0);
    }
}

void TestFixtures::plainClientRefused_data()
{
    QTest::addColumn<Kind>("kind");

    QTest::newRow("pyftpdlib, explicit TLS") << Kind::FtpExplicit;
    QTest::newRow("pure-ftpd, TLS required") << Kind::PureFtpdTls;
}

void TestFixtures::plainClientRefused()
{
    QFETCH(Kind, kind);
    SKIP_UNLESS_AVAILABLE(kind);

    Server server;
    QCOMPARE(start(kind, server), QString());
    QStringList args = server.curlArgs;
    args.removeOne(QStringLiteral("--ssl-reqd"));
    QVERIFY(curl(args + QStringList{QStringLiteral("-T"), upload("x"),
                                    server.url + QStringLiteral("plain.html")}) != 0);
    QCOMPARE(server.mode(QStringLiteral("plain.html")), -1);
}

void TestFixtures::certificates_data()
{
    QTest::addColumn<TestCertificates::Kind>("served");
    QTest::addColumn<bool>("trustSelfSigned"); // else the test authority
    QTest::addColumn<bool>("accepted");

    QTest::newRow("signed for 127.0.0.1") << TestCertificates::Signed << false << true;
    QTest::newRow("signed for another name") << TestCertificates::WrongName << false << false;
    QTest::newRow("self-signed, trusted") << TestCertificates::SelfSigned << true << true;
    QTest::newRow("self-signed, changed") << TestCertificates::OtherSelfSigned << true << false;
}

void TestFixtures::certificates()
{
    QFETCH(TestCertificates::Kind, served);
    QFETCH(bool, trustSelfSigned);
    QFETCH(bool, accepted);

    FtpServer::Options options;
    options.tls = FtpServer::Tls::Explicit;
    options.certFile = m_certs.certFile(served);
    options.keyFile = m_certs.keyFile(served);
    FtpServer ftp(options);
    QCOMPARE(ftp.start(), QString());
    const QString trusted =
        trustSelfSigned ? m_certs.certFile(TestCertificates::SelfSigned) : m_certs.caFile();
    QByteArray seen;
    const int code =
        curl({QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"), trusted,
              QStringLiteral("-u"), QStringLiteral("tester:secret"), QStringLiteral("-T"),
              upload("x"), QStringLiteral("ftp://%1/cert.html").arg(ftp.serverName())},
             nullptr);
    QCOMPARE(code == 0, accepted);
    if (!accepted)
        QCOMPARE(code, 60); // CURLE_PEER_FAILED_VERIFICATION

    // What libcurl reports of the certificate matches the helpers.
    QCOMPARE(curl({QStringLiteral("-k"), QStringLiteral("--ssl-reqd"), QStringLiteral("-u"),
                   QStringLiteral("tester:secret"), QStringLiteral("-w"),
                   QStringLiteral("%{certs}"), QStringLiteral("ftp://%1/").arg(ftp.serverName()),
                   QStringLiteral("-o"), QStringLiteral("/dev/null")},
                  &seen),
             0);
    const qsizetype subjectAt = seen.indexOf("Subject:");
    QVERIFY(subjectAt >= 0);
    const QByteArray subject =
        seen.mid(subjectAt + 8, seen.indexOf('\n', subjectAt) - subjectAt - 8);
    QCOMPARE(QString::fromUtf8(subject), TestCertificates::subject(options.certFile));
    const qsizetype pemAt = seen.indexOf("-----BEGIN CERTIFICATE-----");
    const QByteArray end = "-----END CERTIFICATE-----";
    QVERIFY(pemAt >= 0);
    const QString pemFile = m_client.filePath(QStringLiteral("seen.pem"));
    QFile pem(pemFile);
    QVERIFY(pem.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pem.write(seen.mid(pemAt, seen.indexOf(end, pemAt) + end.size() - pemAt));
    pem.close();
    QCOMPARE(TestCertificates::fingerprint(pemFile),
             TestCertificates::fingerprint(options.certFile));
    QCOMPARE(TestCertificates::fingerprint(options.certFile).size(), 32 * 3 - 1);
}

void TestFixtures::readOnlyFileRefused_data()
{
    QTest::addColumn<Kind>("kind");

    QTest::newRow("pure-ftpd") << Kind::PureFtpdTls;
    QTest::newRow("sshd") << Kind::SftpPassword;
}

void TestFixtures::readOnlyFileRefused()
{
    QFETCH(Kind, kind);
    SKIP_UNLESS_AVAILABLE(kind);

    Server server;
    QCOMPARE(start(kind, server), QString());
    QVERIFY(server.put(QStringLiteral("index.html"), "old", 0444));
    QVERIFY(curl(server.curlArgs + QStringList{QStringLiteral("-T"), upload("new"),
                                               server.url + QStringLiteral("index.html")}) != 0);
    QCOMPARE(server.content("index.html"), QByteArray("old"));
    QCOMPARE(server.mode(QStringLiteral("index.html")), 0444);
}

void TestFixtures::readOnlyFolder_data()
{
    QTest::addColumn<Kind>("kind");

    QTest::newRow("pure-ftpd") << Kind::PureFtpdTls;
    QTest::newRow("sshd") << Kind::SftpPassword;
}

// A folder of mode 0555 refuses a new file, while a file of mode 0666 in it
// is overwritten where it lies.
void TestFixtures::readOnlyFolder()
{
    QFETCH(Kind, kind);
    SKIP_UNLESS_AVAILABLE(kind);

    Server server;
    QCOMPARE(start(kind, server), QString());
    QVERIFY(server.put(QStringLiteral("web/index.html"), "old", 0666));
    const QString home = server.ssh ? server.ssh->home() : server.pure->home();
    const QByteArray folder = QFile::encodeName(home + QStringLiteral("/web"));
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    struct stat before, after;
    QCOMPARE(::stat(folder + "/index.html", &before), 0);
    QVERIFY(curl(server.curlArgs + QStringList{QStringLiteral("-T"), upload("new"),
                                               server.url + QStringLiteral("web/new.html")}) != 0);
    QCOMPARE(server.mode(QStringLiteral("web/new.html")), -1);
    QCOMPARE(curl(server.curlArgs + QStringList{QStringLiteral("-T"), upload("new"),
                                                server.url + QStringLiteral("web/index.html")}),
             0);
    QCOMPARE(server.content("web/index.html"), QByteArray("new"));
    QCOMPARE(::stat(folder + "/index.html", &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, 0666u);
}

void TestFixtures::ftpFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("after"); // commands curl sends after the upload
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QStringList>("files"); // afterwards; b.html was there before
    QTest::addColumn<int>("size");          // of a.html, -1 none
    QTest::addColumn<bool>("answers");      // the server still answers then

    const QStringList rename{QStringLiteral("RNFR a.html"), QStringLiteral("RNTO b.html")};
    const QStringList both{QStringLiteral("a.html"), QStringLiteral("b.html")};
    const QStringList chmod{QStringLiteral("SITE CHMOD 0600 a.html")};
    QTest::newRow("RNTO refused") << "refuse RNTO" << rename << false << both << 4 << true;
    QTest::newRow("RNTO over a name that exists refused")
        << "no rename over" << rename << false << both << 4 << true;
    QTest::newRow("RNTO to a new name")
        << "no rename over"
        << QStringList{QStringLiteral("RNFR a.html"), QStringLiteral("RNTO c.html")} << true
        << QStringList{"b.html", "c.html"} << -1 << true;
    QTest::newRow("control connection closed after the 226")
        << "close after store" << chmod << false << both << 4 << true;
    QTest::newRow("server gone after the 226")
        << "exit after store" << chmod << false << both << 4 << false;
    QTest::newRow("TLS refused on the data connection: an empty file made")
        << "refuse data TLS" << QStringList() << false << both << 0 << true;
}

// The faults pyftpdlib can be asked for, as a real client meets them.
void TestFixtures::ftpFaults()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, after);
    QFETCH(bool, succeeds);
    QFETCH(QStringList, files);
    QFETCH(int, size);
    QFETCH(bool, answers);

    FtpServer::Options options;
    options.tls = FtpServer::Tls::Explicit;
    options.certFile = m_certs.certFile(TestCertificates::Signed);
    options.keyFile = m_certs.keyFile(TestCertificates::Signed);
    options.faultyName = QStringLiteral("a.*");
    options.refuse = fault == QLatin1String("refuse RNTO") ? QStringLiteral("RNTO") : QString();
    options.noRenameOver = fault == QLatin1String("no rename over");
    options.closeAfterStore = fault == QLatin1String("close after store");
    options.exitAfterStore = fault == QLatin1String("exit after store");
    options.refuseDataTls = fault == QLatin1String("refuse data TLS");
    FtpServer ftp(options);
    QCOMPARE(ftp.start(), QString());
    ftp.putFile(QStringLiteral("b.html"), "old");
    const QString url = QStringLiteral("ftp://") + ftp.serverName() + QLatin1Char('/');
    const QStringList login{QStringLiteral("--ssl-reqd"), QStringLiteral("--cacert"),
                            m_certs.caFile(), QStringLiteral("-u"),
                            options.user + QLatin1Char(':') + options.password};
    QStringList send =
        login + QStringList{QStringLiteral("-T"), upload("page"), url + QStringLiteral("a.html")};
    for (const QString &command : after)
        send << QStringLiteral("-Q") << QLatin1Char('-') + command;

    QCOMPARE(curl(send) == 0, succeeds);
    QCOMPARE(ftp.files(), files);
    if (size >= 0)
        QCOMPARE(ftp.fileContent("a.html").size(), size);
    // Looks at b.html without a data connection.
    QCOMPARE(curl(login + QStringList{QStringLiteral("-I"), url + QStringLiteral("b.html")}) == 0,
             answers);
}

// internal-sftp -P: a server that renames nothing.
void TestFixtures::sftpRenamesDenied()
{
    SKIP_UNLESS_AVAILABLE(Kind::SftpPassword);
    SshServer::Options options;
    options.deniedRequests = QStringLiteral("rename,posix-rename");
    SshServer ssh(options);
    QCOMPARE(ssh.start(), QString());
    writeKnownHosts(ssh.knownHostsLine());
    QVERIFY(curl({QStringLiteral("-u"), ssh.user() + QLatin1Char(':') + ssh.password(),
                  QStringLiteral("-T"), upload("page"),
                  QStringLiteral("sftp://") + ssh.serverName() + QStringLiteral("/~/a.html"),
                  QStringLiteral("-Q"), QStringLiteral("-rename a.html b.html")}) != 0);
    QCOMPARE(ssh.files(), QStringList{QStringLiteral("a.html")});
}

void TestFixtures::hostKeyChange()
{
    SKIP_UNLESS_AVAILABLE(Kind::SftpPassword);
    Server server;
    QCOMPARE(start(Kind::SftpPassword, server), QString());
    SshServer &ssh = *server.ssh;
    QCOMPARE(ssh.hostKeyType(), QStringLiteral("ssh-ed25519"));
    QVERIFY(ssh.knownHostsLine().startsWith(
        QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 AAAA").arg(ssh.port())));
    // ssh-keygen reads the known_hosts line and prints the fingerprint as the fixture does.
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-lf"), m_client.filePath(QStringLiteral(".ssh/known_hosts"))});
    QVERIFY(keygen.waitForFinished(10000));
    QCOMPARE(QString::fromLatin1(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1),
             ssh.hostKeyFingerprint());

    const QString before = ssh.hostKeyFingerprint();
    const quint16 port = ssh.port();
    QCOMPARE(ssh.newHostKey(), QString());
    QCOMPARE(ssh.port(), port);
    QVERIFY(ssh.hostKeyFingerprint() != before);
    const QStringList send = server.curlArgs + QStringList{QStringLiteral("-T"), upload("key"),
                                                           server.url + QStringLiteral("key.html")};
    QVERIFY(curl(send) != 0); // known_hosts still holds the old key
    QCOMPARE(server.mode(QStringLiteral("key.html")), -1);
    writeKnownHosts(ssh.knownHostsLine());
    QCOMPARE(curl(send), 0);
    QCOMPARE(server.content("key.html"), QByteArray("key"));
}

QTEST_GUILESS_MAIN(TestFixtures)
#include "tst_fixtures.moc"
