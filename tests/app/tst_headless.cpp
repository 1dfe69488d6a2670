// SPDX-License-Identifier: GPL-3.0-or-later
// The real program without its window, against a real FTP server, inside a
// network namespace of this test whose adapter addresses the test changes.
#include "AppSettings.h"
#include "FtpServer.h"
#include "SettingNames.h"
#include "Settings.h"
#include "SmtpServer.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"
#include "TrustedServers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <unistd.h>

namespace {

// Why no namespace of our own could be made; empty when this process has one.
QString g_noNamespace;

bool WriteProcFile(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return written;
}

// Before Qt starts a thread: a user namespace needs a single-threaded process.
void EnterNetworkNamespace()
{
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNET) != 0)
            g_noNamespace = QStringLiteral("unshare(CLONE_NEWNET) failed");
        return;
    }
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0 ||
        !WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
        g_noNamespace = QStringLiteral("no user and network namespace for this user");
}

const QByteArray kWrapper = "<meta http-equiv=\"refresh\" content=\"0; url=http://%IP%:8080/\">\n";

QByteArray Page(const QByteArray &address)
{
    return QByteArray(kWrapper).replace("%IP%", address);
}

// Every line of a service's log starts with the local date and time.
const QRegularExpression kLogLine(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\S"));

} // namespace

class TestHeadless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void publish_data();
    void publish();
    void publishTrustsWhatWasCompared_data();
    void publishTrustsWhatWasCompared();
    void serviceFollowsAddressChanges();
    void serviceEndsOnLastAddress_data();
    void serviceEndsOnLastAddress();
    void servicePublishesOnTimer();
    void serviceSurvivesItsUploadChild();

private:
    bool Ip(const QString &command) const;
    // Runs the commands in one "ip -batch" process: thousands of changes
    // within a fraction of a second.
    bool IpBatch(const QStringList &commands) const;
    void StoreSettings(const QString &password, bool byTimer, bool invite = false);
    QByteArray SettingsBytes() const;
    QProcess *StartService();
    // Waits for the page with this address; collects the log meanwhile.
    bool WaitForPage(const QByteArray &address, int seconds);
    void CollectLog();
    // Ends the service with SIGTERM; false when it did not end in order soon.
    bool EndService();

    std::unique_ptr<TemporaryHome> m_home;
    std::unique_ptr<FtpServer> m_server;
    QString m_scheme; // in front of the server's name in the settings, e.g. "ftpes://"
    std::unique_ptr<QProcess> m_service;
    QString m_log;
};

bool TestHeadless::Ip(const QString &command) const
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), QProcess::splitCommand(command));
    return ip.waitForFinished(5000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

bool TestHeadless::IpBatch(const QStringList &commands) const
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    if (!ip.waitForStarted(5000))
        return false;
    ip.write(commands.join(QLatin1Char('\n')).toLatin1() + '\n');
    ip.closeWriteChannel();
    return ip.waitForFinished(30000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

void TestHeadless::initTestCase()
{
    if (!g_noNamespace.isEmpty())
        QSKIP(qPrintable(g_noNamespace));
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
        QSKIP("ip is not installed");
    if (!Ip(QStringLiteral("link set lo up")) || !Ip(QStringLiteral("link add ifb0 type ifb")) ||
        !Ip(QStringLiteral("link set ifb0 up")))
        QSKIP("no ifb adapter in the namespace");
    // Never the user's keyring: without a session bus the passwords stay in the file.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The log lines compared below are German unless a row says otherwise.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void TestHeadless::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    QFile wrapper(m_home->filePath(QStringLiteral("weiterleitung.html")));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(kWrapper);
    QVERIFY(Ip(QStringLiteral("addr add 203.0.113.5/24 dev ifb0")));
    m_server = std::make_unique<FtpServer>();
    QCOMPARE(m_server->start(), QString());
    m_scheme.clear();
    m_log.clear();
}

void TestHeadless::cleanup()
{
    if (m_service && m_service->state() != QProcess::NotRunning) {
        m_service->kill();
        m_service->waitForFinished();
    }
    m_service.reset();
    m_server.reset();
    Ip(QStringLiteral("addr flush dev ifb0"));
    m_home.reset();
}

// As the window stores them: publisher for dial-in, watching the adapter.
void TestHeadless::StoreSettings(const QString &password, bool byTimer, bool invite)
{
    StoredSettings s;
    s.ftp = {m_scheme + m_server->serverName(),
             QString(),
             m_server->options().user,
             password,
             m_home->filePath(QStringLiteral("weiterleitung.html")),
             QStringLiteral("ip.html"),
             QStringLiteral("1")};
    s.updateType = byTimer ? 1 : 0;
    s.accessType = 0;
    s.passive = 1;
    s.inviteChecked = invite ? 1 : 0;
    s.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    QVERIFY(SaveMainSettings(s));
}

QByteArray TestHeadless::SettingsBytes() const
{
    QFile file(m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestHeadless::publish_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("byMail"); // an invitation through a real mail server
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("lan"); // no IP-report service answers
    QTest::newRow("uploaded") << "secret" << 0
                              << "Die aktuelle IP lautet 203.0.113.5, IP-Daten hochgeladen" << false
                              << "de_DE.UTF-8" << false;
    QTest::newRow("wrong password")
        << "falsch-123" << 1 << "FTP-Upload-Problem: " << false << "de_DE.UTF-8" << false;
    QTest::newRow("uploaded and invited by mail")
        << "secret" << 0 << "Die aktuelle IP lautet 203.0.113.5, IP-Daten hochgeladen" << true
        << "de_DE.UTF-8" << false;
    QTest::newRow("English system")
        << "falsch-123" << 1
        << "FTP upload problem: InternetConnect error code: 67 Message: Login refused (wrong user "
           "name or password)"
        << false << "en_US.UTF-8" << false;
    QTest::newRow("no address learned")
        << "secret" << 1 << "Die aktuelle IP konnte nicht ermittelt werden" << false
        << "de_DE.UTF-8" << true;
}

// One publication, whatever "active" says: the page byte for byte on the
// server, or exit status 1 with the reason; the password in no output.
void TestHeadless::publish()
{
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(bool, byMail);
    QFETCH(QString, lang);
    QFETCH(bool, lan);
    StoreSettings(password, false, byMail);
    QVERIFY(SavePublisherActive(false));
    if (lan) {
        StoredSettings stored = LoadSettings();
        stored.accessType = 1;
        QVERIFY(SaveMainSettings(stored));
        QVERIFY(
            SaveAppSetting(QStringLiteral("IpReportUrl"), QStringLiteral("http://127.0.0.1:1/")));
        QVERIFY(SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services")));
    }
    TestCertificates certs;
    std::optional<AuthorityInEnvironment> trusted; // for the program started below
    std::unique_ptr<SmtpServer> mail;
    const QString mailPassword = QStringLiteral("geheim");
    if (byMail) {
        QCOMPARE(certs.create(), QString());
        trusted.emplace(certs);
        mail = std::make_unique<SmtpServer>(
            SmtpServer::Options{.certFile = certs.certFile(TestCertificates::Signed),
                                .keyFile = certs.keyFile(TestCertificates::Signed)});
        QCOMPARE(mail->start(), QString());
        QVERIFY(SaveInviteSettings({QStringLiteral("ich@example.org"), mailPassword,
                                    QStringLiteral("du@example.org"), QStringLiteral("Neu: %IP%")},
                                   mail->url()));
    }

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), lang);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("publish")});
    QVERIFY(program.waitForFinished(30000));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(says), qPrintable(err));
    for (const QString &line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(kLogLine.match(line).hasMatch(), qPrintable(line));
    for (const QString &secret : {password, m_server->options().password, mailPassword})
        QVERIFY(!out.contains(secret) && !err.contains(secret));
    if (mail) {
        QCOMPARE(mail->mails().size(), 1);
        QVERIFY(mail->mails()[0].data.endsWith("\r\n\r\nNeu: 203.0.113.5\r\n"));
    }
    if (exitCode == 0)
        QCOMPARE(m_server->fileContent("ip.html"), Page("203.0.113.5"));
    else
        QVERIFY(!m_server->files().contains(QStringLiteral("ip.html")));
}

void TestHeadless::publishTrustsWhatWasCompared_data()
{
    QTest::addColumn<bool>("changed");  // another certificate was trusted for the server
    QTest::addColumn<QString>("trust"); // the option; "RIGHT" stands for the right fingerprint
    QTest::addColumn<int>("exitCode");
    QTest::newRow("first contact, --trust") << false << "--trust" << 0;
    QTest::newRow("first contact, the fingerprint compared") << false << "--trust=RIGHT" << 0;
    QTest::newRow("first contact, another fingerprint")
        << false
        << "--trust=00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
           "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF"
        << 1;
    QTest::newRow("changed, --trust: refused") << true << "--trust" << 1;
    QTest::newRow("changed, the fingerprint compared") << true << "--trust=RIGHT" << 0;
}

// A self-signed certificate: "publish --trust" takes a server met for the
// first time, "--trust=FINGERPRINT" exactly the certificate compared, and a
// changed certificate only that way. The fingerprint is in the log before
// anything the server chose.
void TestHeadless::publishTrustsWhatWasCompared()
{
    QFETCH(bool, changed);
    QFETCH(QString, trust);
    QFETCH(int, exitCode);
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    FtpServer::Options options;
    options.tls = FtpServer::Tls::Explicit;
    options.certFile = certs.certFile(TestCertificates::SelfSigned);
    options.keyFile = certs.keyFile(TestCertificates::SelfSigned);
    m_server = std::make_unique<FtpServer>(options);
    QCOMPARE(m_server->start(), QString());
    m_scheme = QStringLiteral("ftpes://");
    StoreSettings(QStringLiteral("secret"), false);
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    const QString fingerprint = TestCertificates::fingerprint(options.certFile);
    const QString before =
        TestCertificates::fingerprint(certs.certFile(TestCertificates::OtherSelfSigned));
    if (changed)
        TrustCertificate(hostPort, {before, QStringLiteral("sha256//AAAA")});

    QProcess program;
    program.start(QStringLiteral(HOMEFLAG_EXE),
                  {QStringLiteral("publish"), QString(trust).replace("RIGHT", fingerprint)});
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
    QVERIFY2(err.contains(fingerprint), qPrintable(err));
    QVERIFY2(err.indexOf(fingerprint) < err.indexOf(QStringLiteral("Ausgestellt für")),
             qPrintable(err));
    QCOMPARE(err.contains(QStringLiteral("hat sich GEÄNDERT")), changed);
    const std::optional<PinnedCertificate> pin = TrustedCertificate(hostPort);
    if (exitCode == 0) {
        QCOMPARE(m_server->fileContent("ip.html"), Page("203.0.113.5"));
        QVERIFY(pin && pin->fingerprint == fingerprint);
    } else {
        QVERIFY(!m_server->files().contains(QStringLiteral("ip.html")));
        QCOMPARE(pin.has_value(), changed);
        if (pin)
            QCOMPARE(pin->fingerprint, before);
    }
}

QProcess *TestHeadless::StartService()
{
    m_service = std::make_unique<QProcess>();
    m_service->start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("--headless")});
    return m_service->waitForStarted() ? m_service.get() : nullptr;
}

void TestHeadless::CollectLog()
{
    m_log += QString::fromUtf8(m_service->readAllStandardError());
}

bool TestHeadless::WaitForPage(const QByteArray &address, int seconds)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired() && m_service->state() == QProcess::Running) {
        m_service->waitForReadyRead(200);
        CollectLog();
        if (m_server->fileContent("ip.html") == Page(address))
            return true;
    }
    return false;
}

bool TestHeadless::EndService()
{
    ::kill(static_cast<pid_t>(m_service->processId()), SIGTERM);
    const bool ended = m_service->waitForFinished(5000);
    CollectLog();
    return ended && m_service->exitStatus() == QProcess::NormalExit && m_service->exitCode() == 0;
}

// Watch mode: the address at start is published, and again after each
// change; the window's status texts are the log, one dated line each; no
// QtGui or QtWidgets is mapped; SIGTERM ends it in order with the settings
// as they were.
void TestHeadless::serviceFollowsAddressChanges()
{
    StoreSettings(QStringLiteral("secret"), false);
    const QByteArray settings = SettingsBytes();
    QVERIFY(StartService());
    QVERIFY2(WaitForPage("203.0.113.5", 20), qPrintable(m_log));

    QVERIFY(Ip(QStringLiteral("addr flush dev ifb0")));
    QVERIFY(Ip(QStringLiteral("addr add 198.51.100.7/24 dev ifb0")));
    QVERIFY2(WaitForPage("198.51.100.7", 20), qPrintable(m_log));

    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_service->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(mapped.contains("libQt6Core"));
    QVERIFY(!mapped.contains("libQt6Gui") && !mapped.contains("libQt6Widgets"));
    // Its uploads ran in child processes that are gone.
    QVERIFY(!mapped.contains("libcurl"));

    QVERIFY2(EndService(), qPrintable(m_log));
    QCOMPARE(SettingsBytes(), settings);
    const QStringList lines = m_log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        QVERIFY2(kLogLine.match(line).hasMatch(), qPrintable(line));
    for (const char *status : {"Die aktuelle IP lautet 198.51.100.7 ... starte FTP-Upload ...",
                               "Die aktuelle IP lautet 198.51.100.7, IP-Daten hochgeladen ["}) {
        QVERIFY2(m_log.contains(QString::fromUtf8(status)), qPrintable(m_log));
    }
    QVERIFY(!m_log.contains(QStringLiteral("secret")));
}

void TestHeadless::serviceEndsOnLastAddress_data()
{
    QTest::addColumn<int>("changes");   // between the two addresses, after the first page
    QTest::addColumn<int>("batches");   // each a separate burst, a moment apart
    QTest::addColumn<QString>("final"); // where the adapter ends
    QTest::newRow("thousands, ending on the other") << 2001 << 1 << "198.51.100.7";
    QTest::newRow("thousands, ending where it began") << 2000 << 1 << "203.0.113.5";
    QTest::newRow("bursts during uploads, ending on the other") << 101 << 19 << "198.51.100.7";
    QTest::newRow("bursts during uploads, ending where it began") << 100 << 20 << "203.0.113.5";
    QTest::newRow("back and forth, then a third") << 2000 << 1 << "192.0.3.9";
}

// However fast the adapter's address flaps, the page ends on the address it
// ends on, and stays there.
void TestHeadless::serviceEndsOnLastAddress()
{
    QFETCH(int, changes);
    QFETCH(int, batches);
    QFETCH(QString, final);
    StoreSettings(QStringLiteral("secret"), false);
    QVERIFY(StartService());
    QVERIFY2(WaitForPage("203.0.113.5", 20), qPrintable(m_log));

    const QStringList addresses{QStringLiteral("203.0.113.5"), QStringLiteral("198.51.100.7")};
    QString current = addresses[0];
    QStringList commands;
    for (int i = 1; i <= changes * batches; ++i) {
        const QString next = addresses[i % 2];
        commands << QStringLiteral("address add %1/24 dev ifb0").arg(next)
                 << QStringLiteral("address del %1/24 dev ifb0").arg(current);
        current = next;
        if (i % changes == 0) {
            QVERIFY(IpBatch(commands));
            commands.clear();
            m_service->waitForReadyRead(30); // a moment, a publication may start
            CollectLog();
        }
    }
    if (current != final) {
        QVERIFY(IpBatch({QStringLiteral("address add %1/24 dev ifb0").arg(final),
                         QStringLiteral("address del %1/24 dev ifb0").arg(current)}));
    }
    QVERIFY2(WaitForPage(final.toLatin1(), 20), qPrintable(m_log));
    // Past the watcher's next look and an upload that may still run: it stays.
    for (const QDeadlineTimer settle(8000); !settle.hasExpired();) {
        m_service->waitForReadyRead(200);
        CollectLog();
    }
    QCOMPARE(m_server->fileContent("ip.html"), Page(final.toLatin1()));
    QVERIFY2(EndService(), qPrintable(m_log));
}

// Timer mode publishes every interval (one minute), an unchanged address too.
void TestHeadless::servicePublishesOnTimer()
{
    StoreSettings(QStringLiteral("secret"), true);
    QVERIFY(StartService());
    QVERIFY2(WaitForPage("203.0.113.5", 75), qPrintable(m_log));
    QVERIFY2(EndService(), qPrintable(m_log));
}

// The upload's child process ends abnormally: the service says so, goes on,
// and its next upload works.
void TestHeadless::serviceSurvivesItsUploadChild()
{
    StoreSettings(QStringLiteral("secret"), false);
    QVERIFY(StartService());
    QVERIFY2(WaitForPage("203.0.113.5", 20), qPrintable(m_log));

    // A server that accepts and never answers holds the next upload's child.
    m_server->suspend();
    QVERIFY(Ip(QStringLiteral("addr flush dev ifb0")));
    QVERIFY(Ip(QStringLiteral("addr add 198.51.100.7/24 dev ifb0")));
    const QString service = QString::number(m_service->processId());
    QByteArray child;
    for (const QDeadlineTimer deadline(20000); child.isEmpty() && !deadline.hasExpired();) {
        m_service->waitForReadyRead(100);
        CollectLog();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(service));
        if (children.open(QIODevice::ReadOnly))
            child = children.readAll().trimmed();
    }
    QVERIFY2(!child.isEmpty(), qPrintable(m_log));
    QVERIFY(::kill(static_cast<pid_t>(child.split(' ').first().toInt()), SIGKILL) == 0);
    const QString ended = QStringLiteral("Der Übertragungsprozess endete unerwartet");
    for (const QDeadlineTimer deadline(20000); !m_log.contains(ended) && !deadline.hasExpired();) {
        m_service->waitForReadyRead(200);
        CollectLog();
    }
    QVERIFY2(m_log.contains(QStringLiteral("FTP-Upload-Problem: ") + ended), qPrintable(m_log));

    m_server->resume();
    QVERIFY(Ip(QStringLiteral("addr flush dev ifb0")));
    QVERIFY(Ip(QStringLiteral("addr add 192.0.3.9/24 dev ifb0")));
    QVERIFY2(WaitForPage("192.0.3.9", 30), qPrintable(m_log));
    QVERIFY2(EndService(), qPrintable(m_log));
    QVERIFY(!m_log.contains(QStringLiteral("secret")));
}

int main(int argc, char **argv)
{
    EnterNetworkNamespace();
    QCoreApplication app(argc, argv);
    TestHeadless test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_headless.moc"
