// SPDX-License-Identifier: GPL-3.0-or-later
// The address from the home router: a fake router in a network namespace
// the test makes (tests/support/routerns.sh: a veth pair, the router's end
// in a namespace of its own), with real SSDP multicast, its description and
// SOAP over HTTP, and NAT-PMP at the default gateway.
#include "AddressSource.h"
#include "AppSettings.h"
#include "FakeControls.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InetCtrl.h"
#include "Publisher.h"
#include "PublisherTexts.h"
#include "SettingKeys.h"
#include "TemporaryHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// main looks for this argument in argv[1]; inNamespace passes it, with the state folder after it,
// so that the second run of this binary inside the namespace runs RouterInNamespace instead of
// TestRouter.
const char kNamespaceArgument[] = "--in-router-namespace";
// inNamespace turns this exit code into a skip rather than a failure, with the child's whole
// output as the reason.
constexpr int kNoNamespace = 77;                       // routerns.sh could not make the namespace
// m_service answers every request with this text, so each row that expects the services to be
// asked expects this address on the page.
const QString kSeen = QStringLiteral("198.51.100.99"); // what the IP-report stub says

} // namespace

// Runs outside the namespace: a table test of JudgeLine, and inNamespace, which starts the
// namespace run and judges it only by its exit code and printed lines.
class TestRouter : public QObject
{
    Q_OBJECT

private slots:
    void judgeLine_data();
    void judgeLine();
    void inNamespace();
};

void TestRouter::judgeLine_data()
{
    QTest::addColumn<QString>("router");
    QTest::addColumn<LineVerdict>("verdict");
    QTest::newRow("public") << "203.0.113.5" << LineVerdict::Own;
    QTest::newRow("router said nothing") << "" << LineVerdict::Own;
    QTest::newRow("carrier-grade NAT, first") << "100.64.0.1" << LineVerdict::Shared;
    QTest::newRow("carrier-grade NAT, last") << "100.127.255.254" << LineVerdict::Shared;
    QTest::newRow("just above the shared range") << "100.128.0.1" << LineVerdict::Own;
    QTest::newRow("private behind another router")
        << "192.168.178.20" << LineVerdict::PrivateRouter;
    QTest::newRow("ten net") << "10.0.0.7" << LineVerdict::PrivateRouter;
    QTest::newRow("link-local") << "169.254.3.4" << LineVerdict::PrivateRouter;
}

void TestRouter::judgeLine()
{
    QFETCH(QString, router);
    QFETCH(LineVerdict, verdict);
    QCOMPARE(JudgeLine(router), verdict);
}

void TestRouter::inNamespace()
{
    // The namespace run needs all three programs, so a missing one skips the test instead of
    // failing it.
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (unshare.isEmpty() || ip.isEmpty() || python.isEmpty())
        QSKIP("unshare, ip or python3 is not installed");
    QTemporaryDir state;
    QVERIFY(state.isValid());
    QProcess child;
    // Merged channels let a single readAll hold both the script's messages and the inner QTest
    // lines that are searched below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // unshare -rn creates a user namespace (the caller mapped to root) and a network namespace, so
    // the script can set up the veth pair without real root; after the state folder come this
    // binary, kNamespaceArgument and the state folder again, which main reads as argv[1] and
    // argv[2].
    child.start(unshare,
                {QStringLiteral("-rn"), QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/routerns.sh"),
                 state.path(), QCoreApplication::applicationFilePath(),
                 QLatin1String(kNamespaceArgument), state.path()});
    // Five minutes at most; on timeout the child is killed, and since ended stays false the test
    // fails instead of skipping.
    const bool ended = child.waitForFinished(300000);
    if (!ended)
        child.kill();
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Only a run that ended with exit code 77 becomes a skip.
    if (ended && child.exitCode() == kNoNamespace)
        QSKIP(qPrintable(QStringLiteral("no network namespace here: ") + output));
    // Exit code 0 is not enough: each of the three inner slots must have printed its own PASS
    // line, so an inner run that skipped or never reached a slot fails here.
    const bool passed = ended && child.exitStatus() == QProcess::NormalExit &&
                        child.exitCode() == 0 &&
                        output.contains(QStringLiteral("PASS   : RouterInNamespace::publishes")) &&
                        output.contains(QStringLiteral("PASS   : RouterInNamespace::remembered")) &&
                        output.contains(QStringLiteral("PASS   : RouterInNamespace::watched"));
    // On failure the router's own output (router.out in the state folder) is printed before the
    // merged child output.
    if (!passed) {
        QFile log(state.filePath(QStringLiteral("router.out")));
        if (log.open(QIODevice::ReadOnly))
            qWarning().noquote() << log.readAll();
        qWarning().noquote() << output;
    }
    QVERIFY(passed);
}

// Inside the namespace: the PC at 192.168.77.2 behind the fake router, the
// IP-report stub and the FTP server on loopback.
class RouterInNamespace : public QObject
{
    Q_OBJECT

public:
    // m_state is the folder shared with the router side: this side writes mode.json there and
    // reads router.log.
    explicit RouterInNamespace(const QString &state) : m_state(state) {}

private slots:
    void initTestCase();
    void publishes_data();
    void publishes();
    void remembered();
    void watched();

private:
    // Writes the JSON that tells the fake router how to answer next; the rows use the keys upnp,
    // wan, natpmp, soap and from_outside.
    void setMode(const QJsonObject &mode);
    // Returns the router's log lines, or an empty list while the file does not exist yet, which
    // lets initTestCase poll for READY.
    QStringList routerLog() const;
    // One publication as the controls stand; the page's content after it
    // (empty when none went up).
    QByteArray publish();

    QString m_state;
    TemporaryHome m_home;
    QTemporaryDir m_temp;
    // Every request gets 200 with kSeen as its body; requests() only grows, so publishes compares
    // its size with a count taken before each case.
    HttpServer m_service{HttpServer::Reply{200, kSeen.toLatin1()}};
    // Each publication uploads ip.html into this server's home, which publish and watched read
    // back.
    FtpServer m_ftp;
    // Publisher reads the source, the FTP fields and the other settings from here, and the status
    // texts and tips it produces are collected here.
    FakeControls m_controls;
};

// Nothing may start before the router has logged READY; the servers must be running before their
// URL and name go into the settings and controls.
void RouterInNamespace::initTestCase()
{
    QTRY_VERIFY_WITH_TIMEOUT(routerLog().contains(QStringLiteral("READY")), 10000);
    QCOMPARE(m_service.start(), QString());
    QCOMPARE(m_ftp.start(), QString());
    // Points the IP-report setting at the local HTTP server, so the services answer kSeen.
    QVERIFY(SaveAppSetting(kIpReportUrlKey, m_service.url().toString()));
    const QString wrapper = m_temp.filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://%IP%/\">");
    file.close();
    m_controls.appActive = 1;
    m_controls.lan = true;
    // In order: server, empty folder, user, password, the template, the target name ip.html, and
    // "5".
    m_controls.ftp = {m_ftp.serverName(),       QString(), m_ftp.options().user,
                      m_ftp.options().password, wrapper,   QStringLiteral("ip.html"),
                      QStringLiteral("5")};
}

void RouterInNamespace::setMode(const QJsonObject &mode)
{
    // Truncate keeps a shorter mode from leaving bytes of a longer earlier one behind.
    QFile file(m_state + QStringLiteral("/mode.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(mode).toJson());
}

QStringList RouterInNamespace::routerLog() const
{
    QFile file(m_state + QStringLiteral("/router.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Removing ip.html first keeps a page left by an earlier case from passing for this one, so an
// empty result really means nothing was uploaded.
QByteArray RouterInNamespace::publish()
{
    QFile::remove(m_ftp.home() + QStringLiteral("/ip.html"));
    InetCtrl inet;
    Publisher publisher(m_controls, inet);
    publisher.PublishCurrentIp(true);
    // After 30 s the text "still running" is returned; it never equals an expected page, so the
    // comparison fails and shows why.
    if (!QTest::qWaitFor([&publisher] { return !publisher.PublicationRunning(); }, 30000))
        return "still running";
    QFile page(m_ftp.home() + QStringLiteral("/ip.html"));
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

// Each row gives the router's behaviour, the chosen source, the expected page address, whether the
// services were asked, and the texts expected in the status.
void RouterInNamespace::publishes_data()
{
    QTest::addColumn<QJsonObject>("mode");
    QTest::addColumn<AddressSourceChoice>("source");
    QTest::addColumn<QString>("published"); // empty: nothing went up
    QTest::addColumn<bool>("serviceAsked");
    QTest::addColumn<QString>("origin");  // in the status line
    QTest::addColumn<QString>("warning"); // in the status line and the tip
    // igd1 offers UPnP and NAT-PMP with the given WAN address; broken offers UPnP only, with a bad
    // SOAP reply of the named kind, so the services must answer.
    const auto igd1 = [](const QString &wan) {
        return QJsonObject{{"upnp", "ip1"}, {"wan", wan}, {"natpmp", true}};
    };
    const auto broken = [](const char *soap) {
        return QJsonObject{{"upnp", "ip1"}, {"wan", "203.0.113.5"}, {"soap", soap}};
    };
    const QString router = QStringLiteral("vom Router (UPnP) ermittelt");
    // publishes replaces %1 with m_service's port before searching the status.
    const QString service = QStringLiteral("vom IP-Dienst 127.0.0.1:%1 ermittelt");
    const auto A = AddressSourceChoice::Auto;
    QTest::newRow("IGD:1 with WANIPConnection")
        << igd1("203.0.113.5") << A << "203.0.113.5" << false << router << "";
    QTest::newRow("IGD:2 with WANPPPConnection")
        << QJsonObject{{"upnp", "ppp2"}, {"wan", "203.0.113.6"}} << A << "203.0.113.6" << false
        << router << "";
    QTest::newRow("NAT-PMP without UPnP")
        << QJsonObject{{"upnp", "off"}, {"natpmp", true}, {"wan", "203.0.113.7"}} << A
        << "203.0.113.7" << false << "vom Router (NAT-PMP) ermittelt"
        << "";
    QTest::newRow("router only") << igd1("203.0.113.5") << AddressSourceChoice::Router
                                 << "203.0.113.5" << false << router << "";
    QTest::newRow("no router: the services")
        << QJsonObject{{"upnp", "off"}} << A << kSeen << true << service << "";
    // Router only with no router publishes nothing, and the status must begin with the no-address
    // text.
    QTest::newRow("no router, router only")
        << QJsonObject{{"upnp", "off"}} << AddressSourceChoice::Router << "" << false << ""
        << "";
    // A shared address from the router is not published under Auto: the services' kSeen goes up,
    // with the warning; under Router only nothing goes up, but the warning still appears.
    QTest::newRow("carrier-grade NAT") << igd1("100.64.3.4") << A << kSeen << true << service
                                       << "die geteilte Adresse 100.64.3.4 (Carrier-grade NAT";
    QTest::newRow("carrier-grade NAT, router only")
        << igd1("100.64.3.4") << AddressSourceChoice::Router << "" << false << ""
        << "die geteilte Adresse 100.64.3.4";
    // A private address from the router points to a second router in front, so the services
    // decide, and both addresses are named.
    QTest::newRow("double NAT: router and service differ")
        << igd1("192.168.178.20") << A << kSeen << true << service
        << "Der Router hat 192.168.178.20, das Internet sieht 198.51.100.99 (doppeltes NAT)";
    QTest::newRow("SOAP fault") << broken("fault") << A << kSeen << true << service << "";
    QTest::newRow("XML cut short") << broken("garbage") << A << kSeen << true << service << "";
    QTest::newRow("oversize reply") << broken("oversize") << A << kSeen << true << service << "";
    QTest::newRow("answers from outside the LAN") << QJsonObject{{"upnp", "ip1"},
                                                                 {"wan", "203.0.113.5"},
                                                                 {"natpmp", true},
                                                                 {"from_outside", true}}
                                                  << A << kSeen << true << service << "";
    // The router could answer, yet only the services are asked; an empty origin means the origin
    // is not checked.
    QTest::newRow("services alone")
        << igd1("203.0.113.5") << AddressSourceChoice::Services << kSeen << true << ""
        << "";
}

void RouterInNamespace::publishes()
{
    QFETCH(QJsonObject, mode);
    QFETCH(AddressSourceChoice, source);
    QFETCH(QString, published);
    QFETCH(bool, serviceAsked);
    QFETCH(QString, origin);
    QFETCH(QString, warning);
    setMode(mode);
    // Each case finds its router anew.
    QVERIFY(SaveAppSetting(kRouterServiceKey, QString()));
    m_controls.source = source;
    m_controls.statusTexts.clear();
    m_controls.tips.clear();
    // The HTTP request list and the router log build up across rows, so both are counted before
    // the publication and only what comes after is judged.
    const qsizetype asked = m_service.requests().size();
    const qsizetype logged = routerLog().size();

    const QByteArray page = publish();
    const QString status = m_controls.lastStatus();
    // The expected page is the template with the published address put in; an empty published
    // means no ip.html was uploaded.
    QCOMPARE(page, published.isEmpty() ? QByteArray()
                                       : "<a href=\"http://" + published.toLatin1() + "/\">");
    // More requests than before means the services were asked during this publication.
    QCOMPARE(m_service.requests().size() > asked, serviceAsked);
    // An answer from outside the LAN is not even followed to its description.
    if (mode.value(QStringLiteral("from_outside")).toBool())
        QCOMPARE(routerLog().mid(logged).filter(QStringLiteral("GET ")), QStringList());
    if (published.isEmpty())
        QVERIFY2(status.startsWith(NoAddressText(false, true)), qPrintable(status));
    if (!origin.isEmpty())
        QVERIFY2(status.contains(
                     origin.replace(QStringLiteral("%1"), QString::number(m_service.port()))),
                 qPrintable(status));
    // Without an expected warning, the status may not contain the phrase "öffentliches IPv4"; with
    // one, the status and the last tip must contain it, and the tip must also carry %IP6%.
    if (warning.isEmpty()) {
        QVERIFY2(!status.contains(QStringLiteral("öffentliches IPv4")), qPrintable(status));
    } else {
        QVERIFY2(status.contains(warning), qPrintable(status));
        QVERIFY(!m_controls.tips.isEmpty());
        QVERIFY2(m_controls.tips.last().contains(warning) &&
                     m_controls.tips.last().contains(QStringLiteral("%IP6%")),
                 qPrintable(m_controls.tips.last()));
    }
}

// The control URL that answered is kept: the next look is one request,
// without a search; when it stops answering, the router is looked for anew.
void RouterInNamespace::remembered()
{
    // Only UPnP, without NAT-PMP, so every address here comes through the SOAP control URL.
    setMode(QJsonObject{{"upnp", "ip1"}, {"wan", "203.0.113.8"}});
    QVERIFY(SaveAppSetting(kRouterServiceKey, QString()));
    m_controls.source = AddressSourceChoice::Auto;
    QCOMPARE(publish(), QByteArray("<a href=\"http://203.0.113.8/\">"));
    // The kept value is the service type, a blank, and the control URL that answered.
    QCOMPARE(GetAppSetting(kRouterServiceKey, QString()),
             QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:1 "
                            "http://192.168.77.1:49000/ctl/wan"));

    const qsizetype before = routerLog().size();
    QCOMPARE(publish(), QByteArray("<a href=\"http://203.0.113.8/\">"));
    // The second look logs exactly one line: no SSDP search and no GET of the description, only
    // the POST to the kept URL.
    QCOMPARE(routerLog().mid(before),
             QStringList{QStringLiteral("POST /ctl/wan GetExternalIPAddress")});

    // A kept URL elsewhere than this router's: it is looked for again.
    QVERIFY(SaveAppSetting(kRouterServiceKey,
                           QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:1 "
                                          "http://192.168.77.1:49000/gone")));
    // The kept URL on the same host now gets no useful answer, so the description is fetched again
    // and the setting is written back to /ctl/wan.
    const qsizetype again = routerLog().size();
    QCOMPARE(publish(), QByteArray("<a href=\"http://203.0.113.8/\">"));
    const QStringList look = routerLog().mid(again);
    QVERIFY2(look.contains(QStringLiteral("GET /desc.xml")), qPrintable(look.join(", ")));
    QCOMPARE(GetAppSetting(kRouterServiceKey, QString()),
             QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:1 "
                            "http://192.168.77.1:49000/ctl/wan"));
}

// Watch mode behind a router: the router is looked at on the first tick and
// then once a minute; a new address there is published.
void RouterInNamespace::watched()
{
    setMode(QJsonObject{{"upnp", "ip1"}, {"wan", "203.0.113.20"}});
    QFile::remove(m_ftp.home() + QStringLiteral("/ip.html"));
    m_controls.source = AddressSourceChoice::Auto;
    // byTimer is false while the ticks run and set back to true at the end of the slot.
    m_controls.byTimer = false;
    InetCtrl inet;
    Publisher publisher(m_controls, inet);
    publisher.State.StartupComplete = true;
    // page reads ip.html as it is now; looks counts every GetExternalIPAddress request the router
    // has logged so far.
    const auto page = [this] {
        QFile file(m_ftp.home() + QStringLiteral("/ip.html"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto looks = [this] {
        return routerLog().filter(QStringLiteral("GetExternalIPAddress")).size();
    };

    // The first tick looks at the router at once and publishes the address .20.
    publisher.Tick_Timer();
    QTRY_COMPARE_WITH_TIMEOUT(page(), QByteArray("<a href=\"http://203.0.113.20/\">"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!publisher.PublicationRunning(), 15000);
    // Counting begins only after the first publication has ended, so its own looks are not
    // counted.
    const qsizetype before = looks();
    setMode(QJsonObject{{"upnp", "ip1"}, {"wan", "203.0.113.21"}});
    // Ticks two to sixty come before the minute is up: the router is not asked, and no publication
    // starts even though the address has changed.
    for (int i = 0; i < 59; ++i)
        publisher.Tick_Timer();
    QVERIFY(!publisher.PublicationRunning());
    publisher.Tick_Timer(); // a minute after the first look
    QTRY_COMPARE_WITH_TIMEOUT(page(), QByteArray("<a href=\"http://203.0.113.21/\">"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!publisher.PublicationRunning(), 15000);
    // The watcher's look and the publication's own.
    QCOMPARE(looks(), before + 2);
    m_controls.byTimer = true;
}

// A run started with kNamespaceArgument and a state folder hands QTest only argv[0], so QTest
// never sees the two arguments it does not know; any other run is the ordinary TestRouter with the
// full command line.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], kNamespaceArgument) == 0) {
        RouterInNamespace test(QString::fromLocal8Bit(argv[2]));
        return QTest::qExec(&test, 1, argv);
    }
    TestRouter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_router.moc"
