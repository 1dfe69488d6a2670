// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads over FTP with TLS and over SFTP to real servers on 127.0.0.1:
// the page arrives, only verified servers get the password, the page keeps
// its permission bits and nothing half-done stays behind.
#include "FtpServer.h"
#include "PureFtpd.h"
#include "SimpleFtpMod.h"
#include "SshServer.h"
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

enum class Kind
{
    PlainFtp,    // pyftpdlib
    ExplicitTls, // pyftpdlib, AUTH TLS required
    ImplicitTls, // pyftpdlib
    PureFtpdTls, // pure-ftpd, TLS required, new files 0600
    Sftp,        // OpenSSH, password login
};

// One running server of any kind, as the tests look at it.
struct Target
{
    std::unique_ptr<FtpServer> ftp;
    std::unique_ptr<PureFtpd> pure;
    std::unique_ptr<SshServer> ssh;
    QString serverName; // as typed into the box, scheme included
    QString user;
    QString password;
    QString home;

    QByteArray Content(const QString &name) const
    {
        QFile file(home + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int Mode(const QString &name) const
    {
        struct stat st;
        return ::stat(QFile::encodeName(home + QLatin1Char('/') + name).constData(), &st) == 0
                   ? int(st.st_mode & 07777)
                   : -1;
    }
    void Put(const QString &name, const QByteArray &content, int mode) const
    {
        if (pure)
            pure->putFile(name, content, mode);
        else if (ssh)
            ssh->putFile(name, content, mode);
        else { // pyftpdlib runs as this process's user
            const QString path = home + QLatin1Char('/') + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(content);
            file.close();
            ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        }
    }
    QStringList Files() const
    {
        return QDir(home).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

QString Unavailable(Kind kind)
{
    if (kind == Kind::PureFtpdTls)
        return PureFtpd::unavailable();
    if (kind == Kind::Sftp)
        return SshServer::unavailable();
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(TestCertificates::Kind)

#define SKIP_UNLESS_AVAILABLE(kind)                                                                \
    do {                                                                                           \
        if (const QString why = Unavailable(kind); !why.isEmpty())                                 \
            QSKIP(qPrintable(why));                                                                \
    } while (false)

class TestSecure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void arrives_data();
    void arrives();
    void certificateTrust_data();
    void certificateTrust();
    void hostKeyTrust();
    void permissionsKept_data();
    void permissionsKept();
    void brokenTransfer_data();
    void brokenTransfer();
    void renameRefusedRetriesBrokenTransfer();
    void leftoversRemovedLater();

private:
    QString Start(Kind kind, Target &target,
                  TestCertificates::Kind certificate = TestCertificates::Signed,
                  const QString &perm = QStringLiteral("elradfmwM"));
    FtpJob JobFor(const Target &target, const QByteArray &page);

    TestCertificates m_certs;
    std::optional<AuthorityInEnvironment> m_authority;
    std::unique_ptr<QTemporaryDir> m_local;
};

void TestSecure::initTestCase()
{
    QCOMPARE(m_certs.create(), QString());
    // The test authority stands in for the system's, as for curl.
    m_authority.emplace(m_certs);
    qunsetenv("CURL_CA_BUNDLE");
    qunsetenv("SSH_AUTH_SOCK");
    // pyftpdlib makes files with the mode its process's umask leaves.
    ::umask(022);
}

void TestSecure::cleanupTestCase()
{
    m_authority.reset();
}

void TestSecure::init()
{
    m_local = std::make_unique<QTemporaryDir>();
    // No key of the user's own may log in where a test means a password.
    qputenv("HOME", QFile::encodeName(m_local->path()));
}

QString TestSecure::Start(Kind kind, Target &target, TestCertificates::Kind certificate,
                          const QString &perm)
{
    switch (kind) {
    case Kind::PlainFtp:
    case Kind::ExplicitTls:
    case Kind::ImplicitTls: {
        FtpServer::Options options;
        options.perm = perm;
        if (kind != Kind::PlainFtp) {
            options.tls =
                kind == Kind::ExplicitTls ? FtpServer::Tls::Explicit : FtpServer::Tls::Implicit;
            options.certFile = m_certs.certFile(certificate);
            options.keyFile = m_certs.keyFile(certificate);
        }
        target.ftp = std::make_unique<FtpServer>(options);
        if (QString why = target.ftp->start(); !why.isEmpty())
            return why;
        const QString scheme = kind == Kind::PlainFtp      ? QString()
                               : kind == Kind::ExplicitTls ? QStringLiteral("ftpes://")
                                                           : QStringLiteral("ftps://");
        target.serverName = scheme + target.ftp->serverName();
        target.user = options.user;
        target.password = options.password;
        target.home = target.ftp->home();
        return {};
    }
    case Kind::PureFtpdTls: {
        PureFtpd::Options options;
        options.tls = 2;
        options.certFile = m_certs.certFile(certificate);
        options.keyFile = m_certs.keyFile(certificate);
        target.pure = std::make_unique<PureFtpd>(options);
        if (QString why = target.pure->start(); !why.isEmpty())
            return why;
        target.serverName = QStringLiteral("FTPES://") + target.pure->serverName();
        target.user = target.pure->user();
        target.password = target.pure->password();
        target.home = target.pure->home();
        return {};
    }
    case Kind::Sftp: {
        target.ssh = std::make_unique<SshServer>();
        if (QString why = target.ssh->start(); !why.isEmpty())
            return why;
        target.serverName = QStringLiteral("sftp://") + target.ssh->serverName();
        target.user = target.ssh->user();
        target.password = target.ssh->password();
        target.home = target.ssh->home();
        return {};
    }
    }
    return QStringLiteral("unknown kind");
}

FtpJob TestSecure::JobFor(const Target &target, const QByteArray &page)
{
    const QString local = m_local->filePath(QStringLiteral("page.html"));
    QFile file(local);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(page);
    FtpJob job;
    job.serverName = target.serverName;
    job.userName = target.user;
    job.password = target.password;
    job.activeMode = true; // TLS and SFTP go passive whatever this says
    job.localFile = local;
    job.remoteFileName = QStringLiteral("ip.html");
    job.knownHostsFile = m_local->filePath(QStringLiteral("known_hosts"));
    // Short limits, so that a fault shows in seconds.
    job.limits = {5000ms, 5000ms, 5000ms, 20000ms};
    if (target.ssh) {
        QFile hosts(job.knownHostsFile);
        if (hosts.open(QIODevice::WriteOnly | QIODevice::Truncate))
            hosts.write(target.ssh->knownHostsLine().toUtf8() + '\n');
    }
    return job;
}

void TestSecure::arrives_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("keyLogin"); // an empty password box: the user's own key
    QTest::newRow("explicit TLS, pyftpdlib") << Kind::ExplicitTls << false;
    QTest::newRow("implicit TLS, pyftpdlib") << Kind::ImplicitTls << false;
    QTest::newRow("explicit TLS, pure-ftpd") << Kind::PureFtpdTls << false;
    QTest::newRow("SFTP, password") << Kind::Sftp << false;
    QTest::newRow("SFTP, ~/.ssh/id_ed25519") << Kind::Sftp << true;
}

// Byte for byte, under the remote name, in a folder below the login one.
void TestSecure::arrives()
{
    QFETCH(Kind, kind);
    QFETCH(bool, keyLogin);
    SKIP_UNLESS_AVAILABLE(kind);
    Target target;
    QCOMPARE(Start(kind, target), QString());
    QByteArray page;
    for (int i = 0; i < 70000; ++i)
        page += char(i * 7 % 256);
    FtpJob job = JobFor(target, page);
    target.Put(QStringLiteral("web/.keep"), {}, 0644);
    job.remoteDirectory = QStringLiteral("web");
    if (keyLogin) {
        job.password.clear();
        QDir().mkpath(m_local->filePath(QStringLiteral(".ssh")));
        QVERIFY(QFile::copy(target.ssh->clientKeyFile(),
                            m_local->filePath(QStringLiteral(".ssh/id_ed25519"))));
    }

    // The copy is on record before it reaches the server, and off once renamed.
    QList<QStringList> kept;
    QStringList filesWhenKept;
    job.keepLeftovers = [&](const QStringList &paths) {
        if (kept.isEmpty())
            filesWhenKept =
                QDir(target.home + QStringLiteral("/web")).entryList(QDir::Files | QDir::Hidden);
        kept << paths;
    };

    QString status;
    FtpOutcome outcome;
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(kept.size(), 2);
    QVERIFY2(
        kept[0].size() == 1 &&
            QRegularExpression("^(/|~/)?web/KQ[0-9A-F]{8}\\.tmp$").match(kept[0][0]).hasMatch(),
        qPrintable(kept[0].join(QLatin1Char(' '))));
    QCOMPARE(filesWhenKept, QStringList{".keep"});
    QCOMPARE(kept[1], QStringList());
    QCOMPARE(target.Content(QStringLiteral("web/ip.html")), page);
    QCOMPARE(QDir(target.home + QStringLiteral("/web")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{".keep", "ip.html"}));
    QCOMPARE(outcome.leftovers, QStringList());
    if (target.ftp) { // the password only after the server's certificate
        const QStringList commands = target.ftp->commands();
        QCOMPARE(commands.value(0).left(8), kind == Kind::ExplicitTls ? QStringLiteral("AUTH TLS")
                                                                      : QStringLiteral("USER tes"));
    }
}

void TestSecure::certificateTrust_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<TestCertificates::Kind>("shown");
    QTest::addColumn<int>("pinned"); // the certificate accepted before; -1 none
    QTest::addColumn<bool>("uploads");
    QTest::addColumn<QString>("reason");

    const auto self = TestCertificates::SelfSigned;
    QTest::newRow("wrong name") << Kind::ExplicitTls << TestCertificates::WrongName << -1 << false
                                << "für einen anderen Namen ausgestellt";
    QTest::newRow("self-signed") << Kind::ExplicitTls << self << -1 << false << "selbst signiert";
    QTest::newRow("self-signed, implicit TLS")
        << Kind::ImplicitTls << self << -1 << false << "selbst signiert";
    QTest::newRow("self-signed, pinned") << Kind::ExplicitTls << self << int(self) << true << "";
    QTest::newRow("self-signed, pinned, pure-ftpd")
        << Kind::PureFtpdTls << self << int(self) << true << "";
    QTest::newRow("another certificate than the pinned one")
        << Kind::ExplicitTls << TestCertificates::OtherSelfSigned << int(self) << false
        << "selbst signiert";
}

// A certificate that does not verify gets neither user nor password, unless
// it is the very one the user accepted.
void TestSecure::certificateTrust()
{
    QFETCH(Kind, kind);
    QFETCH(TestCertificates::Kind, shown);
    QFETCH(int, pinned);
    QFETCH(bool, uploads);
    QFETCH(QString, reason);
    SKIP_UNLESS_AVAILABLE(kind);
    QString status;
    FtpOutcome outcome;
    FtpTrust accepted;
    if (pinned >= 0) {
        // What an earlier refusal showed, and the user accepted.
        Target first;
        QCOMPARE(Start(Kind::ExplicitTls, first, TestCertificates::Kind(pinned)), QString());
        QCOMPARE(FtpUploadSingleFile(JobFor(first, "x"), status, &outcome), int16_t(-1));
        accepted = outcome.trust;
    }
    Target target;
    QCOMPARE(Start(kind, target, shown), QString());
    target.Put(QStringLiteral("ip.html"), "alt", 0644);
    FtpJob job = JobFor(target, "neu");
    job.trustedCertificate = accepted.fingerprint;
    job.trustedPin = accepted.pin;
    const int16_t result = FtpUploadSingleFile(job, status, &outcome);
    QCOMPARE(result, int16_t(uploads ? 0 : -1));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray(uploads ? "neu" : "alt"));
    if (uploads)
        return;
    const QString certificate = m_certs.certFile(shown);
    QCOMPARE(outcome.trust.kind, FtpTrust::Certificate);
    QCOMPARE(outcome.trust.server,
             QStringLiteral("127.0.0.1:%1").arg(target.serverName.section(':', -1)));
    QCOMPARE(outcome.trust.fingerprint, TestCertificates::fingerprint(certificate));
    QVERIFY2(outcome.trust.subject.contains(QStringLiteral("127.0.0.1")) ||
                 outcome.trust.subject.contains(QStringLiteral("other.example")),
             qPrintable(outcome.trust.subject));
    QVERIFY2(outcome.trust.pin.startsWith(QStringLiteral("sha256//")),
             qPrintable(outcome.trust.pin));
    QCOMPARE(outcome.trust.reason, reason);
    QCOMPARE(status, FtpTrustText(outcome.trust));
    QVERIFY2(status.startsWith(QStringLiteral("Das Zertifikat des Servers 127.0.0.1:")),
             qPrintable(status));
    if (target.ftp) // the probe and the refused session sent no login
        QCOMPARE(target.ftp->commands().filter(QRegularExpression("^(USER|PASS)")), QStringList());
}

// An unknown key is refused until the user accepts exactly it; a changed
// key is refused whatever was accepted.
void TestSecure::hostKeyTrust()
{
    SKIP_UNLESS_AVAILABLE(Kind::Sftp);
    Target target;
    QCOMPARE(Start(Kind::Sftp, target), QString());
    FtpJob job = JobFor(target, "neu");
    QFile::remove(job.knownHostsFile);
    QFile hosts(job.knownHostsFile);
    QVERIFY(hosts.open(QIODevice::WriteOnly)); // empty, as the program makes it
    hosts.close();

    QString status;
    FtpOutcome outcome;
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(-1));
    QCOMPARE(outcome.trust.kind, FtpTrust::HostKey);
    QCOMPARE(outcome.trust.subject, target.ssh->hostKeyType());
    QCOMPARE(outcome.trust.fingerprint, target.ssh->hostKeyFingerprint());
    QVERIFY2(status.contains(target.ssh->hostKeyFingerprint()), qPrintable(status));
    QVERIFY(!target.ssh->log().contains(QStringLiteral("Accepted password")));
    QCOMPARE(target.Files(), QStringList());

    job.acceptedHostKey = QStringLiteral("SHA256:someotherkey");
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(-1));
    job.acceptedHostKey = target.ssh->hostKeyFingerprint();
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(0));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray("neu"));
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(hosts.readAll()).trimmed(), target.ssh->knownHostsLine());
    hosts.close();

    const QString before = target.ssh->hostKeyFingerprint();
    QCOMPARE(target.ssh->newHostKey(), QString());
    job.acceptedHostKey = target.ssh->hostKeyFingerprint(); // even so
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(-1));
    QCOMPARE(outcome.trust.kind, FtpTrust::ChangedHostKey);
    QCOMPARE(outcome.trust.oldFingerprint, before);
    QCOMPARE(outcome.trust.fingerprint, target.ssh->hostKeyFingerprint());
    QVERIFY2(status.startsWith(QStringLiteral("WARNUNG: ")) && status.contains(before),
             qPrintable(status));
}

void TestSecure::permissionsKept_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("mode"); // of the page before; -1 no page yet
    QTest::addColumn<bool>("replaced");
    QTest::newRow("pyftpdlib, 0644") << Kind::PlainFtp << 0644 << true;
    QTest::newRow("pyftpdlib, 0640") << Kind::PlainFtp << 0640 << true;
    QTest::newRow("pure-ftpd, 0644") << Kind::PureFtpdTls << 0644 << true;
    QTest::newRow("pure-ftpd, 0640") << Kind::PureFtpdTls << 0640 << true;
    QTest::newRow("pure-ftpd, 0444: refused") << Kind::PureFtpdTls << 0444 << false;
    QTest::newRow("pure-ftpd, new page") << Kind::PureFtpdTls << -1 << true;
    QTest::newRow("SFTP, 0644") << Kind::Sftp << 0644 << true;
    QTest::newRow("SFTP, 0640") << Kind::Sftp << 0640 << true;
    QTest::newRow("SFTP, 0444: refused") << Kind::Sftp << 0444 << false;
}

// pure-ftpd here makes new files 0600, as many hosts do: a page renamed into
// place from a fresh copy would lock the web server out.
void TestSecure::permissionsKept()
{
    QFETCH(Kind, kind);
    QFETCH(int, mode);
    QFETCH(bool, replaced);
    SKIP_UNLESS_AVAILABLE(kind);
    Target target;
    QCOMPARE(Start(kind, target, TestCertificates::Signed), QString());
    if (mode >= 0)
        target.Put(QStringLiteral("ip.html"), "alt", mode);
    const FtpJob job = JobFor(target, "neu");

    QString status;
    const int16_t result = FtpUploadSingleFile(job, status);
    QCOMPARE(result, int16_t(replaced ? 0 : -1));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray(replaced ? "neu" : "alt"));
    if (mode >= 0)
        QCOMPARE(target.Mode(QStringLiteral("ip.html")), mode);
    QCOMPARE(target.Files(), QStringList{"ip.html"});
    if (!replaced) // the server's own refusal, as for a plain upload
        QVERIFY2(status.startsWith(QStringLiteral("FtpPutFile error code: ")), qPrintable(status));
}

void TestSecure::brokenTransfer_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("explicit TLS") << Kind::ExplicitTls;
    QTest::newRow("implicit TLS") << Kind::ImplicitTls;
}

// Over TLS as over plain FTP: a transfer that breaks off leaves the page as
// it was and no copy behind.
void TestSecure::brokenTransfer()
{
    QFETCH(Kind, kind);
    FtpServer::Options options;
    options.tls = kind == Kind::ExplicitTls ? FtpServer::Tls::Explicit : FtpServer::Tls::Implicit;
    options.certFile = m_certs.certFile(TestCertificates::Signed);
    options.keyFile = m_certs.keyFile(TestCertificates::Signed);
    options.perm = QStringLiteral("elradfmwM");
    options.dropAfter = 64 * 1024;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    Target target;
    target.serverName =
        (kind == Kind::ExplicitTls ? QStringLiteral("ftpes://") : QStringLiteral("ftps://")) +
        server.serverName();
    target.user = options.user;
    target.password = options.password;
    target.home = server.home();
    target.Put(QStringLiteral("ip.html"), "alt", 0644);
    QString status;
    QCOMPARE(FtpUploadSingleFile(JobFor(target, QByteArray(1024 * 1024, 'x')), status),
             int16_t(-1));
    QVERIFY2(status.startsWith(QStringLiteral("FtpPutFile error code: ")), qPrintable(status));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray("alt"));
    QCOMPARE(target.Files(), QStringList{"ip.html"});
}

// Where the server will not rename at all, the page is stored under its own
// name, and a transfer that breaks is tried once more at once.
void TestSecure::renameRefusedRetriesBrokenTransfer()
{
    FtpServer::Options options;
    options.perm = QStringLiteral("elradmwM"); // no renaming
    options.dropAfter = 64 * 1024;
    options.faultyName = QStringLiteral("ip.html"); // the copy goes up whole
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    Target target;
    target.serverName = server.serverName();
    target.user = options.user;
    target.password = options.password;
    target.home = server.home();
    target.Put(QStringLiteral("ip.html"), "alt", 0644);
    QString status;
    QCOMPARE(FtpUploadSingleFile(JobFor(target, QByteArray(1024 * 1024, 'x')), status),
             int16_t(-1));
    const QStringList stores = server.commands().filter(QRegularExpression("^STOR "));
    QCOMPARE(stores.size(), 3); // the copy, then the page twice
    QCOMPARE(stores.mid(1), (QStringList{"STOR /ip.html", "STOR /ip.html"}));
    QVERIFY(server.commands().contains(QStringLiteral("RNFR ") + stores[0].mid(5)));
    QCOMPARE(target.Files(), QStringList{"ip.html"}); // the copy removed
}

// A copy that could not be removed (the server went away) is removed at the
// next session with that server.
void TestSecure::leftoversRemovedLater()
{
    FtpServer::Options options;
    options.stallAfter = 64 * 1024;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    Target target;
    target.serverName = server.serverName();
    target.user = options.user;
    target.password = options.password;
    target.home = server.home();
    target.Put(QStringLiteral("ip.html"), "alt", 0644);

    FtpUpload upload;
    QSignalSpy finished(&upload, &FtpUpload::finished);
    upload.start(JobFor(target, QByteArray(8 * 1024 * 1024, 'x')));
    QTRY_VERIFY_WITH_TIMEOUT(target.Files().size() == 2, 10000);
    const QString copy = target.Files().filter(QRegularExpression("^KQ")).value(0);
    server.stop(); // silent from now on: the clean-up cannot connect
    QVERIFY(finished.wait(30000));
    QCOMPARE(upload.outcome().leftovers, QStringList{QLatin1Char('/') + copy});
    QVERIFY(QFile::exists(target.home + QLatin1Char('/') + copy));

    QCOMPARE(server.start(), QString()); // the same home, a new port
    target.serverName = server.serverName();
    FtpJob job = JobFor(target, "neu");
    job.leftovers = upload.outcome().leftovers;
    QString status;
    FtpOutcome outcome;
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(0));
    QCOMPARE(outcome.leftovers, QStringList());
    QCOMPARE(target.Files(), QStringList{"ip.html"});
}

QTEST_GUILESS_MAIN(TestSecure)
#include "tst_secure.moc"
