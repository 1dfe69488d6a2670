// SPDX-License-Identifier: GPL-3.0-or-later
// The route of one publication as the window sees it: every call the engine
// makes into its controls and every signal it sends, in order, for a timer
// publication behind a router and for an address change on a dial-in line,
// against real local servers. It guards the route while the engine's files
// are rearranged; a change of the route shows here first.
//
// A publication reads the controls once, as it starts: the six FTP texts,
// then the switches in the order of PublisherControls (active, timer, LAN,
// passive, invitations; the invitation texts only while invitations are
// on). Nothing after that reads a control, except the state display at the
// end, which shows the "active" switch as it stands now. The reads before
// the publication belong to the tick (the timer switch) and the watcher
// (the wrapper file, for the addresses it compares).
#include "FakeControls.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "KQSAMMLUNG.h"
#include "common.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Every call into the controls as one line, in order.
class RouteControls : public FakeControls
{
public:
    QStringList route;

private:
    // The route is the test's record, not the controls' state.
    template <typename T> T Noted(const QString &call, T value) const
    {
        const_cast<RouteControls *>(this)->route << call;
        return value;
    }

public:
    QString FtpText(FtpField field) const override
    {
        return Noted(QStringLiteral("FtpText %1").arg(int(field)), FakeControls::FtpText(field));
    }
    int AppActiveState() const override
    {
        return Noted(QStringLiteral("AppActiveState"), FakeControls::AppActiveState());
    }
    bool UpdateByTimer() const override
    {
        return Noted(QStringLiteral("UpdateByTimer"), FakeControls::UpdateByTimer());
    }
    bool LanAccess() const override
    {
        return Noted(QStringLiteral("LanAccess"), FakeControls::LanAccess());
    }
    int PassiveState() const override
    {
        return Noted(QStringLiteral("PassiveState"), FakeControls::PassiveState());
    }
    int InviteState() const override
    {
        return Noted(QStringLiteral("InviteState"), FakeControls::InviteState());
    }
    void SetStatusBarText(const QString &text) override
    {
        route << QStringLiteral("SetStatusBarText ") + text;
        FakeControls::SetStatusBarText(text);
    }
    void ShowStateImage(StateImage image, const QString &tip) override
    {
        route << QStringLiteral("ShowStateImage %1 %2").arg(int(image)).arg(tip);
        FakeControls::ShowStateImage(image, tip);
    }
};

} // namespace

class TestRoute : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void timerPublicationBehindARouter();
    void addressChangeOnADialInLine();

private:
    void Prepare(const FtpServer &ftp);
    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000); }

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<RouteControls> m_controls;
    std::unique_ptr<InetCtrl> m_inet;
    std::unique_ptr<Publisher> m_publisher;
    QString m_address; // the adapter's
};

void TestRoute::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath("config")));
    m_controls = std::make_unique<RouteControls>();
    m_inet = std::make_unique<InetCtrl>();
    m_publisher = std::make_unique<Publisher>(*m_controls, *m_inet);
    m_publisher->Clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(12, 34, 56)); };
    m_publisher->AddressSource = [this] { return m_address; };
    m_publisher->Address6Source = [] { return QString(); };
    QObject::connect(m_publisher.get(), &Publisher::PageUploaded, [this](const QString &address) {
        m_controls->route << QStringLiteral("signal PageUploaded ") + address;
    });
    QObject::connect(m_publisher.get(), &Publisher::PublicationEnded,
                     [this] { m_controls->route << QStringLiteral("signal PublicationEnded"); });
}

void TestRoute::cleanup()
{
    m_publisher.reset();
    m_inet.reset();
    m_controls.reset();
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CONFIG_HOME");
    m_temp.reset();
}

void TestRoute::Prepare(const FtpServer &ftp)
{
    const QString wrapper = m_temp->filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://%IP%/\">");
    file.close();
    m_controls->ftp = {ftp.serverName(),       QString(), ftp.options().user,
                       ftp.options().password, wrapper,   QStringLiteral("ip.html"),
                       QStringLiteral("1")};
    m_controls->appActive = 1;
    m_controls->passive = 1;
    m_publisher->State.IntervalSeconds = 60;
    m_publisher->State.StartupComplete = true;
}

void TestRoute::timerPublicationBehindARouter()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString());
    Prepare(ftp);
    m_controls->lan = true;
    m_controls->byTimer = true;
    m_publisher->State.TickCount = 58;

    m_publisher->Tick_Timer(); // 59: nothing due
    m_publisher->Tick_Timer(); // 60: due
    WaitIdle();
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.3/\">"));
    const QString stamp = QStringLiteral(" [") + TimeOfDayText(QTime(12, 34, 56)) + ']';
    QCOMPARE(m_controls->route,
             (QStringList{
                 "UpdateByTimer",
                 "AppActiveState", // a tick publishes only while publishing is on
                 "UpdateByTimer",
                 "AppActiveState",
                 "FtpText 0",
                 "FtpText 1",
                 "FtpText 2",
                 "FtpText 3",
                 "FtpText 4",
                 "FtpText 5",
                 "AppActiveState",
                 "UpdateByTimer",
                 "LanAccess",
                 "PassiveState",
                 "InviteState",
                 "SetStatusBarText Die aktuelle IP lautet 84.1.2.3 ... starte FTP-Upload ...",
                 "ShowStateImage 3 Homeflag (IP im Update)",
                 "SetStatusBarText Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen" + stamp,
                 "signal PageUploaded 84.1.2.3",
                 "AppActiveState",
                 "ShowStateImage 2 Homeflag (aktiviert)",
                 "signal PublicationEnded",
             }));
}

void TestRoute::addressChangeOnADialInLine()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    Prepare(ftp);
    m_controls->lan = false;
    m_controls->byTimer = false;
    m_publisher->State.TickCount = 4;
    m_publisher->State.LastSeenAddress = QStringLiteral("84.1.2.3");
    m_address = QStringLiteral("84.1.2.9");

    m_publisher->Tick_Timer(); // 5: the watcher looks
    WaitIdle();
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.9/\">"));
    const QString stamp = QStringLiteral(" [") + TimeOfDayText(QTime(12, 34, 56)) + ']';
    QCOMPARE(m_controls->route,
             (QStringList{
                 "UpdateByTimer",
                 "FtpText 4",
                 "FtpText 0",
                 "FtpText 1",
                 "FtpText 2",
                 "FtpText 3",
                 "FtpText 4",
                 "FtpText 5",
                 "AppActiveState",
                 "UpdateByTimer",
                 "LanAccess",
                 "PassiveState",
                 "InviteState",
                 "SetStatusBarText Die aktuelle IP lautet 84.1.2.9 ... starte FTP-Upload ...",
                 "ShowStateImage 3 Homeflag (IP im Update)",
                 "SetStatusBarText Die aktuelle IP lautet 84.1.2.9, IP-Daten hochgeladen" + stamp,
                 "signal PageUploaded 84.1.2.9",
                 "AppActiveState",
                 "ShowStateImage 2 Homeflag (aktiviert)",
                 "signal PublicationEnded",
             }));
}

int RunRouteTests(int argc, char **argv)
{
    TestRoute test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_route.moc"
