// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads over FTP with TLS and over SFTP to real servers on 127.0.0.1:
// the page arrives, only verified servers get the password, the page keeps
// its permission bits and nothing half-done stays behind.
#include "FtpServer.h"
#include "KnownHosts.h"
#include "PureFtpd.h"
#include "ServerTrust.h"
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
    SftpUtf8,    // OpenSSH, a password with umlauts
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
    QStringList Files(const QString &folder = {}) const
    {
        return QDir(home + QLatin1Char('/') + folder)
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The same number before and after an upload: the page was written
    // where it lay, never deleted and made anew.
    quint64 Inode(const QString &name) const
    {
        struct stat st;
        return ::stat(QFile::encodeName(home + QLatin1Char('/') + name).constData(), &st) == 0
                   ? quint64(st.st_ino)
                   : 0;
    }
};

// What a server is made to do wrong, where its kind can.
struct Faults
{
    // pyftpdlib: commands answered with 550; sshd: SFTP requests denied.
    QString refuse;
    bool noRenameOver = false;   // pyftpdlib: RNTO to a name that exists refused
    bool closeAfterCopy = false; // pyftpdlib: the control connection ends after the copy's 226
    bool goneAfterCopy = false;  // pyftpdlib: the whole server ends after the copy's 226
    bool refuseDataTls = false;  // pyftpdlib with TLS: the data connection's handshake fails
};

QString Unavailable(Kind kind)
{
    if (kind == Kind::PureFtpdTls)
        return PureFtpd::unavailable();
    if (kind == Kind::Sftp || kind == Kind::SftpUtf8)
        return SshServer::unavailable();
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Faults)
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
    void knownHosts_data();
    void knownHosts();
    void knownHostsFile_data();
    void knownHostsFile();
    void permissionsKept_data();
    void permissionsKept();
    void brokenTransfer_data();
    void brokenTransfer();
    void renameRefusedRetriesBrokenTransfer();
    void renameRefused_data();
    void renameRefused();
    void copyRefused_data();
    void copyRefused();
    void copiesOnRecord_data();
    void copiesOnRecord();
    void leftoversRemovedLater();

private:
    QString Start(Kind kind, Target &target,
                  TestCertificates::Kind certificate = TestCertificates::Signed,
                  const QString &perm = QStringLiteral("elradfmwM"), const Faults &faults = {});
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
                          const QString &perm, const Faults &faults)
{
    switch (kind) {
    case Kind::PlainFtp:
    case Kind::ExplicitTls:
    case Kind::ImplicitTls: {
        FtpServer::Options options;
        options.perm = perm;
        options.refuse = faults.refuse;
        options.noRenameOver = faults.noRenameOver;
        options.closeAfterStore = faults.closeAfterCopy;
        options.exitAfterStore = faults.goneAfterCopy;
        if (faults.closeAfterCopy || faults.goneAfterCopy)
            options.faultyName = QStringLiteral("KQ*.tmp");
        options.refuseDataTls = faults.refuseDataTls;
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
    case Kind::Sftp:
    case Kind::SftpUtf8: {
        SshServer::Options options;
        options.deniedRequests = faults.refuse;
        if (kind == Kind::SftpUtf8)
            options.password = TestAccount::Password::NonAscii;
        target.ssh = std::make_unique<SshServer>(options);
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
    QTest::newRow("SFTP, password with umlauts, as UTF-8") << Kind::SftpUtf8 << false;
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
    QCOMPARE(outcome.trust.oldFingerprint,
             accepted.fingerprint); // a changed one is no first contact
    QCOMPARE(status, FtpTrustText(outcome.trust));
    QVERIFY2(status.startsWith(
                 pinned >= 0 ? QStringLiteral("WARNUNG: Das Zertifikat des Servers 127.0.0.1:")
                             : QStringLiteral("Das Zertifikat des Servers 127.0.0.1:")),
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
    QCOMPARE(target.ssh->authAttempts(), 0);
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

// Public keys made with ssh-keygen: two ed25519, one RSA.
const QByteArray kEd1 = "AAAAC3NzaC1lZDI1NTE5AAAAIKGxihBzx4xC6i7NHrb6V62pFwImy/ogzPnIfuKCNtjx";
const QByteArray kEd2 = "AAAAC3NzaC1lZDI1NTE5AAAAIDAvVnG5keu5J8hpz4PbnNROdU0J4B9OivDLEkQHKI1F";
const QByteArray kRsa =
    "AAAAB3NzaC1yc2EAAAADAQABAAAAgQCxtUeFHJMG+RXRptDs+yKGqjtLRekCgA9iSyJOYslFrCgDFo1vxPky/"
    "vNiZpQ2jSHPTK1wwWhCHf0JGZZKAq77PVvXvwwm3/sdRNyU6ZjejgLInGW2C+jZNcsPgTq1XwBmqmjf050y/"
    "VS7jbtuj0CDaVcBG91pD5lH4dDOfCl2yw==";
// As `ssh-keygen -lf` prints them.
const char kEd1Fingerprint[] = "SHA256:lTETQmU4Z+imUu5SDCaazjefaWRNZiCPeKr2kpe8nhM";
const char kRsaFingerprint[] = "SHA256:8cVGhWVC+tazAiTlBVW2XOJrIv2O1SEWdTR1QyIV9LM";

void TestSecure::knownHosts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("known"); // the key named for a changed one
    QTest::addColumn<QString>("asks");     // the key type libssh2 is to ask for

    const QByteArray ed1 = " ssh-ed25519 " + kEd1 + '\n';
    const QByteArray ed2 = " ssh-ed25519 " + kEd2 + '\n';
    const QByteArray rsa = " ssh-rsa " + kRsa + '\n';
    const QByteArray name = "[127.0.0.1]:2222";
    const QString ip = QStringLiteral("127.0.0.1");
    const QString edType = QStringLiteral("ssh-ed25519");
    const int unknown = KnownHostKey::Unknown, known = KnownHostKey::Known,
              changed = KnownHostKey::Changed, revoked = KnownHostKey::Revoked;
    // ssh-keygen -H of "[127.0.0.1]:2222" with kEd1 and of "example.org" with kEd2.
    const QByteArray hashed = "|1|/GNYlK7Zostz8VOyWU5cqLtLpwc=|4XC2uNYE0kAaezXH4aHiVo98Ny8=" + ed1;
    const QByteArray hashedOther =
        "|1|jz2lxoEtGuj7AoNu3AphQooFmaA=|GagJHmBXW/GLPxDR9QzmQVBMrUY=" + ed2;

    QTest::newRow("empty") << QByteArray() << ip << 2222 << kEd1 << unknown << QByteArray() << "";
    QTest::newRow("[host]:port") << name + ed1 << ip << 2222 << kEd1 << known << QByteArray()
                                 << edType;
    QTest::newRow("a bare host name before the right line")
        << "127.0.0.1\n" + name + ed1 << ip << 2222 << kEd1 << known << QByteArray() << edType;
    QTest::newRow("bad lines before a changed key")
        << "127.0.0.1\n"
           "|1|c2FsdA==|4XC2uNYE0kAaezXH4aHiVo98Ny8=" +
               ed2 + name + " ssh-rsa " + kEd2 + '\n' + name + " ssh-ed25519 *" + kEd2 + "\n" +
               name + " ssh-ed25519\n@mark " + name + ed2 + name + ed1
        << ip << 2222 << kEd2 << changed << kEd1 << edType;
    QTest::newRow("port 22: the bare name, any letter case")
        << "other.example,EXAMPLE.org" + ed1 << QStringLiteral("example.ORG") << 22 << kEd1 << known
        << QByteArray() << edType;
    QTest::newRow("a bare name is port 22 only")
        << "127.0.0.1" + ed1 << ip << 2222 << kEd2 << unknown << QByteArray() << "";
    QTest::newRow("wildcards") << "[127.0.0.*]:22?2" + ed1 << ip << 2222 << kEd2 << changed << kEd1
                               << edType;
    QTest::newRow("a negated pattern wins") << "[127.0.0.*]:2222,![127.0.0.1]:2222" + ed1 << ip
                                            << 2222 << kEd2 << unknown << QByteArray() << "";
    QTest::newRow("hashed, CR LF") << QByteArray(hashedOther + hashed).replace("\n", "\r\n") << ip
                                   << 2222 << kEd1 << known << QByteArray() << edType;
    QTest::newRow("hashed, changed")
        << hashedOther + hashed << ip << 2222 << kEd2 << changed << kEd1 << edType;
    QTest::newRow("hashed, another host")
        << hashedOther << ip << 2222 << kEd2 << unknown << QByteArray() << "";
    QTest::newRow("comments, blank lines, tabs, a comment after the key")
        << "# servers\r\n\r\n \t" + name + "\tssh-ed25519  " + kEd1 + " homeflag@pc\r\n"
        << ip << 2222 << kEd1 << known << QByteArray() << edType;
    QTest::newRow("@cert-authority names no host key")
        << "@cert-authority " + name + ed1 << ip << 2222 << kEd1 << unknown << QByteArray() << "";
    QTest::newRow("@revoked") << name + ed1 + "@revoked *" + ed1 << ip << 2222 << kEd1 << revoked
                              << QByteArray() << edType;
    QTest::newRow("@revoked, unknown otherwise")
        << "@revoked *" + ed2 << ip << 2222 << kEd2 << revoked << QByteArray() << "";
    QTest::newRow("@revoked, another key")
        << "@revoked *" + ed2 + name + ed1 << ip << 2222 << kEd1 << known << QByteArray() << edType;
    QTest::newRow("@revoked for another host") << "@revoked other.example" + ed1 + name + ed1 << ip
                                               << 2222 << kEd1 << known << QByteArray() << edType;
    QTest::newRow("another key type known")
        << name + rsa << ip << 2222 << kEd1 << changed << kRsa << "ssh-rsa";
    QTest::newRow("two types known: the changed one of the offered type named")
        << name + rsa + name + ed2 << ip << 2222 << kEd1 << changed << kEd2 << edType;
    QTest::newRow("one of two keys")
        << name + ed2 + name + ed1 << ip << 2222 << kEd1 << known << QByteArray() << edType;
}

// The file read as ssh reads it: what it cannot use is skipped, and the rest
// still counts.
void TestSecure::knownHosts()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, offered);
    QFETCH(int, status);
    QFETCH(QByteArray, known);
    QFETCH(QString, asks);
    const KnownHostKey match = CheckKnownHost(file, host, port, QByteArray::fromBase64(offered));
    QCOMPARE(int(match.status), status);
    QCOMPARE(match.known.toBase64(), known);
    QCOMPARE(SshKeyType(PreferredKnownKey(file, host, port)), asks);
}

void TestSecure::knownHostsFile_data()
{
    // %NAME% "[127.0.0.1]:port", %KEY% the server's "ssh-ed25519 AAAA…",
    // %HASHED% the line with the name hashed by ssh-keygen.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");    // the server's key, as after publish --trust
    QTest::addColumn<int>("refused");      // FtpTrust::Kind; None: uploads
    QTest::addColumn<QString>("old");      // the fingerprint named as known before
    QTest::addColumn<QByteArray>("after"); // the file afterwards; empty: unchanged

    QTest::newRow("a bad line before the known key")
        << QByteArray("127.0.0.1\n%NAME% %KEY%\n") << false << int(FtpTrust::None) << QString()
        << QByteArray();
    QTest::newRow("hashed, CR LF") << QByteArray("# mine\r\n%HASHED%\r\n") << false
                                   << int(FtpTrust::None) << QString() << QByteArray();
    QTest::newRow("unknown, accepted: a line of its own")
        << "other.example ssh-ed25519 " + kEd1 << true << int(FtpTrust::None) << QString()
        << "other.example ssh-ed25519 " + kEd1 + "\n%NAME% %KEY%\n";
    QTest::newRow("a bad line before a changed key, accepted anyway")
        << "127.0.0.1\n%NAME% ssh-ed25519 " + kEd1 + '\n'
        << true << int(FtpTrust::ChangedHostKey) << QString::fromLatin1(kEd1Fingerprint)
        << QByteArray();
    QTest::newRow("@revoked, accepted anyway")
        << QByteArray("@revoked * %KEY%\n") << true << int(FtpTrust::RevokedHostKey) << QString()
        << QByteArray();
    QTest::newRow("only another key type known, accepted anyway")
        << "%NAME% ssh-rsa " + kRsa + '\n'
        << true << int(FtpTrust::ChangedHostKey) << QString::fromLatin1(kRsaFingerprint)
        << QByteArray();
}

// Against a real sshd: a refused key gets neither user nor password, not
// even a question which login methods there are.
void TestSecure::knownHostsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QFETCH(int, refused);
    QFETCH(QString, old);
    QFETCH(QByteArray, after);
    SKIP_UNLESS_AVAILABLE(Kind::Sftp);
    Target target;
    QCOMPARE(Start(Kind::Sftp, target), QString());
    target.Put(QStringLiteral("ip.html"), "alt", 0644);
    FtpJob job = JobFor(target, "neu");
    const auto fill = [&target](QByteArray text) {
        const QString line = target.ssh->knownHostsLine();
        return text.replace("%NAME%", line.section(' ', 0, 0).toLatin1())
            .replace("%KEY%", line.section(' ', 1).toLatin1())
            .replace("%HASHED%", target.ssh->hashedKnownHostsLine().toLatin1());
    };
    file = fill(file);
    QFile hosts(job.knownHostsFile);
    QVERIFY(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hosts.write(file);
    hosts.close();
    QVERIFY(hosts.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (accepted)
        job.acceptedHostKey = target.ssh->hostKeyFingerprint();

    QString status;
    FtpOutcome outcome;
    const int16_t result = FtpUploadSingleFile(job, status, &outcome);
    QCOMPARE(int(outcome.trust.kind), refused);
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    QCOMPARE(hosts.readAll(), after.isEmpty() ? file : fill(after));
    hosts.close();
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(job.knownHostsFile).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    if (refused == FtpTrust::None) {
        QCOMPARE(result, int16_t(0));
        QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray("neu"));
        QVERIFY(target.ssh->authAttempts() > 0);
        return;
    }
    QCOMPARE(result, int16_t(-1));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray("alt"));
    QCOMPARE(target.ssh->authAttempts(), 0);
    QCOMPARE(status, FtpTrustText(outcome.trust));
    QCOMPARE(outcome.trust.fingerprint, target.ssh->hostKeyFingerprint());
    QCOMPARE(outcome.trust.oldFingerprint, old);
    if (refused == FtpTrust::ChangedHostKey) {
        QVERIFY2(status.startsWith(QStringLiteral("WARNUNG: ")) && status.contains(old) &&
                     status.contains(target.ssh->hostKeyFingerprint()),
                 qPrintable(status));
    } else {
        QCOMPARE(status, QStringLiteral("Der Schlüssel des SFTP-Servers %1 (ssh-ed25519 %2) ist "
                                        "widerrufen (@revoked in %3). Nichts hochgeladen")
                             .arg(target.serverName.mid(7), target.ssh->hostKeyFingerprint(),
                                  job.knownHostsFile));
    }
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

void TestSecure::renameRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("mode");    // of the page before; -1 no page yet
    QTest::addColumn<bool>("direct"); // stored under its own name: the server renames nothing

    Faults rnto, noRenames, notOver, sftpNoRenames;
    rnto.refuse = QStringLiteral("RNTO");
    noRenames.refuse = QStringLiteral("RNFR,RNTO");
    notOver.noRenameOver = true;
    sftpNoRenames.refuse = QStringLiteral("rename,posix-rename");
    QTest::newRow("pyftpdlib, RNTO refused") << Kind::PlainFtp << rnto << 0640 << true;
    QTest::newRow("pyftpdlib, RNFR refused") << Kind::PlainFtp << noRenames << 0640 << true;
    QTest::newRow("pyftpdlib, RNTO refused, new page") << Kind::PlainFtp << rnto << -1 << true;
    QTest::newRow("pyftpdlib, not over a name that exists")
        << Kind::PlainFtp << notOver << 0640 << false;
    QTest::newRow("SFTP, no renames") << Kind::Sftp << sftpNoRenames << 0640 << true;
    QTest::newRow("SFTP, no renames, new page") << Kind::Sftp << sftpNoRenames << -1 << true;
    // OpenSSH's own rename does not replace a file that exists.
    QTest::newRow("SFTP, not over a name that exists") << Kind::Sftp << Faults{} << 0640 << false;
}

// A server that will not rename the copy over the page: the page is never
// deleted before something replaces it, and keeps its bits. One that renames
// nothing gets the page overwritten where it lies.
void TestSecure::renameRefused()
{
    QFETCH(Kind, kind);
    QFETCH(Faults, faults);
    QFETCH(int, mode);
    QFETCH(bool, direct);
    SKIP_UNLESS_AVAILABLE(kind);
    Target target;
    QCOMPARE(Start(kind, target, TestCertificates::Signed, QStringLiteral("elradfmwM"), faults),
             QString());
    if (mode >= 0)
        target.Put(QStringLiteral("ip.html"), "alt", mode);
    const quint64 inode = target.Inode(QStringLiteral("ip.html"));

    QString status;
    FtpOutcome outcome;
    QCOMPARE(FtpUploadSingleFile(JobFor(target, "neu"), status, &outcome), int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(target.Content(QStringLiteral("ip.html")), QByteArray("neu"));
    QCOMPARE(target.Files(), QStringList{"ip.html"});
    QCOMPARE(outcome.leftovers, QStringList());
    if (mode >= 0) {
        QCOMPARE(target.Mode(QStringLiteral("ip.html")), mode);
        if (direct)
            QCOMPARE(target.Inode(QStringLiteral("ip.html")), inode);
    }
    if (!target.ftp)
        return;
    const QStringList commands =
        target.ftp->commands().filter(QRegularExpression("^(STOR|SITE|RNFR|RNTO|DELE) "));
    QVERIFY2(!commands.contains(QStringLiteral("DELE /ip.html")), qPrintable(commands.join(" | ")));
    const QString copy = commands.value(0).mid(5);
    if (direct && mode >= 0) { // the bits given again after the page's own transfer
        QCOMPARE(commands.mid(commands.lastIndexOf(QStringLiteral("STOR /ip.html"))),
                 (QStringList{"STOR /ip.html", "SITE CHMOD 0640 /ip.html"}));
    } else if (!direct) { // the page aside, the copy into its place, the old page removed
        const QStringList tail =
            commands.mid(commands.indexOf(QStringLiteral("RNTO /ip.html")) + 1);
        QCOMPARE(tail.size(), 5);
        const QString aside = tail[1].mid(5);
        QVERIFY2(QRegularExpression("^/KQ[0-9A-F]{8}\\.tmp$").match(aside).hasMatch() &&
                     aside != copy,
                 qPrintable(tail.join(" | ")));
        QCOMPARE(tail, (QStringList{"RNFR /ip.html", "RNTO " + aside, "RNFR " + copy,
                                    "RNTO /ip.html", "DELE " + aside}));
    }
}

void TestSecure::copyRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("mode");
    QTest::newRow("pure-ftpd, 0666") << Kind::PureFtpdTls << 0666;
    QTest::newRow("pure-ftpd, 0640") << Kind::PureFtpdTls << 0640;
    QTest::newRow("SFTP, 0666") << Kind::Sftp << 0666;
}

// A folder the account may not write, with a page it may: no copy can be
// made there, so the page is overwritten where it lies and keeps its bits.
void TestSecure::copyRefused()
{
    QFETCH(Kind, kind);
    QFETCH(int, mode);
    SKIP_UNLESS_AVAILABLE(kind);
    Target target;
    QCOMPARE(Start(kind, target), QString());
    target.Put(QStringLiteral("web/ip.html"), "alt", mode);
    const QByteArray folder = QFile::encodeName(target.home + QStringLiteral("/web"));
    QCOMPARE(::chmod(folder.constData(), 0555), 0);
    const quint64 inode = target.Inode(QStringLiteral("web/ip.html"));
    FtpJob job = JobFor(target, "neu");
    job.remoteDirectory = QStringLiteral("web");
    QStringList kept;
    job.keepLeftovers = [&kept](const QStringList &paths) { kept = paths; };

    QString status;
    FtpOutcome outcome;
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(target.Content(QStringLiteral("web/ip.html")), QByteArray("neu"));
    QCOMPARE(target.Mode(QStringLiteral("web/ip.html")), mode);
    QCOMPARE(target.Inode(QStringLiteral("web/ip.html")), inode);
    QCOMPARE(target.Files(QStringLiteral("web")), QStringList{"ip.html"});
    QCOMPARE(outcome.leftovers, QStringList());
    QCOMPARE(kept, QStringList());
}

void TestSecure::copiesOnRecord_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<int>("mode"); // of the page before; -1 no page yet
    Faults closed, gone, tls;
    closed.closeAfterCopy = true;
    gone.goneAfterCopy = true;
    tls.refuseDataTls = true;
    QTest::newRow("connection lost after the copy's 226") << Kind::PlainFtp << closed << 0640;
    QTest::newRow("connection lost after the copy's 226, new page")
        << Kind::PlainFtp << closed << -1;
    QTest::newRow("server gone after the copy's 226") << Kind::PlainFtp << gone << 0640;
    QTest::newRow("server gone after the copy's 226, new page") << Kind::PlainFtp << gone << -1;
    QTest::newRow("TLS refused on the data connection, explicit")
        << Kind::ExplicitTls << tls << 0640;
    QTest::newRow("TLS refused on the data connection, implicit")
        << Kind::ImplicitTls << tls << 0640;
}

// Whatever breaks once the copy's STOR went out, every copy on the server is
// on record, as the settings hold it, and is gone after the next session; the
// page is the old or the new one, with its bits.
void TestSecure::copiesOnRecord()
{
    QFETCH(Kind, kind);
    QFETCH(Faults, faults);
    QFETCH(int, mode);
    Target target;
    QCOMPARE(Start(kind, target, TestCertificates::Signed, QStringLiteral("elradfmwM"), faults),
             QString());
    if (mode >= 0)
        target.Put(QStringLiteral("ip.html"), "alt", mode);
    FtpJob job = JobFor(target, "neu");
    QStringList kept; // LeftoverFiles for this server
    job.keepLeftovers = [&kept](const QStringList &paths) { kept = paths; };
    const auto copies = [&target] {
        return target.Files().filter(QRegularExpression("^KQ[0-9A-F]{8}\\.tmp$"));
    };

    for (int session = 0; session < 2; ++session) {
        if (session) { // the server back, where it ended, on a new port
            target.ftp->stop();
            QCOMPARE(target.ftp->start(), QString());
            job.serverName = target.serverName.section(':', 0, -2) +
                             QStringLiteral(":%1").arg(target.ftp->port());
        }
        const QStringList before = copies();
        job.leftovers = kept;
        QString status;
        FtpOutcome outcome;
        const int16_t result = FtpUploadSingleFile(job, status, &outcome);
        QCOMPARE(kept, outcome.leftovers);
        if (session == 0 && faults.refuseDataTls) // named as what failed, not as a refusal
            QVERIFY2(status.contains("verschlüsselte Datenverbindung abgelehnt"),
                     qPrintable(status));
        for (const QString &copy : copies()) {
            QVERIFY2(kept.contains(QLatin1Char('/') + copy) && !before.contains(copy),
                     qPrintable(copy + QStringLiteral(" on record: ") + kept.join(' ') +
                                QStringLiteral("; ") + status));
        }
        // Never a cut page.
        const QByteArray page = target.Content(QStringLiteral("ip.html"));
        QVERIFY2(result == 0 ? page == "neu" : page == "alt" || page == "neu" || page.isEmpty(),
                 qPrintable(status));
        if (mode >= 0)
            QCOMPARE(target.Mode(QStringLiteral("ip.html")), mode);
    }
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
