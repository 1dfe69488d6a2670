// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsStub.h"
#include "FakeControls.h"
#include "FreePorts.h"
#include "FtpServer.h"
#include "KQSAMMLUNG.h"
#include "Publisher.h"
#include "PublisherTexts.h"
#include "Retry.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// RunNamespaceScenario looks for this as argv[1]. The namespace script in watchInNamespace passes
// it when it re-executes this binary, so the child runs the WatchInNamespace scenarios and not
// TestRetry.
const char kNamespaceArgument[] = "--in-network-namespace";
// The script's exit code when the namespace could not be set up.
constexpr int kNoNamespace = 77;

// The fixed clock of these tests, and the end of a failure's text for a try
// that many seconds later.
const QDateTime kNow(QDate(2025, 3, 14), QTime(12, 34, 56));
// Today is kNow's date, so a pause of a few minutes names only the time. For example,
// NextTryIn(30) names 12:35:26 without a date. That matches the Clock that init and the namespace
// scenarios give the Publisher.
QString NextTryIn(int seconds)
{
    return NextTryText(kNow.addSecs(seconds), kNow.date());
}

// Everything the engine showed so far: a new try always shows something.
qsizetype Shown(const FakeControls &controls)
{
    // Status texts and message boxes are counted together, so a new try is noticed whichever way
    // the engine reports it.
    return controls.statusTexts.size() + controls.messages.size();
}

qsizetype Logins(const FtpServer &server)
{
    // Each try that reaches the FTP server sends one USER command, so this counts the tries that
    // got as far as a login.
    return server.commands().filter(QStringLiteral("USER ")).size();
}

} // namespace

// Each slot gets a fresh Publisher from init. It runs on the fixed clock and an address the test
// sets, and reports only to FakeControls, so every tick and status text can be counted exactly.
class TestRetry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pauses_data();
    void pauses();
    void nextTryText_data();
    void nextTryText();
    void failureRetried_data();
    void failureRetried();
    void pausesGrowAndStartOver();
    void watchInNamespace();

private:
    // The QTRY macro keeps the event loop running while it polls, so an asynchronous upload can
    // finish. It fails after 15 seconds.
    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000); }
    // Ticks until the engine shows something new; the number of ticks, or -1
    // when nothing came within the limit.
    int TicksUntilShown(int limit);

    // This holds TMPDIR and the config directory for one slot; cleanup removes it last.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FakeControls> m_controls;
    std::unique_ptr<InetCtrl> m_inet;
    std::unique_ptr<Publisher> m_publisher;
    // AddressSource reads this on every call, so changing it partway through a test is what the
    // watcher sees as a new or lost address.
    QString m_address; // what the adapter carries now
};

// Every slot starts in manual mode with publishing on (byTimer false, appActive 1), which are the
// conditions under which failures get retried.
void TestRetry::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // Temporary files and saved settings, such as the IpReportUrl that a test stores, go under the
    // per-slot directory and vanish with it.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath("config")));
    m_controls = std::make_unique<FakeControls>();
    m_controls->byTimer = false;
    m_controls->appActive = 1;
    m_inet = std::make_unique<InetCtrl>();
    m_publisher = std::make_unique<Publisher>(*m_controls, *m_inet);
    // The fixed clock makes each status text end exactly as NextTryIn predicts.
    m_publisher->Clock = [] { return kNow; };
    m_publisher->AddressSource = [this] { return m_address; };
    m_address.clear();
}

// The Publisher is built on references to the controls and InetCtrl, so it is destroyed before
// them. The directory is removed only after the variables that point into it are unset.
void TestRetry::cleanup()
{
    m_publisher.reset();
    m_inet.reset();
    m_controls.reset();
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CONFIG_HOME");
    m_temp.reset();
}

// The count is taken before the first tick. After each tick the loop waits for any publication
// that tick started, so output from an asynchronous upload counts on the tick that began it. The
// return value is 1-based: a retry due after 30 seconds gives 30.
int TestRetry::TicksUntilShown(int limit)
{
    const qsizetype before = Shown(*m_controls);
    for (int tick = 1; tick <= limit; ++tick) {
        m_publisher->Tick_Timer();
        if (m_publisher->PublicationRunning())
            WaitIdle();
        if (Shown(*m_controls) != before)
            return tick;
    }
    return -1;
}

// Each failure doubles the pause from 30 seconds, and the pause is capped at 900: 30, 60, 120,
// 240, 480, then 960 would exceed the cap, so the sixth and all later pauses are 900. The 5000 row
// checks that a long series still yields 900.
void TestRetry::pauses_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("seconds");
    QTest::newRow("first") << 1 << 30;
    QTest::newRow("second") << 2 << 60;
    QTest::newRow("third") << 3 << 120;
    QTest::newRow("fourth") << 4 << 240;
    QTest::newRow("fifth") << 5 << 480;
    QTest::newRow("sixth") << 6 << 900;
    QTest::newRow("seventh stays") << 7 << 900;
    QTest::newRow("a long series") << 5000 << 900;
}

// The pause, and a schedule that counts exactly that many ticks.
void TestRetry::pauses()
{
    QFETCH(int, failures);
    QFETCH(int, seconds);
    QCOMPARE(RetryPauseSeconds(failures), seconds);
    RetrySchedule schedule;
    // Recording failures minus one failures first makes the next Failed() return the pause for the
    // nth failure in a row.
    for (int i = 1; i < failures; ++i)
        schedule.Failed();
    QCOMPARE(schedule.Failed(), seconds);
    // The first Tick() is tick 1. The bound ends the loop at seconds plus one if the schedule
    // never comes due, which then fails the comparison.
    int ticks = 1;
    while (!schedule.Tick() && ticks <= seconds)
        ++ticks;
    QCOMPARE(ticks, seconds);
    // A due try stays due on further ticks until Take() claims it. After that nothing is pending
    // and ticks stop reporting due.
    QVERIFY(schedule.Tick()); // due until taken
    schedule.Take();
    QVERIFY(!schedule.Pending());
    QVERIFY(!schedule.Tick());
}

// Only the date matters: 23:59:59 today gets no date, while midnight tomorrow gets one. A time on
// an earlier day, such as after the clock is set back, also gets a date.
void TestRetry::nextTryText_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("withDate");
    const QDate today(2025, 3, 14);
    QTest::newRow("later today") << QDateTime(today, QTime(14, 5, 30)) << false;
    QTest::newRow("last second of today") << QDateTime(today, QTime(23, 59, 59)) << false;
    QTest::newRow("midnight") << QDateTime(today.addDays(1), QTime(0, 0)) << true;
    QTest::newRow("after midnight") << QDateTime(today.addDays(1), QTime(0, 10, 30)) << true;
    QTest::newRow("new year") << QDateTime(QDate(2026, 1, 1), QTime(0, 5)) << true;
    QTest::newRow("clock set back a day") << QDateTime(today.addDays(-1), QTime(23, 55)) << true;
}

// A pause that ends on another day names that day too.
void TestRetry::nextTryText()
{
    QFETCH(QDateTime, at);
    QFETCH(bool, withDate);
    // The expected text is built with the same TimeOfDayText and the system locale's short date,
    // so the test holds under any locale.
    const QString time = TimeOfDayText(at.time());
    const QString date = QLocale::system().toString(at.date(), QLocale::ShortFormat);
    QCOMPARE(NextTryText(at, QDate(2025, 3, 14)),
             withDate ? QStringLiteral(" – nächster Versuch am %1 um %2").arg(date, time)
                      : QStringLiteral(" – nächster Versuch um %1").arg(time));
}

void TestRetry::failureRetried_data()
{
    // Each fault names one setup in failureRetried. Retried says whether a next try is announced
    // and made after 30 ticks.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<bool>("oneShot"); // homeflag publish

    QTest::newRow("upload refused") << "password" << false << 1 << true << false;
    QTest::newRow("no address") << "offline" << false << 1 << true << false;
    QTest::newRow("IP-report service down") << "service" << false << 1 << true << false;
    QTest::newRow("wrapper unreadable") << "unreadable" << false << 1 << true << false;
    QTest::newRow("wrapper too large") << "huge" << false << 1 << true << false;
    // A message box every few minutes would be worse than waiting for the user.
    QTest::newRow("wrapper missing") << "missing" << false << 1 << false << false;
    // With no remote name the login data is incomplete, and no try follows.
    QTest::newRow("login incomplete") << "incomplete" << false << 1 << false << false;
    // In timer mode, and with publishing off, a failed manual update schedules nothing.
    QTest::newRow("timer mode") << "password" << true << 1 << false << false;
    QTest::newRow("publishing off") << "password" << false << 0 << false << false;
    // One run, one try: nothing follows that the text could name.
    QTest::newRow("publish, upload refused") << "password" << false << 1 << false << true;
    QTest::newRow("publish, no address") << "offline" << false << 1 << false << true;
}

// A manual update that fails in one way or another: its status text, and
// whether a try follows 30 ticks later, not earlier.
void TestRetry::failureRetried()
{
    // The rows are applied in this order: OneShot first, then the FTP texts, switches and address,
    // then the fault, which overrides one of them.
    QFETCH(QString, fault);
    QFETCH(bool, byTimer);
    QFETCH(int, active);
    QFETCH(bool, retried);
    QFETCH(bool, oneShot);
    m_publisher->OneShot = oneShot;
    FtpServer server;
    // start() returns an empty string on success and otherwise a reason, which QCOMPARE then
    // prints.
    QCOMPARE(server.start(), QString());
    const QString wrapper = m_temp->filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%IP%");
    file.close();
    // The fields are in the order that the PublisherControls indices below address: server, an
    // empty field, user, password, wrapper file, remote name, and a last text "5".
    m_controls->ftp = {server.serverName(),       QString(), server.options().user,
                       server.options().password, wrapper,   QStringLiteral("ip.html"),
                       QStringLiteral("5")};
    m_controls->byTimer = byTimer;
    m_controls->appActive = active;
    // A 6000-second interval means no timer publication can come due within the 100 ticks checked
    // below, so only a retry can produce output.
    m_publisher->State.IntervalSeconds = 6000; // no timer publication meanwhile
    m_address = QStringLiteral("84.1.2.3");
    if (fault == QLatin1String("password"))
        m_controls->ftp[PublisherControls::Password] = QStringLiteral("wrong");
    else if (fault == QLatin1String("offline"))
        m_address.clear();
    else if (fault == QLatin1String("service")) {
        // With LAN access the address comes from the IP-report service. Pointing that service at a
        // port from FreePort, where nothing is expected to listen, makes the request fail.
        m_controls->lan = true;
        SaveAppSetting(QStringLiteral("IpReportUrl"),
                       QStringLiteral("http://127.0.0.1:%1/").arg(FreePort()));
    } else if (fault == QLatin1String("unreadable"))
        m_controls->ftp[PublisherControls::WrapperFile] = QStringLiteral("/proc/self/mem");
    else if (fault == QLatin1String("huge")) // sparse
        QVERIFY(QFile::resize(wrapper, qint64(2) << 30));
    else if (fault == QLatin1String("missing"))
        m_controls->ftp[PublisherControls::WrapperFile] = m_temp->filePath("missing.html");
    else if (fault == QLatin1String("incomplete"))
        m_controls->ftp[PublisherControls::RemoteName].clear();
    // The watcher then finds nothing new, so only the retry schedule could start another try.
    m_publisher->State.LastSeenAddress = m_address; // the watcher sees no change

    m_publisher->PublishCurrentIp(true);
    WaitIdle();
    const QString status = m_controls->lastStatus();
    // Retried rows end with the suffix for 30 seconds later. The count checks that the suffix
    // appears once, and that rows without a retry name no next try at all.
    QCOMPARE(status.endsWith(NextTryIn(30)), retried);
    QCOMPARE(status.count(QStringLiteral("nächster Versuch")), retried ? 1 : 0);
    if (fault == QLatin1String("service")) // why, before when
        QVERIFY2(status.contains(QStringLiteral("Verbindung abgelehnt [")), qPrintable(status));
    if (fault == QLatin1String("huge"))
        QVERIFY2(status.startsWith(QStringLiteral("FTP-Upload-Problem: Die Wrapper-Datei ") +
                                   wrapper + QStringLiteral(" ist zu groß (")),
                 qPrintable(status));

    // A retry must show up on exactly the 30th tick, not earlier. Other rows must stay silent for
    // 100 ticks.
    QCOMPARE(TicksUntilShown(retried ? 30 : 100), retried ? 30 : -1);
    if (retried) {
        // The second failure in a row announces a 60-second pause. Apart from that suffix, the
        // text equals the first, so the same failure repeated.
        QVERIFY2(m_controls->lastStatus().endsWith(NextTryIn(60)),
                 qPrintable(m_controls->lastStatus()));
        QCOMPARE(m_controls->lastStatus().chopped(NextTryIn(60).size()),
                 status.chopped(NextTryIn(30).size()));
    }
    // No row may leave an uploaded file on the server.
    QCOMPARE(server.files(), QStringList());
}

// Failures in a row wait longer each time; a manual update and a new address
// start the pauses over, and going offline ends the tries.
void TestRetry::pausesGrowAndStartOver()
{
    // The server port and the unreadable wrapper ensure nothing can be uploaded. m_address is
    // still empty from init, so the first update fails for lack of an address.
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", "/proc/self/mem", "ip.html", "5"};
    m_publisher->PublishCurrentIp(true); // no address
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(30)));
    // Pauses grow from 30 to 60 to 120 seconds, each measured in ticks.
    QCOMPARE(TicksUntilShown(200), 30);
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(60)));
    QCOMPARE(TicksUntilShown(200), 60);
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(120)));

    // A manual update starts the pauses over, so the next pause is 30 seconds again.
    m_publisher->PublishCurrentIp(true);
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(30)));
    QCOMPARE(TicksUntilShown(200), 30);
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(60)));

    // Found by the watcher within five ticks; the page cannot be made.
    m_address = QStringLiteral("84.1.2.3");
    QVERIFY(TicksUntilShown(5) > 0);
    QVERIFY2(m_controls->lastStatus().startsWith(
                 QStringLiteral("FTP-Upload-Problem: Die Wrapper-Datei /proc/self/mem")),
             qPrintable(m_controls->lastStatus()));
    QVERIFY(m_controls->lastStatus().endsWith(NextTryIn(30)));

    // Losing the address shows "Offline" and ends the schedule: 1000 ticks bring nothing new.
    m_address.clear();
    QVERIFY(TicksUntilShown(5) > 0);
    QCOMPARE(m_controls->lastStatus(), QStringLiteral("Offline"));
    QCOMPARE(TicksUntilShown(1000), -1);
}

// The real adapter listing and the system's change reports, in a network
// namespace of its own: WatchInNamespace runs there.
void TestRetry::watchInNamespace()
{
    // unshare -rn gives the child a user namespace, in which it acts as root, and a network
    // namespace of its own, so ip can create and change adapters without touching the host.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (unshare.isEmpty() || ip.isEmpty())
        QSKIP("unshare or ip is not installed");
    // Every setup step exits with kNoNamespace if it fails. If no dummy adapter can be made, an
    // ifb adapter is tried. exec then replaces the shell with this binary, which sh -c receives as
    // $0, plus the namespace argument.
    const QString script =
        QStringLiteral("ip link set lo up || exit %1;"
                       "{ ip link add hf0 type dummy 2>/dev/null || ip link add hf0 type ifb; } "
                       "|| exit %1;"
                       "ip addr add 198.51.100.7/24 dev hf0 && ip link set hf0 up || exit %1;"
                       "exec \"$0\" %2")
            .arg(kNoNamespace)
            .arg(QLatin1String(kNamespaceArgument));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QCoreApplication::applicationFilePath()});
    // The child is killed after two minutes. Its merged stdout and stderr still give the output to
    // report.
    const bool ended = child.waitForFinished(120000);
    if (!ended)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (ended && child.exitCode() == kNoNamespace)
        QSKIP(qPrintable(QStringLiteral("no network namespace here: ") + output));
    // Both PASS lines are required as well as a zero exit, so a child that ran no scenario cannot
    // pass.
    const bool passed =
        ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
        output.contains(QStringLiteral("PASS   : WatchInNamespace::refusedThenRetried")) &&
        output.contains(QStringLiteral("PASS   : WatchInNamespace::nameFollowsTheAdapter"));
    if (!passed)
        qWarning().noquote() << output;
    QVERIFY(passed);
}

// Inside the namespace: the adapter hf0 carries 198.51.100.7.
class WatchInNamespace : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs slots in declaration order. nameFollowsTheAdapter relies on the address this
    // slot leaves on hf0.
    void refusedThenRetried();
    void nameFollowsTheAdapter();
};

// A publication that the server refuses is made up without any change of the
// address once the password is right; afterwards a new address is published
// on the system's report, before any tick.
void WatchInNamespace::refusedThenRetried()
{
    FtpServer server;
    QCOMPARE(server.start(), QString());
    QTemporaryDir temp;
    const QString wrapper = temp.filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://%IP%/\">");
    file.close();
    FakeControls controls;
    controls.byTimer = false;
    controls.appActive = 1;
    controls.ftp = {server.serverName(),     QString(), server.options().user,
                    QStringLiteral("wrong"), wrapper,   QStringLiteral("ip.html"),
                    QStringLiteral("5")};
    InetCtrl inet;
    Publisher publisher(controls, inet);
    publisher.Clock = [] { return kNow; };
    // No AddressSource is set here, so the engine reads the real adapters in the namespace.
    publisher.State.StartupComplete = true; // the window's timer runs
    // Each tick waits for the publication it may have started, so logins can be counted right
    // after it.
    const auto tick = [&publisher] {
        publisher.Tick_Timer();
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.PublicationRunning(), 15000);
    };

    // Within five ticks the watcher finds hf0's address and publishes it. The wrong password makes
    // the server refuse this single login, and a retry is announced for 30 seconds later.
    for (int i = 0; i < 5; ++i)
        tick();
    QCOMPARE(publisher.State.LastSeenAddress, QStringLiteral("198.51.100.7"));
    QVERIFY2(controls.lastStatus().startsWith(QStringLiteral("FTP-Upload-Problem: ")) &&
                 controls.lastStatus().endsWith(NextTryIn(30)),
             qPrintable(controls.lastStatus()));
    QCOMPARE(Logins(server), 1);

    // The password is corrected without any change of address. Ticks 1 to 29 make no new login,
    // and tick 30 makes the retry that uploads the page.
    controls.ftp[PublisherControls::Password] = server.options().password;
    for (int i = 0; i < 29; ++i)
        tick();
    QCOMPARE(Logins(server), 1);
    tick();
    QCOMPARE(server.fileContent("ip.html"), QByteArray("<a href=\"http://198.51.100.7/\">"));
    QCOMPARE(controls.lastStatus(),
             QStringLiteral("Die aktuelle IP lautet 198.51.100.7, IP-Daten hochgeladen [") +
                 TimeOfDayText(kNow.time()) + QLatin1Char(']'));
    // Sixty more ticks bring no further login, because the success cleared the schedule.
    for (int i = 0; i < 60; ++i)
        tick();
    QCOMPARE(Logins(server), 2); // a success ends the tries

    // The new address is added before the old one is removed, so the adapter always has one. The
    // system's report alone must trigger the upload within 3 seconds, with no tick.
    QCOMPARE(QProcess::execute(
                 QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("ip addr add 203.0.113.9/24 dev hf0 && "
                                                       "ip addr del 198.51.100.7/24 dev hf0")}),
             0);
    QTRY_COMPARE_WITH_TIMEOUT(server.fileContent("ip.html"),
                              QByteArray("<a href=\"http://203.0.113.9/\">"), 3000);
    QCOMPARE(Logins(server), 3);
}

// A DNS name alone, at the DynDNS2 stub: the adapter's address goes with
// the name and its credentials; after a restart the same address sends
// nothing, and a new one goes on the system's report. Runs after
// refusedThenRetried, which left 203.0.113.9 on hf0.
void WatchInNamespace::nameFollowsTheAdapter()
{
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment authority(certs);
    QTemporaryDir temp;
    // The state directory outlives both Publisher instances in the loop. That is what lets the
    // second run know that the address was already sent.
    qputenv("XDG_STATE_HOME", QFile::encodeName(temp.path()));
    DnsStub stub(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    // The stub accepts dyndns2 updates with these credentials, which match the DnsName below.
    QVERIFY(stub.setScript({{"dyndns2", QJsonObject{{"user", "heim"}, {"password", "geheim"}}}}));
    QCOMPARE(stub.start(), QString());
    FakeControls controls;
    controls.byTimer = false;
    controls.appActive = 1;
    DnsName name;
    name.provider = QStringLiteral("dyndns2");
    name.hostname = QStringLiteral("heim.example.org");
    name.user = QStringLiteral("heim");
    name.secret = QStringLiteral("geheim");
    name.baseUrl = stub.url(QStringLiteral("/nic/update"));
    controls.names = {name};
    InetCtrl inet;
    // Time enough passes between two updates for the one request a minute.
    QDateTime now = kNow;
    // Each read of the clock moves it 61 seconds ahead, so two updates are always more than a
    // minute apart.
    const auto clock = [&now] { return now = now.addSecs(61); };
    const QString update = QStringLiteral("/nic/update?hostname=heim.example.org&myip=");

    // Each run builds a new Publisher over the same controls and InetCtrl, which stands for a
    // restart.
    for (int run = 0; run < 2; ++run) {
        Publisher publisher(controls, inet);
        publisher.Clock = clock;
        publisher.State.StartupComplete = true;
        publisher.WatchLocalAddress();
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.PublicationRunning(), 15000);
        // The count stays at one in the second run as well: after the restart, the unchanged
        // address sent no request.
        QCOMPARE(stub.requests().size(), 1);
        QCOMPARE(stub.requests()[0].target, update + "203.0.113.9");
        // The name's credentials must reach the stub as a Basic authorization header.
        QCOMPARE(stub.requests()[0].authorization, QStringLiteral("Basic aGVpbTpnZWhlaW0="));
        if (run == 0)
            continue;
        QCOMPARE(controls.lastStatus(), "Die aktuelle IP lautet 203.0.113.9, DNS: heim.example.org "
                                        "unverändert [" +
                                            TimeOfDayText(now.time()) + QLatin1Char(']'));
        // This moves hf0 to a new address. The system's report must bring a second request with
        // that address within 5 seconds.
        QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("ip addr add 198.51.100.20/24 dev hf0 && "
                                                   "ip addr del 203.0.113.9/24 dev hf0")}),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(stub.requests().size(), 2, 5000);
        QCOMPARE(stub.requests()[1].target, update + "198.51.100.20");
        QTRY_VERIFY_WITH_TIMEOUT(!publisher.PublicationRunning(), 15000);
    }
    qunsetenv("XDG_STATE_HOME");
}

int RunRetryTests(int argc, char **argv)
{
    TestRetry test;
    return QTest::qExec(&test, argc, argv);
}

int RunNamespaceScenario(int argc, char **argv)
{
    // The function returns -1 unless argv[1] is the namespace argument, so the caller can tell the
    // normal run from the namespace child.
    if (argc < 2 || qstrcmp(argv[1], kNamespaceArgument) != 0)
        return -1;
    WatchInNamespace test;
    // An argc of 1 hides the namespace argument from QTest, which would otherwise take it as a
    // test function name. The slots then run in their declared order.
    return QTest::qExec(&test, 1, argv);
}

#include "tst_retry.moc"
