// SPDX-License-Identifier: GPL-3.0-or-later
// The targets of a publication, the page and the DNS names, against a real
// FTP server and the DNS stub on loopback, the names' state in a temporary
// XDG_STATE_HOME; the names' check at the DNS-over-HTTPS stub.
#include "DnsStub.h"
#include "DohStub.h"
#include "FakeControls.h"
#include "FollowUp.h"
#include "FreePorts.h"
#include "FtpServer.h"
#include "InetCtrl.h"
#include "Publisher.h"
#include "PublisherTexts.h"
#include "Retry.h"
#include "TestCertificates.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Runs each configured publication target (the FTP page and the DynDNS2 names) against loopback
// servers and checks what the publisher did: the status line, the requests the DNS stub recorded,
// the FTP logins and uploaded file, and the history written by the follow-up check. Every test
// function gets a fresh temporary directory, DNS stub, fake controls and publisher from init, and
// cleanup tears them down again. The publisher reads the time and the addresses through lambdas
// over m_now, m_address and m_address6, so a test moves time and changes addresses simply by
// setting these members. Tests then call Publish or Tick_Timer and wait for PublicationRunning to
// turn false before they compare.
const QString kUser = QStringLiteral("heim@example.org");
const QString kSecret = QStringLiteral("geheim-1234");
const QString kHost = QStringLiteral("heim.example.org");
const QString kUpdate = QStringLiteral("/nic/update?hostname=heim.example.org&myip=");

// Counts the USER commands the FTP server recorded, which the tests read as the number of times
// the page target logged in.
qsizetype Logins(const FtpServer &server)
{
    return server.commands().filter(QStringLiteral("USER ")).size();
}

} // namespace

// QTest runs initTestCase once, then init and cleanup around each test function, and each function
// with a _data companion once per row.
class TestTargets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void targets_data();
    void targets();
    void retryRunsOnlyTheFailedTarget_data();
    void retryRunsOnlyTheFailedTarget();
    void stoppedUntilTheSettingsChange();
    void restartAndFlappingAddress();
    void namesChecked_data();
    void namesChecked();

private:
    // The own DynDNS2 server at the stub, keeping the given records.
    DnsName Name(const QString &records) const;
    // Writes a template holding only %IP% and points the controls' FTP fields at it, so a good
    // upload leaves ip.html equal to the bare address.
    void FillFtpData(const FtpServer &server, const QString &password);
    void MakePublisher();
    // Starts a publication (manual or watch) and waits up to 15 s for it to end.
    void Publish(bool manual);
    // Targets the stub received, in arrival order, with a marker entry wherever the credentials
    // were wrong.
    QStringList Sent() const;
    // Suffix the status lines end with, e.g. " [" + TimeOfDayText(14:05:30) + "]" for the clock
    // that init sets.
    QString Stamp() const { return QStringLiteral(" [") + TimeOfDayText(m_now.time()) + ']'; }
    // Next-try text for the time the given number of seconds after m_now, as the publisher words
    // it after a failure.
    QString NextTryIn(int seconds) const
    {
        return NextTryText(m_now.addSecs(seconds), m_now.date());
    }
    // Fills in %S (the time stamp) and %N (the next try in 30 s).
    QString Expected(QString text) const
    {
        return text.replace(QStringLiteral("%S"), Stamp())
            .replace(QStringLiteral("%N"), NextTryIn(30));
    }

    // Created once in initTestCase and shared by the DNS stub and the DoH stub of every test.
    TestCertificates m_certs;
    // Emplaced only after the certificate files exist, and kept for the whole run.
    std::optional<AuthorityInEnvironment> m_authority;
    // Recreated for each test function, so no state file or config carries over between tests.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::optional<DnsStub> m_stub;
    std::unique_ptr<FakeControls> m_controls;
    std::unique_ptr<InetCtrl> m_inet;
    std::unique_ptr<Publisher> m_publisher;
    // The publisher's clock; time moves only when a test adds seconds to it.
    QDateTime m_now;
    // Empty means no IPv4 address can be found, as in the row "AAAA only, no IPv4 needed".
    QString m_address;
    QString m_address6;
};

void TestTargets::initTestCase()
{
    // create returns an error text that is empty on success, so a failure prints the reason.
    QCOMPARE(m_certs.create(), QString());
    m_authority.emplace(m_certs);
}

void TestTargets::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // The variables point into the temp dir before the stub and the publisher are built, so the
    // names' state file is written there.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_temp->filePath("state")));
    m_stub.emplace(m_certs.certFile(TestCertificates::Signed),
                   m_certs.keyFile(TestCertificates::Signed));
    // The dyndns2 script accepts exactly these credentials; the tests swap in other scripts to
    // make the name fail.
    QVERIFY(m_stub->setScript({{"dyndns2", QJsonObject{{"user", kUser}, {"password", kSecret}}}}));
    QCOMPARE(m_stub->start(), QString());
    m_controls = std::make_unique<FakeControls>();
    m_controls->appActive = 1;
    m_controls->byTimer = false;
    m_inet = std::make_unique<InetCtrl>();
    // A fixed moment makes Stamp and NextTryIn predictable.
    m_now = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 30));
    m_address = QStringLiteral("84.1.2.3");
    m_address6.clear();
    // Built last, because the publisher is made from the controls and the InetCtrl.
    MakePublisher();
}

void TestTargets::cleanup()
{
    // Teardown runs in reverse order of construction: the publisher goes first, and the temp dir
    // goes only after the variables no longer point into it.
    m_publisher.reset();
    m_inet.reset();
    m_controls.reset();
    m_stub.reset();
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
    m_temp.reset();
}

DnsName TestTargets::Name(const QString &records) const
{
    DnsName name;
    name.provider = QStringLiteral("dyndns2");
    name.hostname = kHost;
    // "A" keeps only A and "AAAA" keeps only AAAA; any other value, such as "both", keeps both
    // records.
    name.keepA = records != QLatin1String("AAAA");
    name.keepAAAA = records != QLatin1String("A");
    name.user = kUser;
    name.secret = kSecret;
    // Points the update at the stub, so each request is recorded by the stub.
    name.baseUrl = m_stub->url(QStringLiteral("/nic/update"));
    return name;
}

void TestTargets::FillFtpData(const FtpServer &server, const QString &password)
{
    const QString path = m_temp->filePath(QStringLiteral("wrapper.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%IP%");
    file.close();
    // retryRunsOnlyTheFailedTarget later corrects the password in this list through
    // PublisherControls::Password.
    m_controls->ftp = {
        server.serverName(),       QString(),          server.options().user, password, path,
        QStringLiteral("ip.html"), QStringLiteral("5")};
}

// A new publisher is a restart: only the state file remembers.
void TestTargets::MakePublisher()
{
    // The old publisher is destroyed before the new one is built, so the new one starts with
    // nothing from it in memory.
    m_publisher.reset();
    m_publisher = std::make_unique<Publisher>(*m_controls, *m_inet);
    // The lambdas read the members when they are called, so later changes to m_now or the
    // addresses take effect without rebuilding the publisher.
    m_publisher->Clock = [this] { return m_now; };
    m_publisher->AddressSource = [this] { return m_address; };
    m_publisher->Address6Source = [this] { return m_address6; };
}

void TestTargets::Publish(bool manual)
{
    m_publisher->PublishCurrentIp(manual);
    // The QTRY macro spins the event loop while it waits, so the publication's network work can
    // proceed; the test fails after 15 s.
    QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000);
}

QStringList TestTargets::Sent() const
{
    QStringList targets;
    for (const DnsStub::Request &request : m_stub->requests()) {
        // Every request carries the name's credentials.
        if (request.authorization !=
            "Basic " + QString::fromLatin1((kUser + ':' + kSecret).toUtf8().toBase64()))
            targets << QStringLiteral("unexpected credentials");
        targets << request.target;
    }
    return targets;
}

void TestTargets::targets_data()
{
    QTest::addColumn<int>("page"); // 0: no FTP data, 1: right password, 2: wrong
    QTest::addColumn<QString>("records");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("address6");
    QTest::addColumn<QString>("status"); // starts with; %S time stamp, %N next try
    QTest::addColumn<QString>("statusEnd");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("succeeded");

    const QString v4 = QStringLiteral("84.1.2.3");
    const QString v6 = QStringLiteral("2a01:4f8::1");
    const QString ip = QStringLiteral("Die aktuelle IP lautet ");
    const QString updated = QStringLiteral(", DNS: heim.example.org aktualisiert%S");
    // An empty statusEnd always matches endsWith; only the "page refused" row checks the end,
    // where the DNS success is followed by the next try.
    QTest::newRow("page only") << 1 << "" << v4 << v6 << ip + "84.1.2.3, IP-Daten hochgeladen%S"
                               << "" << QStringList{} << true;
    QTest::newRow("name only, no FTP data") << 0 << "A" << v4 << v6 << ip + "84.1.2.3" + updated
                                            << "" << QStringList{kUpdate + v4} << true;
    QTest::newRow("page and name")
        << 1 << "A" << v4 << "" << ip + "84.1.2.3, IP-Daten hochgeladen" + updated << ""
        << QStringList{kUpdate + v4} << true;
    QTest::newRow("A and AAAA, a request each")
        << 0 << "both" << v4 << v6 << ip + "84.1.2.3 und 2a01:4f8::1" + updated << ""
        << QStringList{kUpdate + v4, kUpdate + v6} << true;
    QTest::newRow("AAAA only, no IPv4 needed")
        << 0 << "AAAA"
        << "" << v6 << ip + "2a01:4f8::1" + updated << "" << QStringList{kUpdate + v6} << true;
    // With AAAA only and no IPv6 address, nothing is sent and the publication counts as failed.
    QTest::newRow("AAAA, no IPv6 address")
        << 0 << "AAAA" << v4 << ""
        << "Die aktuelle IPv6-Adresse konnte nicht ermittelt werden (Hat der PC eine öffentliche "
           "IPv6-Adresse? Sind Sie online?)%N"
        << "" << QStringList{} << false;
    QTest::newRow("page refused, name updated")
        << 2 << "A" << v4 << ""
        << "FTP-Upload-Problem: InternetConnect error code: 67" << updated + "%N"
        << QStringList{kUpdate + v4} << false;
}

// Watch mode: each configured target runs after the address is learned,
// and one status line tells how each ended.
void TestTargets::targets()
{
    QFETCH(int, page);
    QFETCH(QString, records);
    QFETCH(QString, address);
    QFETCH(QString, address6);
    QFETCH(QString, status);
    QFETCH(QString, statusEnd);
    QFETCH(QStringList, sent);
    QFETCH(bool, succeeded);
    // The server runs even for page 0, where ip.html must then stay empty.
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    if (page > 0)
        FillFtpData(ftp, page == 1 ? ftp.options().password : QStringLiteral("wrong"));
    if (!records.isEmpty())
        m_controls->names = {Name(records)};
    m_address = address;
    m_address6 = address6;
    int ended = 0;
    // Exactly one PublicationEnded must arrive for each publication, however many targets ran.
    connect(m_publisher.get(), &Publisher::PublicationEnded, this, [&ended] { ++ended; });

    Publish(false);
    const QString line = m_controls->lastStatus();
    QVERIFY2(line.startsWith(Expected(status)), qPrintable(line));
    QVERIFY2(line.endsWith(Expected(statusEnd)), qPrintable(line));
    QCOMPARE(Sent(), sent);
    // Only a good login uploads the address; otherwise the file is absent or empty.
    QCOMPARE(ftp.fileContent("ip.html"), page == 1 ? address.toLatin1() : QByteArray());
    QCOMPARE(m_publisher->LastPublicationSucceeded(), succeeded);
    QCOMPARE(ended, 1);
    // The tray image is either untouched or back at Active when the publication ends.
    QVERIFY(m_controls->images.isEmpty() || m_controls->images.last() == StateImage::Active);
}

void TestTargets::retryRunsOnlyTheFailedTarget_data()
{
    QTest::addColumn<bool>("pageFails"); // else the name
    QTest::newRow("page refused") << true;
    QTest::newRow("name failed") << false;
}

// A retry runs only the target that failed: the page again does not send
// the name again, and the name again does not upload the page again.
void TestTargets::retryRunsOnlyTheFailedTarget()
{
    QFETCH(bool, pageFails);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // Either the page fails through a wrong password, or the page succeeds and the name fails
    // through the stub's "error" reply.
    FillFtpData(ftp, pageFails ? QStringLiteral("wrong") : ftp.options().password);
    m_controls->names = {Name(QStringLiteral("A"))};
    if (!pageFails)
        QVERIFY(m_stub->setScript(
            {{"dyndns2",
              QJsonObject{{"user", kUser}, {"password", kSecret}, {"reply", "error"}}}}));
    m_publisher->State.LastSeenAddress = m_address; // the watcher sees no change

    Publish(false);
    // Whichever target failed, the status ends with the retry 30 s later.
    QVERIFY2(m_controls->lastStatus().endsWith(NextTryIn(30)),
             qPrintable(m_controls->lastStatus()));
    QVERIFY2(m_controls->lastStatus().contains(
                 pageFails ? QStringLiteral("DNS: heim.example.org aktualisiert")
                           : QStringLiteral("IP-Daten hochgeladen, DNS: heim.example.org: ")),
             qPrintable(m_controls->lastStatus()));
    // After the first pass each target has run exactly once.
    QCOMPARE(Sent().size(), 1);
    QCOMPARE(Logins(ftp), 1);

    // Fixes the failed target before its retry: the right FTP password and a script that accepts
    // again.
    m_controls->ftp[PublisherControls::Password] = ftp.options().password;
    QVERIFY(m_stub->setScript({{"dyndns2", QJsonObject{{"user", kUser}, {"password", kSecret}}}}));
    // The name's retry after 30 s waits for the minute between two requests.
    for (int tick = 0; tick < 60; ++tick) {
        // 60 ticks of one second reach exactly one minute after the first request, sent at
        // 14:05:30.
        m_now = m_now.addSecs(1);
        m_publisher->Tick_Timer();
        // Each tick may start a publication, so each one is waited for before the next tick.
        QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000);
    }
    // The failed target ran a second time and the other did not: page failed gives 2 logins and 1
    // request, name failed gives 1 login and 2 requests.
    QCOMPARE(Logins(ftp), pageFails ? 2 : 1);
    QCOMPARE(Sent().size(), pageFails ? 1 : 2);
    // Both ways end with the address uploaded, either on the first try or on the retry.
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("84.1.2.3"));
    // Only the target tried again speaks.
    const QString done = pageFails ? QStringLiteral("Die aktuelle IP lautet 84.1.2.3, IP-Daten "
                                                    "hochgeladen [")
                                   : QStringLiteral("Die aktuelle IP lautet 84.1.2.3, DNS: "
                                                    "heim.example.org aktualisiert [");
    QVERIFY2(m_controls->lastStatus().startsWith(done), qPrintable(m_controls->lastStatus()));
    // Nothing is pending any more.
    for (int tick = 0; tick < 100; ++tick) {
        m_now = m_now.addSecs(1);
        m_publisher->Tick_Timer();
    }
    // Two runs in the first pass plus the single retry make three.
    QCOMPARE(Logins(ftp) + Sent().size(), 3);
}

// A refused login stops the name: neither a later publication nor a new
// address sends it, until its settings change.
void TestTargets::stoppedUntilTheSettingsChange()
{
    // The stub rejects this secret, and the status reports it as badauth.
    DnsName name = Name(QStringLiteral("A"));
    name.secret = QStringLiteral("falsch");
    m_controls->names = {name};
    const QString refused = QStringLiteral("Die aktuelle IP lautet %1, DNS: heim.example.org: "
                                           "Anmeldung abgelehnt (badauth): Benutzer und Passwort "
                                           "prüfen");

    Publish(false);
    QCOMPARE(m_controls->lastStatus(), refused.arg("84.1.2.3") + Stamp());
    QCOMPARE(m_stub->requests().size(), 1);
    QVERIFY(!m_publisher->LastPublicationSucceeded());

    // Two manual publications 300 s apart, one with the same address and one with a new address,
    // both repeat the refusal and send nothing.
    for (const char *address : {"84.1.2.3", "84.1.2.9"}) {
        m_now = m_now.addSecs(300);
        m_address = QString::fromLatin1(address);
        Publish(true);
        QCOMPARE(m_controls->lastStatus(), refused.arg(m_address) + Stamp());
    }
    QCOMPARE(m_stub->requests().size(), 1);

    // Changing the secret in the controls counts as a settings change, so the next publication
    // sends the latest address, 84.1.2.9.
    m_controls->names[0].secret = kSecret;
    Publish(false);
    QCOMPARE(m_controls->lastStatus(),
             "Die aktuelle IP lautet 84.1.2.9, DNS: heim.example.org aktualisiert" + Stamp());
    QCOMPARE(m_stub->requests().size(), 2);
    QCOMPARE(Sent().last(), kUpdate + "84.1.2.9");
    QVERIFY(m_publisher->LastPublicationSucceeded());
}

// After a restart an unchanged address sends nothing; a flapping address
// waits for the minute between two requests, and the last one goes.
void TestTargets::restartAndFlappingAddress()
{
    m_controls->names = {Name(QStringLiteral("A"))};
    // This request is recorded in the state file under the temp dir.
    Publish(false);
    QCOMPARE(Sent(), QStringList{kUpdate + "84.1.2.3"});

    // A restart one hour later: the new publisher knows the last sent address only from the state
    // file.
    MakePublisher();
    m_now = m_now.addSecs(3600);
    for (bool manual : {false, true}) {
        // A watch publication and a manual one both report "unverändert" and count as successes
        // without a request.
        Publish(manual);
        QCOMPARE(m_controls->lastStatus(),
                 "Die aktuelle IP lautet 84.1.2.3, DNS: heim.example.org unverändert" + Stamp());
        QVERIFY(m_publisher->LastPublicationSucceeded());
    }
    QCOMPARE(Sent().size(), 1);

    m_address = QStringLiteral("84.1.2.5");
    Publish(false);
    m_now = m_now.addSecs(20);
    m_address = QStringLiteral("84.1.2.9");
    Publish(false);
    QCOMPARE(m_controls->lastStatus(), "Die aktuelle IP lautet 84.1.2.9, DNS: heim.example.org: "
                                       "folgt in einer Minute" +
                                           Stamp());
    QVERIFY(!m_publisher->LastPublicationSucceeded());
    // The address moves again before the deferred request, and the watcher is told it has already
    // seen it, so only the pending request can send.
    m_address = QStringLiteral("84.1.2.10");
    m_publisher->State.LastSeenAddress = m_address; // the watcher sees no change
    // 20 s plus 40 ticks make 60 s after the .5 request; the pending request takes the current
    // address .10, and .9 is never sent.
    for (int tick = 0; tick < 40; ++tick) {
        m_now = m_now.addSecs(1);
        m_publisher->Tick_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000);
    }
    QCOMPARE(Sent(),
             (QStringList{kUpdate + "84.1.2.3", kUpdate + "84.1.2.5", kUpdate + "84.1.2.10"}));
}

void TestTargets::namesChecked_data()
{
    QTest::addColumn<QJsonObject>("first");  // the resolver's table after the update
    QTest::addColumn<QJsonObject>("second"); // a minute later
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("check"); // PageCheck
    QTest::addColumn<int>("recheck");
    QTest::addColumn<QString>("warning");

    // Builds the DoH stub's table from a map of names and a delay; the test shortens checkLimit
    // for any table whose delay is above zero.
    const auto table = [](const QJsonObject &names, double delay = 0) {
        return QJsonObject{{"names", names}, {"delay", delay}};
    };
    const QJsonObject current = table({{kHost, QJsonObject{{"A", QJsonArray{"84.1.2.3"}}}}});
    // An address that differs from the one just published.
    const QJsonObject old =
        table({{kHost, QJsonObject{{"A", QJsonArray{"84.9.9.9"}}, {"ttl", 0}}}});
    // The name answers only with a CNAME whose target holds the published address; the expected
    // Verified shows the check follows it.
    const QJsonObject alias =
        table({{kHost, QJsonObject{{"CNAME", "edge.example.net"}}},
               {"edge.example.net", QJsonObject{{"A", QJsonArray{"84.1.2.3"}}}}});
    const int verified = int(PageCheck::Verified);
    const int mismatch = int(PageCheck::Mismatch);
    const int unreachable = int(PageCheck::Unreachable);
    const QString other = QStringLiteral("DNS-Name zeigt eine andere Adresse (heim.example.org: "
                                         "A zeigt 84.9.9.9 statt 84.1.2.3)");
    // An empty second table means a single round, with no recheck.
    QTest::newRow("as published") << current << QJsonObject() << true << verified
                                  << int(PageCheck::None) << QString();
    QTest::newRow("through a CNAME")
        << alias << QJsonObject() << true << verified << int(PageCheck::None) << QString();
    QTest::newRow("an old address, then the new one")
        << old << current << true << mismatch << verified << other;
    QTest::newRow("an old address both times")
        << old << old << true << mismatch << mismatch << other;
    // Unreachable rows point dohUrl at a free port where no resolver was started.
    QTest::newRow("resolver unreachable")
        << current << current << false << unreachable << unreachable
        << QStringLiteral("DNS-Prüfung nicht möglich (heim.example.org: keine Verbindung zum "
                          "Resolver)");
    QTest::newRow("no answer in time")
        << table({}, 30) << table({}, 30) << true << unreachable << unreachable
        << QStringLiteral("DNS-Prüfung nicht möglich (heim.example.org: keine Antwort des "
                          "Resolvers in der Zeitgrenze)");
}

// After the update the name is looked up at the resolver: the address the
// provider took is "geprüft"; another is told and looked up once more; a
// resolver that cannot be asked is said so, never taken for a match.
void TestTargets::namesChecked()
{
    QFETCH(QJsonObject, first);
    QFETCH(QJsonObject, second);
    QFETCH(bool, reachable);
    QFETCH(int, check);
    QFETCH(int, recheck);
    QFETCH(QString, warning);
    DohStub resolver(m_certs.certFile(TestCertificates::Signed),
                     m_certs.keyFile(TestCertificates::Signed));
    QVERIFY(resolver.setTable(first));
    QCOMPARE(resolver.start(), QString());
    m_controls->names = {Name(QStringLiteral("A"))};
    m_controls->dohUrl = reachable
                             ? resolver.url().toString()
                             : QStringLiteral("https://127.0.0.1:%1/dns-query").arg(FreePort());
    // The follow-up writes its history under the temp state dir, and the 50 ms recheckAfter brings
    // the second look quickly.
    FollowUp follow(*m_publisher, *m_controls, *m_inet);
    follow.historyPath = m_temp->filePath(QStringLiteral("state/homeflag/history.jsonl"));
    follow.recheckAfter = std::chrono::milliseconds(50);
    // Short only where the resolver is meant not to answer in time.
    if (first.value(QStringLiteral("delay")).toDouble() > 0)
        follow.checkLimit = std::chrono::seconds(2);
    QList<bool> notified;
    QList<PublicationEvent> told;
    // On the publication's entry the resolver switches to the second table, so the recheck sees
    // the later answer.
    connect(&follow, &FollowUp::Recorded, this, [&](const HistoryEntry &entry, bool notify) {
        notified << notify;
        if (notify)
            told << entry.event;
        if (entry.kind == HistoryEntry::Kind::Publication)
            QVERIFY(resolver.setTable(second));
    });

    Publish(false);
    QCOMPARE(Sent(), QStringList{kUpdate + QStringLiteral("84.1.2.3")});
    // One history entry for the publication alone, or two when a recheck follows.
    const qsizetype rounds = second.isEmpty() ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(ReadHistory(follow.historyPath).size(), rounds, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!follow.Busy(), 15000);

    const QList<HistoryEntry> entries = ReadHistory(follow.historyPath);
    QCOMPARE(entries.size(), rounds);
    QCOMPARE(entries[0].names.size(), 1);
    QCOMPARE(entries[0].names[0].hostname, kHost);
    QCOMPARE(int(entries[0].names[0].check), check);
    const QString status = entries[0].record.status;
    if (reachable) {
        const QList<DohStub::Query> queries = resolver.queries();
        // Each round asks the resolver once, by POST in wire format, for the A record of kHost.
        QCOMPARE(queries.size(), rounds);
        for (const DohStub::Query &query : queries) {
            QCOMPARE(query.method, QStringLiteral("POST"));
            QCOMPARE(query.type, QStringLiteral("application/dns-message"));
            QCOMPARE(query.name, kHost);
            QCOMPARE(query.qtype, QStringLiteral("A"));
        }
    }
    // A match ends with one entry of event Changed and no warning.
    if (check == int(PageCheck::Verified)) {
        QVERIFY2(status.endsWith(QStringLiteral(", DNS geprüft")), qPrintable(status));
        QCOMPARE(entries[0].event, PublicationEvent::Changed);
        return;
    }
    // A failed check marks the publication Failed with the warning, and a Check entry holds the
    // recheck's result.
    QVERIFY2(status.contains(QStringLiteral(" - Warnung: ") + warning), qPrintable(status));
    QVERIFY2(!status.contains(QStringLiteral("geprüft")), qPrintable(status));
    QCOMPARE(entries[0].event, PublicationEvent::Failed);
    QCOMPARE(entries[1].kind, HistoryEntry::Kind::Check);
    QCOMPARE(int(entries[1].names.value(0).check), recheck);
    if (check == int(PageCheck::Mismatch)) {
        // A resolver's old answer may be its cache: the user hears only what
        // the second look finds, the new address or the failure.
        QCOMPARE(notified, (QList<bool>{false, true}));
        QCOMPARE(told, QList<PublicationEvent>{recheck == int(PageCheck::Verified)
                                                   ? PublicationEvent::Changed
                                                   : PublicationEvent::Failed});
    } else {
        // Told once as it fails, once more only when it came right.
        QCOMPARE(notified, (QList<bool>{true, recheck == int(PageCheck::Verified)}));
    }
    // The last publication reports the recheck's result, while entries[0] still holds the first
    // check.
    QCOMPARE(int(LastPublication(entries)->names.value(0).check), recheck);
    // "DNS geprüft" appears in the status line only when the recheck verified the name.
    QCOMPARE(m_controls->lastStatus().contains(QStringLiteral("DNS geprüft")),
             recheck == int(PageCheck::Verified));
}

// Runs all the slots of TestTargets with the given command line and returns QTest's result, zero
// when every test passes.
int RunTargetTests(int argc, char **argv)
{
    TestTargets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_targets.moc"
