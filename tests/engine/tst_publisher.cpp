// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeControls.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "Invitation.h"
#include "KQSAMMLUNG.h"
#include "Publisher.h"
#include "PublisherRules.h"
#include "PublisherTexts.h"
#include "PublisherTick.h"
#include "ServiceEndpoints.h"
#include "Settings.h"
#include "SettingsControls.h"
#include "SmtpServer.h"
#include "SshServer.h"
#include "TestCertificates.h"
#include "TrustedServers.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using enum StateImage;

// Runs the test of a service by name in a namespace whose localhost has ::1.
const char kByNameArgument[] = "--ipv6-localhost";

// Status line of a due publication while publishing is off; several tests expect it as the only
// text.
const QString kNotActive = QStringLiteral("Automatisches IP-Publishing ist NICHT aktiviert");
// Shown for an empty server or user name; ftpDataComplete shows that an empty directory or
// password does not lead to it.
const QString kIncomplete = QStringLiteral("Die Angaben über den Server, Ihre Kennung oder das "
                                           "Passwort sind nicht vollständig - bitte überprüfen.");
const QString kNoRemoteName =
    QStringLiteral("Das Feld \"Name auf FTP-Server\" ist leer - bitte ausfüllen.");
// The status line gets the time stamp appended to this text, the message box does not, as watcher
// compares.
const QString kNoWrapper =
    QStringLiteral("Angegebene Wrapper-Datei nicht gefunden, daher kein Upload möglich.");
const QString kNoAddressDialIn = QStringLiteral("Die aktuelle IP konnte nicht ermittelt werden "
                                                "(Ist der PC bereits ins Internet EINGEWÄHLT? "
                                                "Sind Sie online?)");
// The LAN form of the no-address text; NoAddressBecause appends the services' reasons to it.
const QString kNoAddressLan = QStringLiteral("Die aktuelle IP konnte nicht ermittelt werden (Ggf. "
                                             "ist der Quillsoft-IP-Server down. Sind Sie online?)");

// The time stamp of a result, with the tests' clock.
QString Stamp()
{
    // TimeOfDayText may format by locale, so expectations go through it instead of a literal; the
    // clock set in init always returns 12:34:56.
    return QStringLiteral(" [") + TimeOfDayText(QTime(12, 34, 56)) + QLatin1Char(']');
}

// The status line when no service gave an address, with the reasons given.
QString NoAddressBecause(const QStringList &reasons)
{
    // Reasons {"a: HTTP-Status 500", "b: Zeitüberschreitung"} give kNoAddressLan + ": a:
    // HTTP-Status 500; b: Zeitüberschreitung" and the stamp.
    return kNoAddressLan + QStringLiteral(": ") + reasons.join(QStringLiteral("; ")) + Stamp();
}

QString Starting(const QString &address)
{
    // First status line of a publication, written before any upload; with both addresses the text
    // reads "A und B", as watcherWithIPv6 expects.
    return QStringLiteral("Die aktuelle IP lautet ") + address +
           QStringLiteral(" ... starte FTP-Upload ...");
}

// A publication without its wrapper file ends right after naming the
// address, with the line that says why.
QStringList StartedWithoutWrapper(const QString &address)
{
    return {Starting(address), kNoWrapper + Stamp()};
}

QStringList LastTwo(const QStringList &texts)
{
    // Used where earlier publications of the same test left status lines in front of the ones
    // checked.
    return texts.mid(texts.size() - 2);
}

// How a publication ends, or is refused before it starts.
enum class End
{
    // A working FTP server, so the page is stored.
    PageUp,
    // A wrong password, so the server refuses the login.
    UploadRefused,
    // The adapter has no address.
    NoAddress,
    // The user name is empty, so the data is incomplete.
    Incomplete,
    WrapperMissing,
    // CancelPublication while a LAN search hangs.
    Cancelled,
    // EndOfRun while a LAN search hangs.
    EndOfRun,
    // A manual start while the first search hangs; the second is refused, and the first still ends
    // once.
    SecondWhileRunning,
    // Refused before it starts, so no PublicationEnded is sent.
    PublishingOff,
    // EndOfRun before the start, so nothing starts at all.
    RunEnding,
};

} // namespace

// Lets QTest::addColumn hold End values in the data rows.
Q_DECLARE_METATYPE(End)

class TestPublisher : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after every test function, so each one starts with a
    // fresh publisher, settings folder and addresses.
    void init();
    void cleanup();

    void addressForm_data();
    void addressForm();
    void stateDisplay();
    void ftpDataComplete_data();
    void ftpDataComplete();

    void timerTicks_data();
    void timerTicks();
    void switchToWatchMode();
    void startUp();
    void watcher();
    void watcherWhilePublishingOff();
    void switchedOn_data();
    void switchedOn();
    void timerDue_data();
    void timerDue();
    void timerPublishesAtStart();
    void lanWatchWithoutPublicIPv6();

    void publicationEnds_data();
    void publicationEnds();
    void cycleStops_data();
    void cycleStops();
    void publishesPage_data();
    void publishesPage();
    void uploadFailure();
    void unreadableWrapper();
    void editDuringPublication_data();
    void editDuringPublication();
    void reportServices_data();
    void reportServices();
    void lanReplies_data();
    void lanReplies();
    void lanPublishesPage();
    void lanSessionAhead_data();
    void lanSessionAhead();
    void lanRequestFails_data();
    void lanRequestFails();
    void lanOneRequestAtATime();
    void lanAsksServicesInTurn();
    void lanPausedService_data();
    void lanPausedService();
    void lanSearchFailsWithReasons();
    void lanHangingServicesShareTheSearch();
    void lanSearchCancelled();
    void lanHttpsService_data();
    void lanHttpsService();
    void offeredRemoteName_data();
    void offeredRemoteName();
    void encodeInviteField_data();
    void encodeInviteField();
    void invitation_data();
    void invitation();
    void invitationOncePerAddress();
    void invitationServiceUnreachable();
    void invitationByMail_data();
    void invitationByMail();
    void untrustedCertificate_data();
    void commandLineTrust_data();
    void commandLineTrust();
    void untrustedCertificate();
    void unknownHostKey();
    void revokedHostKey();

    void wrapperDecides_data();
    void wrapperDecides();
    void watcherWithIPv6();
    void watcherPublishesWhatItCompared_data();
    void watcherPublishesWhatItCompared();
    void lanIPv6Service_data();
    void lanIPv6Service();
    void ipv6ServiceByName();
    void invitationOnNewIPv6();

private:
    // Publishes the adapter's address by hand in dial-in mode to a real FTP
    // server with invitations on, the service at the given endpoint.
    void PublishWithInvitation(const FtpServer &ftp, const QString &endpoint)
    {
        // The invitation goes to this endpoint; FillFtpData rewrites wrapper.html and the server
        // fields each time.
        SaveAppSetting(QStringLiteral("InviteUrl"), endpoint);
        FillFtpData(ftp);
        m_controls->invite = 1;
        // A fixed id, so tests can compare the fifth field of the decoded request.
        m_publisher->State.InstallationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
        // A manual update runs even with publishing off, which is why the invitation tests end on
        // the Inactive image.
        m_publisher->PublishCurrentIp(true);
        WaitIdle();
    }
    // Transfers run on the event loop: a publication ends in their handlers.
    void WaitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000); }
    // The five fields of an invitation request as the service decodes them.
    static QStringList DecodeInvitation(const QString &target);

    // Points the IP-report request at the local server: tests never leave
    // the machine.
    void UseReportServer(const QUrl &url)
    {
        SaveAppSetting(QStringLiteral("IpReportUrl"), url.toString());
    }
    void UseReportServers(const QList<QUrl> &urls)
    {
        QStringList setting;
        for (const QUrl &url : urls)
            setting << url.toString();
        // Several services are separated by blanks, which IpReportUrls splits again, in order.
        SaveAppSetting(QStringLiteral("IpReportUrl"), setting.join(QLatin1Char(' ')));
    }
    // LAN mode, publishing on, a wrapper that is missing: a learned address
    // ends in a message box, no upload needed.
    void LanWithoutWrapper()
    {
        m_controls->lan = true;
        m_controls->appActive = 1;
        // The fields go in the order server, directory, user, password, wrapper, remote name and a
        // seventh value; PublisherControls' indices and ftpDataComplete's rows 0 to 5 address them
        // in that order.
        m_controls->ftp = {"127.0.0.1:1", "", "u", "p", m_temp->filePath("missing.html"),
                           "ip.html",     "5"};
    }

    // Complete data for the SFTP server, the wrapper holding "%IP%".
    void UseSftpServer(const SshServer &ssh)
    {
        const QString wrapper = m_temp->filePath(QStringLiteral("wrapper.html"));
        QFile file(wrapper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%IP%");
        file.close();
        m_controls->ftp = {QStringLiteral("sftp://") + ssh.serverName(),
                           QString(),
                           ssh.user(),
                           ssh.password(),
                           wrapper,
                           QStringLiteral("ip.html"),
                           QStringLiteral("5")};
    }
    // Complete FTP data for the given server, wrapper holding "%IP%".
    void FillFtpData(const FtpServer &server,
                     const QByteArray &wrapper = "<a href=\"http://%IP%/\">");
    QStringList TempLeft() const
    {
        // Page files carry the "KQ" prefix; an empty list means the publication removed its
        // temporary page.
        return QDir(m_temp->path()).entryList({QStringLiteral("KQ*")}, QDir::Files | QDir::Hidden);
    }

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FakeControls> m_controls;
    std::unique_ptr<InetCtrl> m_inet;
    // Built from the controls and InetCtrl and reset first in cleanup, so it never outlives
    // either.
    std::unique_ptr<Publisher> m_publisher;
    QString m_address;  // what the adapter carries now
    QString m_address6; // its IPv6 address
    // Reset in init; wrapperDecides expects 0 when the wrapper needs no IPv6 address.
    int m_asked6 = 0;   // how often that was looked at
};

void TestPublisher::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // Page files are written into the per-test folder.
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    // Settings saved by tests go into the temporary folder, so every test starts with none stored.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath("config")));
    UseReportServer(QUrl(QStringLiteral("http://127.0.0.1:1/")));
    m_controls = std::make_unique<FakeControls>();
    m_inet = std::make_unique<InetCtrl>();
    m_publisher = std::make_unique<Publisher>(*m_controls, *m_inet);
    // A fixed clock, so every time stamp reads 12:34:56.
    m_publisher->Clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(12, 34, 56)); };
    // Read at each call, so a test changes the adapter's address by assigning m_address before the
    // next look.
    m_publisher->AddressSource = [this] { return m_address; };
    m_publisher->Address6Source = [this] {
        ++m_asked6;
        return m_address6;
    };
    // The test object lives across all test functions, so values from the previous test are
    // cleared here.
    m_address.clear();
    m_address6.clear();
    m_asked6 = 0;
}

void TestPublisher::cleanup()
{
    // The publisher goes before the objects it was built from; the folder goes last, after the
    // variables pointing into it are unset.
    m_publisher.reset();
    m_inet.reset();
    m_controls.reset();
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CONFIG_HOME");
    m_temp.reset();
}

void TestPublisher::FillFtpData(const FtpServer &server, const QByteArray &wrapper)
{
    const QString path = m_temp->filePath(QStringLiteral("wrapper.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile closes and flushes when the function returns, before any publication reads the
    // wrapper.
    file.write(wrapper);
    // The directory stays empty and the page is stored as "ip.html".
    m_controls->ftp = {server.serverName(),       QString(), server.options().user,
                       server.options().password, path,      QStringLiteral("ip.html"),
                       QStringLiteral("5")};
}

void TestPublisher::addressForm_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "84.1.2.3"
                           << "84.1.2.3";
    // Blanks and line ends around the reply are trimmed.
    QTest::newRow("line break") << "84.1.2.3\r\n"
                                << "84.1.2.3";
    QTest::newRow("blanks") << "  203.0.113.7\t"
                            << "203.0.113.7";
    QTest::newRow("edges") << "0.0.0.0"
                           << "0.0.0.0";
    QTest::newRow("255") << "255.255.255.255"
                         << "255.255.255.255";
    // A part above 255 makes the whole reply unusable.
    QTest::newRow("256") << "256.1.2.3"
                         << "";
    // A leading zero is rejected, so "084" is never read as 84.
    QTest::newRow("leading zero") << "084.1.2.3"
                                  << "";
    QTest::newRow("three parts") << "84.1.2"
                                 << "";
    QTest::newRow("five parts") << "84.1.2.3.4"
                                << "";
    QTest::newRow("empty part") << "84..2.3"
                                << "";
    QTest::newRow("sign") << "+84.1.2.3"
                          << "";
    // Trimming reaches only the ends: a line break between two addresses makes the reply unusable.
    QTest::newRow("two lines") << "84.1.2.3\n84.1.2.4"
                               << "";
    QTest::newRow("html") << "<html><body>Proxy error</body></html>"
                          << "";
    QTest::newRow("error text") << "12029: Verbindung kann nicht hergestellt werden"
                                << "";
    // Only IPv4 forms are accepted here.
    QTest::newRow("ipv6") << "2001:db8::1"
                          << "";
    // An empty result means no address.
    QTest::newRow("empty") << ""
                           << "";
}

void TestPublisher::addressForm()
{
    QFETCH(QString, reply);
    QFETCH(QString, address);
    QCOMPARE(AddressFromReply(reply), address);
}

void TestPublisher::stateDisplay()
{
    m_controls->appActive = 1;
    m_publisher->ShowPublisherState();
    // The flag shows the updating state whatever appActive holds.
    m_publisher->ShowPublisherState(true);
    m_controls->appActive = 0;
    m_publisher->ShowPublisherState();
    m_controls->appActive = 2; // any state but 0 counts as on
    m_publisher->ShowPublisherState();
    // Each call adds one image and one tool tip, in call order.
    QCOMPARE(m_controls->images, (QList<StateImage>{Active, Updating, Inactive, Active}));
    QCOMPARE(m_controls->tips, (QStringList{"Homeflag (aktiviert)", "Homeflag (IP im Update)",
                                            "Homeflag (deaktiviert)", "Homeflag (aktiviert)"}));
}

void TestPublisher::ftpDataComplete_data()
{
    QTest::addColumn<int>("emptied"); // -1: none
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("message"); // when it is not
    QTest::newRow("all") << -1 << true << "";
    QTest::newRow("no server") << 0 << false << kIncomplete;
    // The directory is optional, like the password in the row below it.
    QTest::newRow("no directory") << 1 << true << "";
    QTest::newRow("no user") << 2 << false << kIncomplete;
    QTest::newRow("no password") << 3 << true << "";
    // The wrapper and the remote name each get a message naming their own field.
    QTest::newRow("no wrapper") << 4 << false
                                << "Das Feld \"Lokale Wrapper-Datei\" ist leer - bitte ausfüllen.";
    QTest::newRow("no remote name") << 5 << false << kNoRemoteName;
}

void TestPublisher::ftpDataComplete()
{
    QFETCH(int, emptied);
    QFETCH(bool, complete);
    m_controls->ftp = {" ", "web", "user", "pw", "/w.html", "ip.html", "5"}; // blanks count
    // Emptying one field by index; -1 leaves all filled.
    if (emptied >= 0)
        m_controls->ftp[emptied].clear();
    QCOMPARE(m_publisher->IsFtpDataComplete(), complete);
    if (complete)
        return;
    // The manual update names what is missing.
    QFETCH(QString, message);
    // Even the manual update with publishing off shows exactly the one message.
    m_publisher->PublishCurrentIp(true);
    QCOMPARE(m_controls->messages, QStringList{message});
}

void TestPublisher::timerTicks_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("startCount");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("publishedAt");
    // From count 0 the publications fall on 300, 600 and 900; 901 ticks reach 900.
    QTest::newRow("300") << 300 << 0 << 901 << QList<int>{300, 600, 900};
    QTest::newRow("299 is too early") << 300 << 0 << 299 << QList<int>{};
    // 599760 is 420 × 1428; the count then wraps to 0, which is due again, and the next one comes
    // 420 ticks later, not on the old schedule.
    QTest::newRow("420 over the reset") << 420 << 599500 << 1000 << QList<int>{599760, 0, 420};
    // 599940 seconds are 9999 minutes; after it only the wrap to 0 fits into the 1001 ticks.
    QTest::newRow("largest interval") << 599940 << 599000 << 1001 << QList<int>{599940, 0};
}

// Publishing is off, so every due publication leaves its status text.
void TestPublisher::timerTicks()
{
    QFETCH(int, interval);
    QFETCH(int, startCount);
    QFETCH(int, ticks);
    QFETCH(QList<int>, publishedAt);
    m_publisher->State.IntervalSeconds = interval;
    m_publisher->State.TickCount = startCount;
    QList<int> seen;
    for (int i = 0; i < ticks; ++i) {
        // With publishing off every due publication adds kNotActive, so a new status text marks
        // one.
        const qsizetype before = m_controls->statusTexts.size();
        m_publisher->Tick_Timer();
        if (m_controls->statusTexts.size() != before) {
            QCOMPARE(m_controls->lastStatus(), kNotActive);
            // The count after the tick that published is recorded.
            seen << m_publisher->State.TickCount;
        }
    }
    QCOMPARE(seen, publishedAt);
}

void TestPublisher::switchToWatchMode()
{
    m_publisher->State.IntervalSeconds = 60;
    m_publisher->State.TickCount = 57;
    // Watch mode: a due tick looks at the adapter instead of publishing.
    m_controls->byTimer = false;
    m_address = QStringLiteral("84.1.2.3");
    m_publisher->Tick_Timer(); // 58
    m_publisher->Tick_Timer(); // 59
    QVERIFY(m_controls->statusTexts.isEmpty());
    m_publisher->Tick_Timer(); // 60: the first watch, not a timer publication
    QCOMPARE(m_controls->statusTexts, QStringList{kNotActive});
    // The look remembers the address even while publishing is off.
    QCOMPARE(m_publisher->State.LastSeenAddress, QStringLiteral("84.1.2.3"));
}

// The start-up the window and the service share: the stored values at once,
// the tick and the reports of changed adapters only from its start on.
void TestPublisher::startUp()
{
    StoredSettings stored;
    stored.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    stored.intervalSeconds = 420;
    PublisherTick tick(*m_publisher);
    // The stored values take effect at once, before the tick runs.
    tick.takeStored(stored);
    QCOMPARE(m_publisher->State.InstallationId, stored.installationId);
    QCOMPARE(m_publisher->State.IntervalSeconds, 420);
    QVERIFY(!tick.isActive());
    QVERIFY(!m_publisher->State.StartupComplete);
    // Starting the tick marks the start-up complete.
    tick.start();
    QVERIFY(m_publisher->State.StartupComplete);
    // The tick runs on a real timer; at least one tick within 5 seconds is required.
    QTRY_VERIFY_WITH_TIMEOUT(m_publisher->State.TickCount > 0, 5000);
    tick.stop();
}

// Dial-in mode with the wrapper missing: each publication shows its address,
// then the message about the wrapper.
void TestPublisher::watcher()
{
    m_controls->appActive = 1;
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", m_temp->filePath("missing.html"),
                       "ip.html",     "5"};
    // The same address again publishes nothing, the first empty look says "Offline" once, the
    // second says nothing, and a new address publishes again.
    for (const char *address : {"84.1.2.3", "84.1.2.3", "", "", "84.1.2.9"}) {
        m_address = QString::fromLatin1(address);
        m_publisher->WatchLocalAddress();
    }
    QCOMPARE(m_controls->statusTexts,
             (QStringList{Starting("84.1.2.3"), kNoWrapper + Stamp(), QStringLiteral("Offline"),
                          Starting("84.1.2.9"), kNoWrapper + Stamp()}));
    QCOMPARE(m_controls->messages, (QStringList{kNoWrapper, kNoWrapper}));
    // The wrapper check comes before any page or state image.
    QVERIFY(m_controls->images.isEmpty()); // no page was built
    QVERIFY(!m_publisher->PublicationRunning());
}

// A change seen while publishing is off is used up.
void TestPublisher::watcherWhilePublishingOff()
{
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", m_temp->filePath("missing.html"),
                       "ip.html",     "5"};
    m_address = QStringLiteral("84.1.2.3");
    // The first look with publishing off gives only kNotActive.
    m_publisher->WatchLocalAddress();
    QCOMPARE(m_controls->statusTexts, QStringList{kNotActive});
    m_controls->appActive = 1;
    m_publisher->WatchLocalAddress();
    // Switching on and looking at the same address adds nothing: the change was used up while off.
    QCOMPARE(m_controls->statusTexts.size(), 1);
    m_address = QStringLiteral("84.1.2.9");
    // A new address is published as usual.
    m_publisher->WatchLocalAddress();
    QCOMPARE(m_controls->statusTexts.mid(1),
             (QStringList{Starting("84.1.2.9"), kNoWrapper + Stamp()}));
}

void TestPublisher::switchedOn_data()
{
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<bool>("publishedBefore"); // the watcher's address went up while on
    QTest::addColumn<bool>("publishes");
    QTest::newRow("watch, address seen while off") << false << false << true;
    QTest::newRow("watch, address published before") << false << true << false;
    QTest::newRow("timer mode: the next due tick") << true << false << false;
}

// Ticking "Publisher aktiv" publishes the address the watcher saw while
// publishing was off, once; else the status line no longer says it is off.
void TestPublisher::switchedOn()
{
    QFETCH(bool, byTimer);
    QFETCH(bool, publishedBefore);
    QFETCH(bool, publishes);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    FillFtpData(ftp);
    // Counts STOR commands, one per stored page.
    const auto stores = [&ftp] {
        return ftp.commands().filter(QRegularExpression("^STOR ")).size();
    };
    m_controls->byTimer = false;
    // The first look either publishes at once or is only remembered while off.
    m_controls->appActive = publishedBefore ? 1 : 0;
    // Marked as PublisherTick::start would, as startUp shows.
    m_publisher->State.StartupComplete = true;
    m_address = QStringLiteral("84.1.2.3");
    m_publisher->WatchLocalAddress();
    WaitIdle();
    const QString uploaded = "Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen" + Stamp();
    if (publishedBefore) {
        m_controls->appActive = 0;
        // Switching off through ActiveSwitched shows the inactive image and keeps the status line.
        m_publisher->ActiveSwitched();
        QCOMPARE(m_controls->images.last(), Inactive);
    }
    QCOMPARE(m_controls->lastStatus(), publishedBefore ? uploaded : kNotActive);
    const qsizetype before = stores();

    m_controls->byTimer = byTimer;
    m_controls->appActive = 1;
    m_publisher->ActiveSwitched();
    WaitIdle();
    // One more STOR only when an address waited from the time publishing was off.
    QCOMPARE(stores(), before + (publishes ? 1 : 0));
    // Without a publication a kNotActive line is cleared on switching on; an upload line stays.
    QCOMPARE(m_controls->lastStatus(), publishes || publishedBefore ? uploaded : QString());
    QCOMPARE(m_controls->images.last(), Active);
    // Once only: the next tick of the box finds nothing waiting.
    m_controls->appActive = 0;
    m_publisher->ActiveSwitched();
    m_controls->appActive = 1;
    m_publisher->ActiveSwitched();
    WaitIdle();
    // A second off-and-on finds nothing waiting, so no further STOR.
    QCOMPARE(stores(), before + (publishes ? 1 : 0));
}

void TestPublisher::timerDue_data()
{
    QTest::addColumn<int>("tick");
    QTest::addColumn<bool>("first"); // the first tick after the start-up
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("due");
    // The first tick publishes only with publishing on.
    QTest::newRow("first tick, publishing on") << 1 << true << true << true;
    QTest::newRow("first tick, publishing off") << 1 << true << false << false;
    // Tick 2 of 300 is not due.
    QTest::newRow("second tick") << 2 << false << true << false;
    QTest::newRow("interval over") << 300 << false << true << true;
    // Due while off: the status line says that publishing is off.
    QTest::newRow("interval over, publishing off") << 300 << false << false << true;
}

void TestPublisher::timerDue()
{
    QFETCH(int, tick);
    QFETCH(bool, first);
    QFETCH(bool, active);
    QFETCH(bool, due);
    // Arguments: the tick count, the interval of 300, whether it is the first tick, whether
    // publishing is on.
    QCOMPARE(TimerPublicationDue(tick, 300, first, active), due);
}

// The address may have changed while the PC was off: timer mode publishes on
// the first tick after the start-up, then after each interval.
void TestPublisher::timerPublishesAtStart()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    FillFtpData(ftp);
    m_controls->appActive = 1;
    m_address = QStringLiteral("84.1.2.3");
    m_publisher->State.IntervalSeconds = 300;
    // Makes the next tick the first after the start-up.
    m_publisher->StartupOver();
    // Tick 1 publishes at once because it is the first.
    m_publisher->Tick_Timer();
    WaitIdle();
    QCOMPARE(m_controls->lastStatus(),
             "Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen" + Stamp());
    // Counted by their results: a page that is already there may take more
    // than one STOR.
    const auto published = [this] {
        return m_controls->statusTexts.filter(QStringLiteral("hochgeladen")).size();
    };
    // Ticks 2 to 299 publish nothing.
    for (int i = 0; i < 298; ++i)
        m_publisher->Tick_Timer();
    QCOMPARE(published(), 1);
    // Tick 300 is due by the interval.
    m_publisher->Tick_Timer(); // 300
    WaitIdle();
    QCOMPARE(published(), 2);
}

// LAN mode, a page with only %IP6% and no public IPv6 address on any adapter
// (unique-local addresses behind NAT66): the first look publishes what the
// IPv6 service says, and a change of the adapters' addresses of any scope
// publishes again.
void TestPublisher::lanWatchWithoutPublicIPv6()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer http;
    // Listens on the IPv6 loopback address.
    http.useIPv6();
    QCOMPARE(http.start(), QString());
    http.setReply({200, "2a01:4f8:1c0c:8a3b::1"});
    // The IPv6 service is asked only because no adapter has a public IPv6 address.
    SaveAppSetting(QStringLiteral("IpReport6Url"), http.url(QStringLiteral("/ip6")).toString());
    FillFtpData(ftp, "%IP6%");
    m_controls->lan = true;
    m_controls->byTimer = false;
    m_controls->appActive = 1;
    QString look = QStringLiteral("fd00::5 fe80::1");
    // The adapters' addresses of any scope, read through the captured reference, so the loop
    // changes them.
    m_publisher->AnyScope6Source = [&look] { return look; };

    // Two equal looks ask once; a changed unique-local address asks again; an empty look says
    // "Offline".
    for (const char *adapters : {"fd00::5 fe80::1", "fd00::5 fe80::1", "fd00::6 fe80::1", ""}) {
        look = QString::fromLatin1(adapters);
        m_publisher->WatchLocalAddress();
        WaitIdle();
    }
    QCOMPARE(http.requests(), (QStringList{"/ip6", "/ip6"}));
    // The page is only the placeholder, so it holds just the address.
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("2a01:4f8:1c0c:8a3b::1"));
    QCOMPARE(
        m_controls->statusTexts,
        (QStringList{Starting("2a01:4f8:1c0c:8a3b::1"),
                     "Die aktuelle IP lautet 2a01:4f8:1c0c:8a3b::1, IP-Daten hochgeladen" + Stamp(),
                     Starting("2a01:4f8:1c0c:8a3b::1"),
                     "Die aktuelle IP lautet 2a01:4f8:1c0c:8a3b::1, IP-Daten hochgeladen" + Stamp(),
                     QStringLiteral("Offline")}));
}

void TestPublisher::publicationEnds_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<int>("ends"); // PublicationEnded signals
    QTest::newRow("page up") << End::PageUp << 1;
    QTest::newRow("upload refused") << End::UploadRefused << 1;
    QTest::newRow("no address") << End::NoAddress << 1;
    QTest::newRow("incomplete data") << End::Incomplete << 1;
    QTest::newRow("wrapper missing") << End::WrapperMissing << 1;
    QTest::newRow("cancelled while searching") << End::Cancelled << 1;
    QTest::newRow("end of run while searching") << End::EndOfRun << 1;
    QTest::newRow("a second start while one runs") << End::SecondWhileRunning << 1;
    QTest::newRow("publishing off") << End::PublishingOff << 0;
    QTest::newRow("the run ends") << End::RunEnding << 0;
}

// Every publication that starts ends with exactly one PublicationEnded, by
// then no longer running, so that whoever waits for it may start the next;
// one refused before it starts sends none.
void TestPublisher::publicationEnds()
{
    QFETCH(End, end);
    QFETCH(int, ends);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // Its reply is delayed far beyond the limits the tests set, so a search there hangs.
    HttpServer hanging({200, "84.1.2.3", 60});
    QCOMPARE(hanging.start(), QString());
    FillFtpData(ftp);
    m_controls->appActive = 1;
    m_address = QStringLiteral("84.1.2.3");
    int signalled = 0;
    bool runningWhenSignalled = false;
    // Counts the signals and notes whether the publisher still said it was running in any of them.
    connect(m_publisher.get(), &Publisher::PublicationEnded, this, [&] {
        ++signalled;
        runningWhenSignalled = runningWhenSignalled || m_publisher->PublicationRunning();
    });
    switch (end) {
    case End::UploadRefused:
        m_controls->ftp[PublisherControls::Password] = QStringLiteral("wrong");
        break;
    case End::NoAddress:
        m_address.clear();
        break;
    case End::Incomplete:
        m_controls->ftp[PublisherControls::UserName].clear();
        break;
    case End::WrapperMissing:
        m_controls->ftp[PublisherControls::WrapperFile] = m_temp->filePath("missing.html");
        break;
    case End::SecondWhileRunning:
        // 500 ms per service, so the hanging search ends by itself after the second start is
        // refused.
        m_publisher->ReportLimits.perService = std::chrono::milliseconds(500);
        [[fallthrough]];
    case End::Cancelled:
    case End::EndOfRun:
        // LAN mode asks the hanging service for the address.
        UseReportServer(hanging.url());
        m_controls->lan = true;
        break;
    case End::PublishingOff:
        m_controls->appActive = 0;
        break;
    case End::RunEnding:
        // Ends the run before the start, so PublishCurrentIp refuses.
        m_publisher->EndOfRun();
        break;
    case End::PageUp:
        break;
    }

    m_publisher->PublishCurrentIp(false);
    if (end == End::Cancelled || end == End::EndOfRun || end == End::SecondWhileRunning) {
        // Waits until the request is at the server, so the search is really under way.
        QTRY_COMPARE(hanging.requests().size(), 1);
        QCOMPARE(signalled, 0);
        // The second start, the cancel or the end of the run comes while the first search still
        // hangs.
        if (end == End::SecondWhileRunning)
            m_publisher->PublishCurrentIp(true);
        else if (end == End::Cancelled)
            m_publisher->CancelPublication();
        else
            m_publisher->EndOfRun();
    }
    WaitIdle();
    QCOMPARE(signalled, ends);
    // PublicationRunning is already false inside the handler.
    QVERIFY(!runningWhenSignalled);
}

void TestPublisher::cycleStops_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("statusTexts");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("timer, publishing off")
        << false << 0 << true << "84.1.2.3" << QStringList{kNotActive} << QStringList{};
    // An empty remote name stops even an automatic run, with a status line and a message.
    QTest::newRow("incomplete") << false << 1 << false << "84.1.2.3"
                                << QStringList{"Bitte Login-Angaben prüfen!"}
                                << QStringList{kNoRemoteName};
    QTest::newRow("manual, incomplete")
        << true << 0 << false << "84.1.2.3" << QStringList{"Bitte Login-Angaben prüfen!"}
        << QStringList{kNoRemoteName};
    // An empty address stops with the dial-in text and no message box.
    QTest::newRow("offline") << false << 1 << true << "" << QStringList{kNoAddressDialIn}
                             << QStringList{};
    // A manual update ignores publishing being off and gets as far as the wrapper.
    QTest::newRow("manual, publishing off, wrapper missing")
        << true << 0 << true << "84.1.2.3" << StartedWithoutWrapper("84.1.2.3")
        << QStringList{kNoWrapper};
}

void TestPublisher::cycleStops()
{
    QFETCH(bool, manual);
    QFETCH(int, active);
    QFETCH(bool, complete);
    QFETCH(QString, address);
    QFETCH(QStringList, statusTexts);
    QFETCH(QStringList, messages);
    m_controls->appActive = active;
    // Only the remote name decides whether the data is complete here.
    m_controls->ftp = {"127.0.0.1:1",
                       "",
                       "u",
                       "p",
                       m_temp->filePath("missing.html"),
                       complete ? "ip.html" : "",
                       "5"};
    m_address = address;
    m_publisher->PublishCurrentIp(manual);
    QCOMPARE(m_controls->statusTexts, statusTexts);
    QCOMPARE(m_controls->messages, messages);
    // None of these rows gets as far as building a page, so no state image.
    QVERIFY(m_controls->images.isEmpty());
}

void TestPublisher::publishesPage_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("passive");
    QTest::newRow("manual, publishing off, active FTP") << 0 << 0;
    QTest::newRow("publishing on, passive FTP") << 1 << 1;
}

void TestPublisher::publishesPage()
{
    QFETCH(int, active);
    QFETCH(int, passive);
    FtpServer server;
    QCOMPARE(server.start(), QString());
    // The CR LF at the end is folded to LF in the uploaded page.
    FillFtpData(server, "<a href=\"http://%IP%/\">\r\n");
    m_controls->appActive = active;
    m_controls->passive = passive;
    m_address = QStringLiteral("84.1.2.3");

    m_publisher->PublishCurrentIp(true);
    // The transfer runs on the event loop, so the call returns while the publication still runs.
    QVERIFY(m_publisher->PublicationRunning());
    WaitIdle();

    const QString time = TimeOfDayText(QTime(12, 34, 56));
    // Whatever the locale, the time stamp holds these digits.
    QVERIFY(time.contains(QStringLiteral("12:34:56")));
    QCOMPARE(m_controls->statusTexts,
             (QStringList{Starting("84.1.2.3"), "Die aktuelle IP lautet 84.1.2.3, IP-Daten "
                                                "hochgeladen [" +
                                                    time + "]"}));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.3/\">\n"));
    // Back to the active or inactive image, by appActive.
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, active ? Active : Inactive}));
    QCOMPARE(TempLeft(), QStringList());
    const QStringList commands = server.commands();
    // Passive mode sends EPSV or PASV and no EPRT or PORT; active mode the other way round.
    QCOMPARE(commands.filter(QRegularExpression("^(EPSV|PASV)")).isEmpty(), passive == 0);
    QCOMPARE(commands.filter(QRegularExpression("^(EPRT|PORT) ")).isEmpty(), passive != 0);
}

void TestPublisher::uploadFailure()
{
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    m_controls->ftp[PublisherControls::Password] = QStringLiteral("wrong");
    m_controls->appActive = 1;
    m_address = QStringLiteral("84.1.2.3");

    m_publisher->PublishCurrentIp(false);
    WaitIdle();

    const QString status = m_controls->lastStatus();
    // The FTP error is passed on after a fixed prefix.
    QVERIFY2(
        status.startsWith(QStringLiteral("FTP-Upload-Problem: InternetConnect error code: 67")),
        qPrintable(status));
    QVERIFY(status.endsWith(QStringLiteral(" [") + TimeOfDayText(QTime(12, 34, 56)) + "]"));
    // A failed upload still returns from the updating image.
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, Active}));
    QCOMPARE(TempLeft(), QStringList());
    // Nothing was stored under any name.
    QCOMPARE(server.files(), QStringList());
}

// A wrapper that exists but cannot be read is reported, and nothing replaces
// the published page.
void TestPublisher::unreadableWrapper()
{
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    // A page already published must survive.
    server.putFile(QStringLiteral("ip.html"), "published");
    m_controls->ftp[PublisherControls::WrapperFile] = QStringLiteral("/proc/self/mem");
    m_address = QStringLiteral("84.1.2.3");
    // Checked without WaitIdle: the wrapper is read during the call, before any transfer starts.
    m_publisher->PublishCurrentIp(true);
    QVERIFY2(m_controls->lastStatus().startsWith(
                 QStringLiteral("FTP-Upload-Problem: Die Wrapper-Datei /proc/self/mem kann nicht")),
             qPrintable(m_controls->lastStatus()));
    // It fails before a page is built, so no state image.
    QVERIFY(m_controls->images.isEmpty());
    QCOMPARE(server.fileContent("ip.html"), QByteArray("published"));
    QCOMPARE(TempLeft(), QStringList());
}

void TestPublisher::editDuringPublication_data()
{
    QTest::addColumn<bool>("invitation"); // edits the message, else the remote name
    QTest::newRow("remote name") << false;
    QTest::newRow("invitation message") << true;
}

// An edit in the window while the page goes up belongs to the next
// publication: the running one keeps what it read as it started.
void TestPublisher::editDuringPublication()
{
    QFETCH(bool, invitation);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service({200, "OK"});
    QCOMPARE(service.start(), QString());
    // The trailing "?" starts the query to which the fields are appended.
    SaveAppSetting(QStringLiteral("InviteUrl"), service.url(QStringLiteral("/e")).toString() + "?");
    FillFtpData(ftp);
    m_controls->appActive = 1;
    m_controls->invite = invitation ? 1 : 0;
    // A reference into the controls, so later assignments edit what the window holds.
    QString &message = m_controls->inviteTexts[size_t(InviteField::Message)];
    message = QStringLiteral("alt %ip%");
    bool edited = false;
    // Runs when the updating image is shown, while the publication is under way, and edits only
    // once.
    m_controls->onStateImage = [&](StateImage image) {
        if (image != Updating || edited)
            return;
        edited = true;
        if (invitation)
            message = QStringLiteral("neu %ip%");
        else
            m_controls->ftp[PublisherControls::RemoteName] = QStringLiteral("neu.html");
    };
    // For invitations the decoded fourth field, the message, of the first two requests; else the
    // names of the stored files.
    const auto published = [&] {
        return invitation ? DecodeInvitation(service.requests().value(0)).value(3) +
                                DecodeInvitation(service.requests().value(1)).value(3)
                          : ftp.files().join(QLatin1Char(' '));
    };

    m_address = QStringLiteral("84.1.2.3");
    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    QVERIFY(edited);
    // The first publication used the values read at its start.
    QCOMPARE(published(), invitation ? QStringLiteral("alt 84.1.2.3") : QStringLiteral("ip.html"));

    m_address = QStringLiteral("84.1.2.9"); // invited once per address
    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    // The second one picks up the edit.
    QCOMPARE(published(), invitation ? QStringLiteral("alt 84.1.2.3neu 84.1.2.9")
                                     : QStringLiteral("ip.html neu.html"));
}

void TestPublisher::reportServices_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("services");
    const QStringList builtIn{"https://api.ipify.org/", "https://ipv4.icanhazip.com/",
                              "https://checkip.amazonaws.com/"};
    // An empty setting, or one of blanks only, falls back to the three built-in services.
    QTest::newRow("none: built in") << "" << builtIn;
    QTest::newRow("blanks only: built in") << "  \t " << builtIn;
    // Runs of blanks separate entries, those at the ends are ignored, and the order is kept.
    QTest::newRow("own, in order")
        << " http://127.0.0.1:8080/ip  https://ip.example/ "
        << QStringList{"http://127.0.0.1:8080/ip", "https://ip.example/"};
}

void TestPublisher::reportServices()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, services);
    SaveAppSetting(QStringLiteral("IpReportUrl"), setting);
    QStringList urls;
    for (const QUrl &url : IpReportUrls())
        urls << url.toString();
    QCOMPARE(urls, services);
}

void TestPublisher::lanReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason"); // why there is no address; empty when there is

    QTest::newRow("address") << 200 << QByteArray("84.1.2.3") << "";
    // Line ends around the address are trimmed.
    QTest::newRow("line break") << 200 << QByteArray("84.1.2.3\r\n") << "";
    QTest::newRow("html page") << 200 << QByteArray("<html><body>Proxy-Fehler</body></html>")
                               << "keine Adresse in der Antwort";
    QTest::newRow("empty") << 200 << QByteArray() << "keine Adresse in der Antwort";
    // An error status wins even when the body holds an address.
    QTest::newRow("http error with address") << 503 << QByteArray("84.1.2.3") << "HTTP-Status 503";
    // 100000 blanks and 8 bytes make 100008, above the 65536-byte cap, so the address at the end
    // is never read.
    QTest::newRow("oversized") << 200 << QByteArray(100000, ' ') + "84.1.2.3"
                               << "Antwort zu groß (mehr als 65536 Bytes)";
}

// LAN mode with a missing wrapper: the reply decides what the user sees.
void TestPublisher::lanReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    HttpServer http;
    QCOMPARE(http.start(), QString());
    http.setReply({status, body});
    UseReportServer(http.url(QStringLiteral("/ip")));
    LanWithoutWrapper();

    m_publisher->PublishCurrentIp(false);
    QVERIFY(m_publisher->PublicationRunning());
    WaitIdle();
    // Reasons name a service by host and port only.
    const QString name = QStringLiteral("127.0.0.1:%1").arg(http.port());
    QCOMPARE(m_controls->statusTexts,
             reason.isEmpty() ? StartedWithoutWrapper("84.1.2.3")
                              : QStringList{NoAddressBecause({name + ": " + reason})});
    // Only a learned address reaches the wrapper check and its message.
    QCOMPARE(m_controls->messages, reason.isEmpty() ? QStringList{kNoWrapper} : QStringList());
    // The service answered, so no beep.
    QCOMPARE(m_controls->beeps, 0);
    QCOMPARE(http.requests(), QStringList{"/ip"});
}

void TestPublisher::lanPublishesPage()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer http;
    QCOMPARE(http.start(), QString());
    http.setReply({200, "203.0.113.7\n"});
    UseReportServer(http.url());
    FillFtpData(ftp);
    m_controls->lan = true;
    m_controls->appActive = 1;

    m_publisher->Tick_Timer(); // not due yet
    // The next tick reaches the interval and is due.
    m_publisher->State.TickCount = m_publisher->State.IntervalSeconds - 1;
    m_publisher->Tick_Timer();
    WaitIdle();
    QCOMPARE(m_controls->lastStatus(),
             "Die aktuelle IP lautet 203.0.113.7, IP-Daten hochgeladen [" +
                 TimeOfDayText(QTime(12, 34, 56)) + "]");
    // The newline in the reply is trimmed before the page is filled.
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://203.0.113.7/\">"));
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, Active}));
    QCOMPARE(TempLeft(), QStringList());
}

void TestPublisher::lanSessionAhead_data()
{
    QTest::addColumn<int>("status"); // of the IP-report service's reply
    QTest::addColumn<bool>("wrapper");
    QTest::addColumn<int>("logins");
    QTest::newRow("address learned") << 200 << true << 1;
    QTest::newRow("no address") << 500 << true << 1;
    QTest::newRow("no wrapper, no page") << 200 << false << 0;
}

// Behind a router the FTP session opens while the address is learned, only
// where a page can follow; a search that fails closes it without storing.
void TestPublisher::lanSessionAhead()
{
    QFETCH(int, status);
    QFETCH(bool, wrapper);
    QFETCH(int, logins);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // An older page that must stay when nothing is stored.
    ftp.putFile("ip.html", "alt");
    // A short delay, so the FTP login overlaps the search.
    HttpServer http({status, "203.0.113.7", 0.2});
    QCOMPARE(http.start(), QString());
    UseReportServer(http.url());
    FillFtpData(ftp);
    // Without a wrapper no page can follow, so no session is opened.
    if (!wrapper)
        QVERIFY(QFile::remove(m_temp->filePath(QStringLiteral("wrapper.html"))));
    m_controls->lan = true;
    m_controls->appActive = 1;

    m_publisher->PublishCurrentIp(true);
    WaitIdle();
    // A page is stored only with both an address and a wrapper.
    const bool stored = status == 200 && wrapper;
    QCOMPARE(m_controls->lastStatus().startsWith(
                 QStringLiteral("Die aktuelle IP lautet 203.0.113.7, IP-Daten hochgeladen")),
             stored);
    QCOMPARE(ftp.fileContent("ip.html"), stored ? QByteArray("<a href=\"http://203.0.113.7/\">")
                                                : QByteArray("alt"));
    // Waits for QUIT as the last command, so the session is closed also when nothing was stored.
    if (logins)
        QTRY_COMPARE_WITH_TIMEOUT(ftp.commands().value(ftp.commands().size() - 1),
                                  QStringLiteral("QUIT"), 10000);
    const QStringList commands = ftp.commands();
    // One login when a page could follow, none otherwise.
    QCOMPARE(commands.filter(QRegularExpression("^USER ")).size(), logins);
    QCOMPARE(commands.filter(QRegularExpression("^STOR ")).isEmpty(), !stored);
    QCOMPARE(ftp.files(), QStringList{"ip.html"});
    QCOMPARE(Leftovers(ftp.serverName()), QStringList());
}

void TestPublisher::lanRequestFails_data()
{
    QTest::addColumn<bool>("silent"); // a server that never answers, else nobody listens
    QTest::addColumn<QString>("reason");
    QTest::newRow("unreachable port") << false << "Verbindung abgelehnt";
    QTest::newRow("never answers") << true << "Zeitüberschreitung";
}

// A request without any reply beeps and says why in the status line.
void TestPublisher::lanRequestFails()
{
    QFETCH(bool, silent);
    QFETCH(QString, reason);
    HttpServer http;
    // Nothing listens on port 1, so the connection is refused.
    QUrl service(QStringLiteral("http://127.0.0.1:1/"));
    if (silent) {
        QCOMPARE(http.start(), QString());
        http.setReply({200, "84.1.2.3", 60});
        service = http.url();
        UseReportServer(service);
        // 500 ms per service, so the silent server ends in a timeout soon.
        m_publisher->ReportLimits.perService = std::chrono::milliseconds(500);
    }
    m_controls->lan = true;
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", "/w.html", "ip.html", "5"};
    // A line already shown, to check the failure is added behind it.
    m_controls->SetStatusBarText(QStringLiteral("vorher"));

    m_publisher->PublishCurrentIp(true);
    WaitIdle();
    // No service answered at all, so one beep.
    QCOMPARE(m_controls->beeps, 1);
    QCOMPARE(m_controls->statusTexts,
             (QStringList{"vorher", NoAddressBecause({ServiceName(service) + ": " + reason})}));
    QVERIFY(m_controls->messages.isEmpty());
}

// A publication due while the request runs is dropped; the manual update
// says so.
void TestPublisher::lanOneRequestAtATime()
{
    HttpServer http;
    QCOMPARE(http.start(), QString());
    // A delayed reply keeps the first request running while the second start comes.
    http.setReply({200, "84.1.2.3", 1});
    UseReportServer(http.url());
    LanWithoutWrapper();
    m_publisher->PublishCurrentIp(false);
    // The manual start is refused at once with AlreadyRunningText, before the first publication
    // ends.
    m_publisher->PublishCurrentIp(true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 10000);
    // The refused start sent no request of its own.
    QCOMPARE(http.requests().size(), 1);
    QCOMPARE(m_controls->statusTexts,
             QStringList{AlreadyRunningText()} + StartedWithoutWrapper("84.1.2.3"));
}

// The next service is asked only when the one before fails, and the first
// address ends the search: one request each, one upload.
void TestPublisher::lanAsksServicesInTurn()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer failing({500, "84.1.2.1"});
    HttpServer page({200, "<html><body>Ihre IP: 84.1.2.2</body></html>"});
    HttpServer good({200, "203.0.113.7\n"});
    HttpServer unasked({200, "84.1.2.4"});
    for (HttpServer *http : {&failing, &page, &good, &unasked})
        QCOMPARE(http->start(), QString());
    // The order of the setting is the order in which services are asked.
    UseReportServers({failing.url(), page.url(), good.url(), unasked.url()});
    FillFtpData(ftp);
    m_controls->lan = true;
    m_controls->appActive = 1;

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    QCOMPARE(m_controls->lastStatus(),
             "Die aktuelle IP lautet 203.0.113.7, IP-Daten hochgeladen" + Stamp());
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://203.0.113.7/\">"));
    // The failing one and the page without a bare address are each asked once before the good one.
    QCOMPARE(failing.requests(), QStringList{"/"});
    QCOMPARE(page.requests(), QStringList{"/"});
    QCOMPARE(good.requests(), QStringList{"/"});
    // The first address ends the search, so the last service is never asked.
    QCOMPARE(unasked.requests(), QStringList());
    QCOMPARE(m_controls->beeps, 0);
}

void TestPublisher::lanPausedService_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter"); // empty: none sent
    QTest::addColumn<bool>("skipped");          // on the next publication
    QTest::newRow("429, seconds") << 429 << QByteArray("120") << true;
    // English day and month names from the C locale, one hour ahead, as the header's date form
    // needs them whatever the system locale.
    QTest::newRow("503, HTTP date")
        << 503
        << QLocale::c()
               .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                         QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
               .toLatin1()
        << true;
    // A 503 without the header still pauses the service.
    QTest::newRow("503, no Retry-After") << 503 << QByteArray() << true;
    // A pause of zero seconds is no pause.
    QTest::newRow("429, zero seconds") << 429 << QByteArray("0") << false;
    // 500 is not a pause status, even with the header.
    QTest::newRow("500: no pause") << 500 << QByteArray("120") << false;
}

// A service that asked for a pause is passed over until it ends.
void TestPublisher::lanPausedService()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(bool, skipped);
    HttpServer::Reply refusal{status, "zu viele Anfragen"};
    if (!retryAfter.isEmpty())
        refusal.headers = {{"Retry-After", retryAfter}};
    HttpServer busy(refusal);
    HttpServer good({200, "84.1.2.3"});
    QCOMPARE(busy.start(), QString());
    QCOMPARE(good.start(), QString());
    UseReportServers({busy.url(), good.url()});
    LanWithoutWrapper();

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    // The busy service refuses, the good one answers.
    QCOMPARE(LastTwo(m_controls->statusTexts), StartedWithoutWrapper("84.1.2.3"));
    // The good one, asked first now, fails: only a pause keeps the other one out.
    QVERIFY(good.setReply({500, "84.1.2.3"}));
    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    // The busy one is asked again only when it set no pause.
    QCOMPARE(busy.requests().size(), skipped ? 1 : 2);
    QCOMPARE(good.requests().size(), 2);
}

// Every service fails: the status line tells each one's reason, and never
// the password or the query of an address.
void TestPublisher::lanSearchFailsWithReasons()
{
    HttpServer failing({500, "84.1.2.1"});
    HttpServer page({200, "<html><body>Wartung</body></html>"});
    HttpServer hanging({200, "84.1.2.3", 60});
    // Answers every request with a redirect to "/weiter", so following it never ends.
    HttpServer loop({302, {}, 0, true, {{"Location", "/weiter"}}});
    for (HttpServer *http : {&failing, &page, &hanging, &loop})
        QCOMPARE(http->start(), QString());
    // A user, a password and a query key, none of which may show in the status line.
    QUrl secret = failing.url(QStringLiteral("/ip?key=geheim"));
    secret.setUserName(QStringLiteral("kunde"));
    secret.setPassword(QStringLiteral("geheim"));
    const QUrl closed(QStringLiteral("http://127.0.0.1:1/"));
    UseReportServers({secret, page.url(), hanging.url(), loop.url(), closed});
    // 500 ms per service, so the hanging one times out soon.
    m_publisher->ReportLimits.perService = std::chrono::milliseconds(500);
    LanWithoutWrapper();

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    const auto name = [](const HttpServer &http) {
        return QStringLiteral("127.0.0.1:%1: ").arg(http.port());
    };
    // One reason per service in the configured order; the first is named by host and port, without
    // user, password, path or query.
    QCOMPARE(m_controls->statusTexts,
             QStringList{NoAddressBecause(
                 {name(failing) + "HTTP-Status 500", name(page) + "keine Adresse in der Antwort",
                  name(hanging) + "Zeitüberschreitung", name(loop) + "zu viele Umleitungen",
                  "127.0.0.1:1: Verbindung abgelehnt"})});
    QVERIFY(!m_controls->lastStatus().contains(QStringLiteral("geheim")));
    // The first request plus one per redirect followed, up to the limit.
    QCOMPARE(loop.requests().size(), 1 + IpReportSearch::kMaxRedirects);
    QCOMPARE(m_controls->beeps, 0); // some answered: the network is there
}

// Hanging services ahead of a working one share the search's time: the
// working one is reached in the first search, and asked first in the next.
void TestPublisher::lanHangingServicesShareTheSearch()
{
    HttpServer hanging({200, "84.1.2.3", 60});
    HttpServer stuck({200, "84.1.2.4", 60});
    HttpServer good({200, "84.1.2.5"});
    for (HttpServer *http : {&hanging, &stuck, &good})
        QCOMPARE(http->start(), QString());
    UseReportServers({hanging.url(), stuck.url(), good.url()});
    // All limits replaced at once; with them both hanging services are given up on and the good
    // one is still reached in the same search, as the loop checks.
    m_publisher->ReportLimits = {std::chrono::milliseconds(30000), std::chrono::milliseconds(3000),
                                 std::chrono::milliseconds(1000)};
    LanWithoutWrapper();

    for (int i = 0; i < 2; ++i) {
        m_publisher->PublishCurrentIp(false);
        WaitIdle();
        QCOMPARE(LastTwo(m_controls->statusTexts), StartedWithoutWrapper("84.1.2.5"));
    }
    // The second search starts with the good one, so each hanging service is asked only once.
    QCOMPARE(hanging.requests().size(), 1);
    QCOMPARE(stuck.requests().size(), 1);
    QCOMPARE(good.requests().size(), 2);
}

// Cancelling stops the search at once: nothing comes of it afterwards, and
// the next publication can start.
void TestPublisher::lanSearchCancelled()
{
    HttpServer hanging({200, "84.1.2.3", 60});
    QCOMPARE(hanging.start(), QString());
    UseReportServer(hanging.url());
    // A short limit, so the wait below goes past it.
    m_publisher->ReportLimits.perService = std::chrono::milliseconds(300);
    LanWithoutWrapper();

    m_publisher->PublishCurrentIp(false);
    // Waits until the request is at the server before cancelling.
    QTRY_COMPARE(hanging.requests().size(), 1);
    m_publisher->CancelPublication();
    // Cancelling ends the publication within the call.
    QVERIFY(!m_publisher->PublicationRunning());
    QTest::qWait(600); // past the time limit of the cancelled request
    // The cancelled request's timeout produces no status and no beep.
    QCOMPARE(m_controls->statusTexts, QStringList());
    QCOMPARE(m_controls->beeps, 0);
    m_publisher->PublishCurrentIp(false);
    // The next publication starts at once.
    QVERIFY(m_publisher->PublicationRunning());
    QTRY_COMPARE(hanging.requests().size(), 2);
}

void TestPublisher::lanHttpsService_data()
{
    QTest::addColumn<QByteArray>("variable"); // names the test authority; empty: none does
    QTest::newRow("SSL_CERT_FILE") << QByteArray("SSL_CERT_FILE");
    QTest::newRow("CURL_CA_BUNDLE") << QByteArray("CURL_CA_BUNDLE");
    QTest::newRow("unknown authority") << QByteArray();
}

// An HTTPS service of a private authority is used once the authority's file
// is named, and refused without it.
void TestPublisher::lanHttpsService()
{
    QFETCH(QByteArray, variable);
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    HttpServer https({200, "84.1.2.3"});
    // The server's certificate is signed by the test authority, which the system does not trust.
    https.useTls(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    QCOMPARE(https.start(), QString());
    QVERIFY(https.url().scheme() == QLatin1String("https"));
    const QByteArray before[] = {qgetenv("SSL_CERT_FILE"), qgetenv("CURL_CA_BUNDLE")};
    // Restores both variables however the test ends, also when a comparison returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("SSL_CERT_FILE", before[0]);
        qputenv("CURL_CA_BUNDLE", before[1]);
    });
    qunsetenv("SSL_CERT_FILE");
    // Both cleared, so only the row's variable can name the authority.
    qunsetenv("CURL_CA_BUNDLE");
    if (!variable.isEmpty())
        qputenv(variable.constData(), QFile::encodeName(certs.caFile()));
    UseReportServer(https.url());
    LanWithoutWrapper();

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    if (variable.isEmpty())
        QCOMPARE(m_controls->lastStatus(),
                 NoAddressBecause({QStringLiteral("127.0.0.1:%1: Zertifikat abgelehnt")
                                       .arg(https.port())}));
    else
        QCOMPARE(LastTwo(m_controls->statusTexts), StartedWithoutWrapper("84.1.2.3"));
    // With the certificate refused no request reaches the server.
    QCOMPARE(https.requests().size(), variable.isEmpty() ? 0 : 1);
}

QStringList TestPublisher::DecodeInvitation(const QString &target)
{
    // Everything after the first '?'; without one indexOf gives -1 and the whole target is taken.
    const QString query = target.mid(target.indexOf(QLatin1Char('?')) + 1);
    QStringList fields;
    for (const QString &field : query.split(QLatin1Char('&'))) {
        // An upper-case character anywhere gives a single marker entry, so the comparison fails
        // with a readable value.
        if (field != field.toLower())
            return {QStringLiteral("not lower case")};
        QByteArray bytes = QByteArray::fromHex(field.toLatin1());
        // Field "1b38" gives bytes 0x1B 0x38; XOR with 0x5A turns them into 0x41 0x62, "Ab".
        for (char &b : bytes)
            b = static_cast<char>(b ^ 0x5A); // the key the service shares
        // Latin-1 maps each byte to one character, as the encoder's single-byte form needs.
        fields << QString::fromLatin1(bytes);
    }
    return fields;
}

void TestPublisher::offeredRemoteName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // The bracketed part before the extension is dropped.
    QTest::newRow("marker") << "/home/ich/Daten/seite(beispiel).html"
                            << "seite.html";
    QTest::newRow("plain") << "/home/ich/Daten/seite.html"
                           << "seite.html";
    // The blank in front of the bracket stays.
    QTest::newRow("blank stays") << "/d/seite (kopie).htm"
                                 << "seite .htm";
    // From the bracket up to the last extension everything is dropped, so "a(b).c.htm" gives
    // "a.htm".
    QTest::newRow("dot after marker") << "a(b).c.htm"
                                      << "a.htm";
    // An unclosed bracket is left as it is.
    QTest::newRow("open marker") << "/d/a(b"
                                 << "a(b";
    QTest::newRow("marker after extension") << "a.htm(b)"
                                            << "a.htm(b)";
    // Only '/' separates folders, so a path with backslashes is kept whole.
    QTest::newRow("backslashes are no separators") << "C:\\Daten\\s.htm"
                                                   << "C:\\Daten\\s.htm";
    QTest::newRow("empty") << ""
                           << "";
    // A path ending in a folder offers no name.
    QTest::newRow("folder") << "/d/"
                            << "";
}

void TestPublisher::offeredRemoteName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(OfferedRemoteName(path), name);
}

void TestPublisher::encodeInviteField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << ""
                           << "";
    // 'A' (0x41) XOR 0x5A is 0x1B and 'b' (0x62) XOR 0x5A is 0x38, written as upper-case hex.
    QTest::newRow("letters") << "Ab"
                             << "1B38";
    QTest::newRow("key itself") << "Z"
                                << "00";
    QTest::newRow("umlaut") << "ü"
                            << "A6"; // 0xFC in Windows-1252
    QTest::newRow("euro") << "€"
                          << "DA"; // 0x80
}

void TestPublisher::encodeInviteField()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(EncodeInviteField(text), encoded);
}

void TestPublisher::invitation_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("status"); // after the success text; empty: none

    const QString id = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    // The first three fields and the message are trimmed, the placeholder is filled, and the
    // installation id comes fifth.
    QTest::newRow("placeholder in capitals")
        << QStringList{" ich@centermail.example ", "geheim", "a@example.org b@example.org",
                       " Neu: http://%IP%/ "}
        << QByteArray("OK")
        << QStringList{"ich@centermail.example", "geheim", "a@example.org b@example.org",
                       "Neu: http://84.1.2.3/", id}
        << QString();
    // The placeholder is matched in any case.
    QTest::newRow("placeholder lower and mixed")
        << QStringList{"s", "p", "r", "%ip% und %Ip%"} << QByteArray()
        << QStringList{"s", "p", "r", "84.1.2.3 und 84.1.2.3", id} << QString();
    // Umlauts pass through; an empty reply counts as success.
    QTest::newRow("no placeholder, umlauts")
        << QStringList{"s", "p", "r", "Grüße"} << QByteArray("")
        << QStringList{"s", "p", "r", "Grüße", id} << QString();
    // Empty fields are still sent.
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << QByteArray()
                               << QStringList{"", "", "", "", id} << QString();
    // "ERR:" marks a refusal; the text after it goes trimmed into the status line.
    QTest::newRow("refused with blanks")
        << QStringList{"s", "p", "r", "m"} << QByteArray("ERR:   Konto gesperrt  ")
        << QStringList{"s", "p", "r", "m", id}
        << QStringLiteral("Fehler beim Email-Versand: Konto gesperrt");
    // A bare "ERR:" gives an empty reason after the prefix.
    QTest::newRow("only ERR:") << QStringList{"s", "p", "r", "m"} << QByteArray("ERR:")
                               << QStringList{"s", "p", "r", "m", id}
                               << QStringLiteral("Fehler beim Email-Versand: ");
    // The prefix is matched in upper case only.
    QTest::newRow("lower-case err: is no refusal")
        << QStringList{"s", "p", "r", "m"} << QByteArray("err: egal")
        << QStringList{"s", "p", "r", "m", id} << QString();
}

void TestPublisher::invitation()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, fields);
    QFETCH(QString, status);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service;
    QCOMPARE(service.start(), QString());
    service.setReply({200, reply});
    // The four fields the user fills, by index.
    for (int i = 0; i < 4; ++i)
        m_controls->inviteTexts[size_t(i)] = texts[i];
    m_address = QStringLiteral("84.1.2.3");

    PublishWithInvitation(ftp, service.url(QStringLiteral("/einladung")).toString() + "?");

    const QStringList requests = service.requests();
    // Exactly one request per publication.
    QCOMPARE(requests.size(), 1);
    QVERIFY(requests[0].startsWith(QStringLiteral("/einladung?")));
    QCOMPARE(DecodeInvitation(requests[0]), fields);
    const QString success =
        QStringLiteral("Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen [") +
        TimeOfDayText(QTime(12, 34, 56)) + "]";
    QStringList expected{Starting("84.1.2.3"), success};
    if (!status.isEmpty())
        expected << status;
    QCOMPARE(m_controls->statusTexts, expected);
    // Manual with publishing off: from updating back to inactive.
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, Inactive}));
    QCOMPARE(TempLeft(), QStringList());
}

void TestPublisher::invitationOncePerAddress()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service;
    QCOMPARE(service.start(), QString());
    service.setReply({200, "ERR: abgelehnt"});
    const QString endpoint = service.url(QStringLiteral("/e")).toString() + "?";
    m_address = QStringLiteral("84.1.2.3");
    PublishWithInvitation(ftp, endpoint);
    // The same address is not invited again, even after a refused invitation.
    PublishWithInvitation(ftp, endpoint); // refused before, still not repeated
    QCOMPARE(service.requests().size(), 1);
    m_address = QStringLiteral("84.1.2.9");
    PublishWithInvitation(ftp, endpoint);
    QCOMPARE(service.requests().size(), 2);
    // The fifth field carries the installation id.
    QCOMPARE(DecodeInvitation(service.requests()[1]).value(4), m_publisher->State.InstallationId);
}

// No reply at all: the user learns why, the password never shows, and the
// rest of the cycle still runs.
void TestPublisher::invitationServiceUnreachable()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // The password must not appear in the status line checked below.
    m_controls->inviteTexts = {"s", "GeheimesPasswort", "r", "m"};
    m_address = QStringLiteral("84.1.2.3");
    // Nothing listens on port 1.
    PublishWithInvitation(ftp, QStringLiteral("http://127.0.0.1:1/einladung?"));
    QCOMPARE(m_controls->lastStatus(),
             QStringLiteral("Fehler beim Email-Versand: Verbindung kann nicht hergestellt werden"));
    // The page still went up despite the failed invitation.
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.3/\">"));
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, Inactive}));
    QCOMPARE(TempLeft(), QStringList());
}

void TestPublisher::invitationByMail_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("status"); // after the success text; empty: none
    QTest::newRow("sent") << "geheim" << QString();
    // The mail server rejects this password, and its reply is passed on.
    QTest::newRow("login refused")
        << "GeheimesPasswort"
        << "Fehler beim Email-Versand: 535 5.7.8 Authentication credentials invalid";
}

// With an outgoing mail server the invitation goes there, not to the
// notification service: once per address, its failure told with the
// server's reply.
void TestPublisher::invitationByMail()
{
    QFETCH(QString, password);
    QFETCH(QString, status);
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment trusted(certs);
    // The mail server uses TLS with the certificate signed by the test authority.
    SmtpServer mail({.certFile = certs.certFile(TestCertificates::Signed),
                     .keyFile = certs.keyFile(TestCertificates::Signed)});
    QCOMPARE(mail.start(), QString());
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service;
    QCOMPARE(service.start(), QString());
    // A fifth field names the mail server, with blanks that must be trimmed.
    m_controls->inviteTexts = {" ich@example.org ", password, "a@example.org  b@example.org",
                               "Neu: http://%Ip%/", " " + mail.url() + " "};
    m_address = QStringLiteral("84.1.2.3");

    const QString endpoint = service.url(QStringLiteral("/e")).toString() + "?";
    PublishWithInvitation(ftp, endpoint);
    PublishWithInvitation(ftp, endpoint); // the same address: no second mail

    QStringList expected{Starting("84.1.2.3"),
                         QStringLiteral("Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen [") +
                             TimeOfDayText(QTime(12, 34, 56)) + "]"};
    if (!status.isEmpty())
        expected << status;
    // Only the first publication's lines; the second adds more.
    QCOMPARE(m_controls->statusTexts.mid(0, expected.size()), expected);
    // Both publications show the updating image and return to inactive.
    QCOMPARE(m_controls->images, (QList<StateImage>{Updating, Inactive, Updating, Inactive}));
    // With a mail server the notification service is never asked.
    QCOMPARE(service.requests(), QStringList());
    const QList<SmtpServer::Mail> mails = mail.mails();
    QCOMPARE(mails.size(), status.isEmpty() ? 1 : 0);
    if (!mails.isEmpty()) {
        QCOMPARE(mails[0].from, QStringLiteral("ich@example.org"));
        // Recipients are split at runs of blanks.
        QCOMPARE(mails[0].to, (QStringList{"a@example.org", "b@example.org"}));
        QVERIFY(mails[0].data.contains("\r\nSubject: Homeflag: neue Adresse 84.1.2.3\r\n"));
        // The body is the message with the placeholder filled, lines ending in CR LF.
        QVERIFY(mails[0].data.endsWith("\r\n\r\nNeu: http://84.1.2.3/\r\n"));
    }
    // One AUTH in all: the second publication for the same address does not log in again, even
    // when the first login failed.
    QCOMPARE(mail.commands().filter(QStringLiteral("AUTH")).size(), 1);
}

void TestPublisher::untrustedCertificate_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<int>("answer"); // to the question; -1 none asked
    QTest::addColumn<bool>("uploads");
    QTest::addColumn<int>("shown");         // TestCertificates::Kind
    QTest::addColumn<bool>("pinnedBefore"); // another certificate was trusted for the server
    const int self = TestCertificates::SelfSigned;
    QTest::newRow("automatic: refused, nothing asked") << false << -1 << false << self << false;
    QTest::newRow("manual, No: refused") << true << int(MsgAnswer::No) << false << self << false;
    QTest::newRow("manual, Yes: trusted from now on")
        << true << int(MsgAnswer::Yes) << true << self << false;
    QTest::newRow("hostile subject: the fingerprint first, one plain line")
        << true << int(MsgAnswer::No) << false << int(TestCertificates::Hostile) << false;
    QTest::newRow("automatic, changed: a warning with both fingerprints")
        << false << -1 << false << self << true;
    QTest::newRow("manual, changed: a warning, No")
        << true << int(MsgAnswer::No) << false << self << true;
    QTest::newRow("manual, changed, Yes: the new one trusted")
        << true << int(MsgAnswer::Yes) << true << self << true;
}

// A self-signed certificate: an automatic run says why it uploads nothing; a
// manual update asks once, and Yes trusts exactly that certificate, also in
// the automatic runs after it. Another one than the trusted one is a warning,
// and nothing the server wrote into its certificate can change what the
// question shows.
void TestPublisher::untrustedCertificate()
{
    QFETCH(bool, manual);
    QFETCH(int, answer);
    QFETCH(bool, uploads);
    QFETCH(int, shown);
    QFETCH(bool, pinnedBefore);
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment trusted(certs);
    FtpServer::Options options;
    options.tls = FtpServer::Tls::Explicit;
    options.certFile = certs.certFile(TestCertificates::Kind(shown));
    options.keyFile = certs.keyFile(TestCertificates::Kind(shown));
    FtpServer ftp(options);
    QCOMPARE(ftp.start(), QString());
    ftp.putFile(QStringLiteral("ip.html"), "alt");
    FillFtpData(ftp);
    const QString server = QStringLiteral("ftpes://") + ftp.serverName();
    // Trust is stored under this host and port.
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
    const QString fingerprint = TestCertificates::fingerprint(options.certFile);
    const QString before =
        TestCertificates::fingerprint(certs.certFile(TestCertificates::OtherSelfSigned));
    // A different certificate trusted before for this server, with a second value the test does
    // not check.
    if (pinnedBefore)
        TrustCertificate(hostPort, {before, QStringLiteral("sha256//AAAA")});
    m_controls->ftp[PublisherControls::ServerName] = server;
    m_controls->appActive = 1;
    m_address = QStringLiteral("84.1.2.3");
    // The answer the question will get.
    if (answer >= 0)
        m_controls->nextAnswers << MsgAnswer(answer);

    m_publisher->PublishCurrentIp(manual);
    WaitIdle();
    // Only a manual update asks.
    QCOMPARE(m_controls->messages.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const QString question = m_controls->messages[0];
        // The question's lines are separated by CR alone.
        const QStringList lines = question.split(QChar(13));
        QVERIFY2(question.startsWith(
                     pinnedBefore ? QStringLiteral("WARNUNG: Das Zertifikat des Servers ") +
                                        hostPort + QStringLiteral(" hat sich GEÄNDERT.")
                                  : QStringLiteral("Das Zertifikat des Servers ") + hostPort),
                 qPrintable(question));
        // The fingerprint on a line of its own, before anything the server chose.
        QCOMPARE(lines.value(lines.indexOf(QRegularExpression(".*SHA-256-Fingerabdruck:$")) + 1),
                 fingerprint);
        // The fingerprint comes before the issuer block, so nothing the server chose can push it
        // out of view.
        QVERIFY(question.indexOf(fingerprint) < question.indexOf(QStringLiteral("Ausgestellt")));
        // The old fingerprint appears only when the certificate changed.
        QCOMPARE(question.contains(before), pinnedBefore);
        const QString subject =
            lines.filter(QRegularExpression(QStringLiteral("^Ausgestellt für: "))).value(0);
        QVERIFY2(!subject.isEmpty(), qPrintable(question));
        // A long subject is cut to fewer than 240 characters.
        QVERIFY(subject.size() < 240);
        // No control or format characters except CR, so a hostile subject cannot reshape the
        // question.
        for (const QChar c : question) {
            QVERIFY2(c == QChar(13) || (c.category() != QChar::Other_Control &&
                                        c.category() != QChar::Other_Format),
                     qPrintable(question));
        }
    }
    const std::optional<PinnedCertificate> pin = TrustedCertificate(hostPort);
    // The stored fingerprint equals the server's exactly when the page went up.
    QCOMPARE(pin.has_value() && pin->fingerprint == fingerprint, uploads);
    if (!uploads) {
        const QString status = m_controls->lastStatus();
        if (pinnedBefore) {
            QCOMPARE(status, "FTP-Upload-Problem: WARNUNG: Das Zertifikat des Servers " + hostPort +
                                 " hat sich geändert (bisher " + before + ", jetzt " + fingerprint +
                                 "). Nichts hochgeladen; der Server könnte ein anderer sein" +
                                 Stamp());
            // A refused change keeps the old pin.
            QCOMPARE(pin->fingerprint, before);
        } else {
            QVERIFY2(
                status.startsWith("FTP-Upload-Problem: Das Zertifikat des Servers " + hostPort),
                qPrintable(status));
            QVERIFY(status.contains(QStringLiteral("(selbst signiert)")));
        }
        QCOMPARE(ftp.fileContent("ip.html"), QByteArray("alt"));
        return;
    }
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.3/\">"));
    m_address = QStringLiteral("84.1.2.4");
    // An automatic run with a new address after trusting: no second question, and the page is
    // updated.
    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    QCOMPARE(m_controls->messages.size(), 1);
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.4/\">"));
}

void TestPublisher::commandLineTrust_data()
{
    QTest::addColumn<int>("kind");       // FtpTrust::Kind
    QTest::addColumn<QString>("before"); // the fingerprint trusted so far
    QTest::addColumn<QString>("given");  // --trust=…; empty: plain --trust
    QTest::addColumn<bool>("trusted");
    // "AB:", 29 × "01:" and "CD:EF" make 32 hex pairs, the 64 hex digits of a SHA-256 fingerprint.
    const QString cert =
        QStringLiteral("AB:") + QStringLiteral("01:").repeated(29) + QStringLiteral("CD:EF");
    const QString bare = QString(cert).remove(QLatin1Char(':'));
    const int certificate = FtpTrust::Certificate;
    const int key = FtpTrust::HostKey;
    QTest::newRow("certificate, first contact") << certificate << ""
                                                << "" << true;
    // Once a different certificate was trusted, a plain --trust is refused.
    QTest::newRow("certificate, changed: plain --trust refused") << certificate << "00:11"
                                                                 << "" << false;
    QTest::newRow("certificate, the one compared") << certificate << "" << cert << true;
    // Naming the compared fingerprint trusts even a changed certificate.
    QTest::newRow("certificate, changed, the one compared")
        << certificate << "00:11" << cert << true;
    // Certificate fingerprints compare without colons and in any case.
    QTest::newRow("certificate, bare lower-case hex")
        << certificate << "" << bare.toLower() << true;
    QTest::newRow("certificate, SHA256: in front") << certificate << ""
                                                   << "SHA256:" + cert << true;
    QTest::newRow("certificate, another one")
        << certificate << "" << QString(cert).replace("AB", "AC") << false;
    // The first 20 characters alone are no match.
    QTest::newRow("certificate, a part of it") << certificate << "" << cert.left(20) << false;
    QTest::newRow("key, first contact") << key << ""
                                        << "" << true;
    QTest::newRow("key, the one compared") << key << ""
                                           << "SHA256:k3y+/Fp" << true;
    // Host key fingerprints compare case-sensitively.
    QTest::newRow("key, another case") << key << ""
                                       << "SHA256:K3Y+/FP" << false;
    // A changed host key is never trusted from the command line, even with its fingerprint named.
    QTest::newRow("changed key: never") << int(FtpTrust::ChangedHostKey) << "SHA256:old"
                                        << "SHA256:k3y+/Fp" << false;
}

// What "publish --trust[=FINGERPRINT]" may trust.
void TestPublisher::commandLineTrust()
{
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, given);
    QFETCH(bool, trusted);
    FtpTrust trust;
    trust.kind = FtpTrust::Kind(kind);
    trust.server = QStringLiteral("127.0.0.1:21");
    trust.fingerprint =
        kind == FtpTrust::Certificate
            ? QStringLiteral("AB:") + QStringLiteral("01:").repeated(29) + QStringLiteral("CD:EF")
            : QStringLiteral("SHA256:k3y+/Fp");
    trust.oldFingerprint = before;
    QCOMPARE(CommandLineTrusts(trust, given), trusted);
    trust.fingerprint.clear(); // nothing fetched: nothing to trust
    QVERIFY(!CommandLineTrusts(trust, given));
}

// An unknown SFTP server: Yes on a manual update adds its key to the
// program's known_hosts, and the page goes up.
void TestPublisher::unknownHostKey()
{
    // Skipped where no SSH server can run.
    if (const QString why = SshServer::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SshServer ssh;
    QCOMPARE(ssh.start(), QString());
    UseSftpServer(ssh);
    m_address = QStringLiteral("84.1.2.3");
    m_controls->nextAnswers << MsgAnswer::Yes;
    m_publisher->PublishCurrentIp(true);
    WaitIdle();
    QCOMPARE(m_controls->messages.size(), 1);
    // The question shows the server's key fingerprint.
    QVERIFY2(m_controls->messages[0].contains(ssh.hostKeyFingerprint()),
             qPrintable(m_controls->messages[0]));
    QCOMPARE(ssh.fileContent("ip.html"), QByteArray("84.1.2.3"));
    QFile hosts(KnownHostsFile());
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    // The file holds exactly the server's line.
    QCOMPARE(QString::fromUtf8(hosts.readAll()).trimmed(), ssh.knownHostsLine());
}

// A revoked key on a manual update: told, never asked about, nothing sent.
void TestPublisher::revokedHostKey()
{
    if (const QString why = SshServer::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    SshServer ssh;
    QCOMPARE(ssh.start(), QString());
    UseSftpServer(ssh);
    // The server's own line plus a "@revoked * " line with the part after the host name, so the
    // key is both known and revoked.
    const QByteArray revoked = ssh.knownHostsLine().toUtf8() + "\n@revoked * " +
                               ssh.knownHostsLine().section(' ', 1).toUtf8() + '\n';
    QFile hosts(KnownHostsFile());
    QVERIFY(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hosts.write(revoked);
    hosts.close();
    m_address = QStringLiteral("84.1.2.3");
    // Queued but never used: a revoked key is told, not asked about.
    m_controls->nextAnswers << MsgAnswer::Yes;
    m_publisher->PublishCurrentIp(true);
    WaitIdle();
    const QString told = QStringLiteral("Der Schlüssel des SFTP-Servers %1 (ssh-ed25519 %2) ist "
                                        "widerrufen (@revoked in %3). Nichts hochgeladen")
                             .arg(ssh.serverName(), ssh.hostKeyFingerprint(), KnownHostsFile());
    // The message ends with a period; the status line carries the same text after its prefix.
    QCOMPARE(m_controls->messages, QStringList{told + QLatin1Char('.')});
    QVERIFY2(m_controls->lastStatus().startsWith(QStringLiteral("FTP-Upload-Problem: ") + told),
             qPrintable(m_controls->lastStatus()));
    QCOMPARE(ssh.files(), QStringList());
    // Refused before any login attempt.
    QCOMPARE(ssh.authAttempts(), 0);
    QVERIFY(hosts.open(QIODevice::ReadOnly));
    // The file stays as written; Yes added nothing.
    QCOMPARE(hosts.readAll(), revoked);
}

void TestPublisher::wrapperDecides_data()
{
    QTest::addColumn<QByteArray>("wrapper");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("address6");
    QTest::addColumn<QByteArray>("page"); // empty: nothing uploaded
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("asked6");

    const QString done = QStringLiteral(", IP-Daten hochgeladen") + Stamp();
    const QString v6 = QStringLiteral("2a01:4f8::7");
    QTest::newRow("both") << QByteArray("%IP% [%IP6%]") << "84.1.2.3" << v6
                          << QByteArray("84.1.2.3 [2a01:4f8::7]")
                          << "Die aktuelle IP lautet 84.1.2.3 und 2a01:4f8::7" + done << 1;
    // Without the IPv6 address nothing is uploaded, with its own message.
    QTest::newRow("both, IPv6 missing")
        << QByteArray("%IP% [%IP6%]") << "84.1.2.3"
        << "" << QByteArray()
        << "Die aktuelle IPv6-Adresse konnte nicht ermittelt werden (Hat der PC eine öffentliche "
           "IPv6-Adresse? Sind Sie online?)"
        << 1;
    // IPv4 is looked up first; without it the run stops before IPv6 is asked.
    QTest::newRow("both, IPv4 missing")
        << QByteArray("%IP% [%IP6%]") << "" << v6 << QByteArray() << kNoAddressDialIn << 0;
    // An empty IPv4 address does not matter when only IPv6 is shown.
    QTest::newRow("only IPv6, no IPv4")
        << QByteArray("http://[%ip6%]/") << "" << v6 << QByteArray("http://[2a01:4f8::7]/")
        << "Die aktuelle IP lautet 2a01:4f8::7" + done << 1;
    QTest::newRow("only IPv4: IPv6 not looked at")
        << QByteArray("%IP%") << "84.1.2.3" << v6 << QByteArray("84.1.2.3")
        << "Die aktuelle IP lautet 84.1.2.3" + done << 0;
}

// Dial-in mode, a real FTP server: the placeholders say which addresses are
// needed, and without one of them nothing is uploaded.
void TestPublisher::wrapperDecides()
{
    QFETCH(QByteArray, wrapper);
    QFETCH(QString, address);
    QFETCH(QString, address6);
    QFETCH(QByteArray, page);
    QFETCH(QString, status);
    QFETCH(int, asked6);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    FillFtpData(ftp, wrapper);
    m_controls->appActive = 1;
    m_address = address;
    m_address6 = address6;

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    QCOMPARE(m_controls->lastStatus(), status);
    QCOMPARE(ftp.files(), page.isEmpty() ? QStringList() : QStringList{"ip.html"});
    if (!page.isEmpty())
        QCOMPARE(ftp.fileContent("ip.html"), page);
    QCOMPARE(m_asked6, asked6);
}

// A change of either address the page shows is a new address; IPv4 alone
// counts for nothing when the page shows only IPv6.
void TestPublisher::watcherWithIPv6()
{
    const QString wrapper = m_temp->filePath(QStringLiteral("w.html"));
    // Truncates, so the second write replaces the content.
    const auto write = [&wrapper](const QByteArray &content) {
        QFile file(wrapper);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    write("[%IP6%]");
    m_controls->appActive = 1;
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", wrapper, "ip.html", "5"};
    const auto watch = [this](const char *address, const char *address6) {
        m_address = QString::fromLatin1(address);
        m_address6 = QString::fromLatin1(address6);
        m_publisher->WatchLocalAddress();
        WaitIdle();
    };
    // Publishes the IPv6 address; the IPv4 change in the next look counts for nothing.
    watch("84.1.2.3", "2a01::1");
    watch("84.1.2.9", "2a01::1");
    // The IPv6 address gone gives "Offline", and a new one publishes again.
    watch("84.1.2.9", "");
    watch("84.1.2.9", "2a01::2");
    // The wrapper now shows both: IPv4 counts again.
    QTest::qWait(20); // a time stamp the file system can tell apart
    write("%IP% [%IP6%]");
    // Same addresses, but the wrapper now needs IPv4 too, so it publishes again.
    watch("84.1.2.9", "2a01::2");
    watch("84.1.2.9", "2a01::2");
    // Now an IPv4 change alone publishes.
    watch("84.1.2.10", "2a01::2");
    QCOMPARE(m_controls->statusTexts.filter(QRegularExpression("^(Offline|Die aktuelle IP)")),
             (QStringList{Starting("2a01::1"), QStringLiteral("Offline"), Starting("2a01::2"),
                          Starting("84.1.2.9 und 2a01::2"), Starting("84.1.2.10 und 2a01::2")}));
}

void TestPublisher::watcherPublishesWhatItCompared_data()
{
    QTest::addColumn<QByteArray>("wrapper");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("IPv4") << QByteArray("%IP%") << "84.1.2.3"
                          << "84.1.2.9";
    QTest::newRow("IPv6") << QByteArray("[%IP6%]") << "2a01::1"
                          << "2a01::2";
}

// The adapter changes back and forth between the watcher's look and the
// publication: the page gets the address the watcher compared, so that the
// page and the watcher's memory end on the same one.
void TestPublisher::watcherPublishesWhatItCompared()
{
    QFETCH(QByteArray, wrapper);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString path = m_temp->filePath(QStringLiteral("w.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(wrapper);
    file.close();
    m_controls->appActive = 1;
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", path, "ip.html", "5"};
    QStringList looks; // what each look at the adapter sees; the last one stays
    // Each call takes the first look until one is left, which then repeats.
    const auto adapter = [&looks] { return looks.size() > 1 ? looks.takeFirst() : looks.first(); };
    // A colon marks the IPv6 row, so the other source keeps returning empty.
    if (first.contains(QLatin1Char(':')))
        m_publisher->Address6Source = adapter;
    else
        m_publisher->AddressSource = adapter;

    // In the middle pattern the watcher sees the second address, the next look the first again;
    // the page gets the second, and the last look at the second publishes nothing, proving the
    // memory holds it.
    for (const QStringList &pattern :
         {QStringList{first}, QStringList{second, first, second}, QStringList{second}}) {
        looks = pattern;
        m_publisher->WatchLocalAddress();
        WaitIdle();
    }
    QCOMPARE(m_controls->statusTexts.filter(QStringLiteral("Die aktuelle IP lautet")),
             (QStringList{Starting(first), Starting(second)}));
}

void TestPublisher::lanIPv6Service_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason"); // empty: published

    // Upper case and written-out zeros are accepted and published in short lower-case form.
    QTest::newRow("address") << QByteArray("2A01:4F8:1C0C:8A3B:0:0:0:1\n") << "";
    QTest::newRow("html page") << QByteArray("<html><body>2a01:4f8::1</body></html>")
                               << "keine IPv6-Adresse in der Antwort";
    QTest::newRow("ipv4 address") << QByteArray("84.1.2.3") << "keine IPv6-Adresse in der Antwort";
    // Two "::" make the address invalid.
    QTest::newRow("malformed") << QByteArray("2a01:4f8::1::2")
                               << "keine IPv6-Adresse in der Antwort";
}

// LAN mode, no public IPv6 address on the adapters: a service on [::1]
// is asked. The page shows only IPv6, so the IPv4 service, which nobody
// answers, is not asked at all.
void TestPublisher::lanIPv6Service()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer http;
    // Listens on ::1 only.
    http.useIPv6();
    QCOMPARE(http.start(), QString());
    http.setReply({200, body});
    SaveAppSetting(QStringLiteral("IpReport6Url"), http.url(QStringLiteral("/ip6")).toString());
    FillFtpData(ftp, "<a href=\"http://[%IP6%]/\">");
    m_controls->lan = true;
    m_controls->appActive = 1;

    m_publisher->PublishCurrentIp(false);
    WaitIdle();
    // The adapters are looked at once before the service is asked.
    QCOMPARE(m_asked6, 1);
    QCOMPARE(http.requests(), QStringList{"/ip6"});
    const QString name = QStringLiteral("[::1]:%1").arg(http.port());
    // The Host header carries the bracketed literal and port.
    QCOMPARE(http.hosts(), QStringList{name});
    if (reason.isEmpty()) {
        QCOMPARE(m_controls->lastStatus(),
                 "Die aktuelle IP lautet 2a01:4f8:1c0c:8a3b::1, IP-Daten hochgeladen" + Stamp());
        QCOMPARE(ftp.fileContent("ip.html"),
                 QByteArray("<a href=\"http://[2a01:4f8:1c0c:8a3b::1]/\">"));
    } else {
        QCOMPARE(m_controls->lastStatus(),
                 "Die aktuelle IPv6-Adresse konnte nicht ermittelt werden (Hat Ihr Anschluss IPv6? "
                 "Ggf. sind die IPv6-IP-Server nicht erreichbar.): " +
                     name + ": " + reason + Stamp());
        QCOMPARE(ftp.files(), QStringList());
    }
    // Even a failed IPv6 service does not beep here.
    QCOMPARE(m_controls->beeps, 0);
}

// A service given by name is asked over IPv6 alone, with its name in the
// Host header: "localhost" resolves to ::1 and 127.0.0.1, and a service that
// listens on 127.0.0.1 only is not reached. Over HTTPS the certificate is
// checked against the name, not the literal. Where the system's localhost
// has no ::1, the test runs again with a hosts file that gives it one.
void TestPublisher::ipv6ServiceByName()
{
    if (!QHostInfo::fromName(QStringLiteral("localhost"))
             .addresses()
             .contains(QHostAddress::LocalHostIPv6)) {
        // The child already has the hosts file; still no ::1 is a failure, not another child.
        if (qEnvironmentVariableIsSet("HOMEFLAG_TEST_HOSTS"))
            QFAIL("the hosts file of the namespace did not take effect");
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("localhost has no IPv6 address here, and unshare is not installed");
        const QString hosts = m_temp->filePath(QStringLiteral("hosts"));
        QFile file(hosts);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Gives localhost both loopback addresses, ::1 first.
        file.write("::1 localhost\n127.0.0.1 localhost\n");
        file.close();
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOMEFLAG_TEST_HOSTS"), hosts);
        child.setProcessEnvironment(environment);
        // Inside its own mount namespace the child sees the new file as /etc/hosts; 77 means the
        // bind mount failed.
        child.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount --bind \"$HOMEFLAG_TEST_HOSTS\" /etc/hosts "
                                             "|| exit 77; exec \"$0\" %1")
                                  .arg(QLatin1String(kByNameArgument)),
                              QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == 77)
            QSKIP(qPrintable("localhost has no IPv6 address here: " + output));
        // A zero exit code and the PASS line of this test are both required.
        QVERIFY2(child.exitCode() == 0 &&
                     output.contains(QStringLiteral("PASS   : TestPublisher::ipv6ServiceByName()")),
                 qPrintable(output));
        return;
    }
    const QString wrapper = m_temp->filePath(QStringLiteral("w.html"));
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%IP6%");
    file.close();
    m_controls->ftp = {"127.0.0.1:1", "", "u", "p", wrapper, "ip.html", "5"};
    m_controls->lan = true;
    m_controls->appActive = 1;
    // Signed for localhost and 127.0.0.1, not for ::1.
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment trusted(certs);
    for (const QString &kind : QStringList{"http on ::1", "https on ::1", "http on 127.0.0.1"}) {
        const bool listensOnIPv6 = kind.endsWith(QStringLiteral("::1"));
        HttpServer http;
        if (listensOnIPv6)
            http.useIPv6();
        if (kind.startsWith(QStringLiteral("https")))
            http.useTls(certs.certFile(TestCertificates::Signed),
                        certs.keyFile(TestCertificates::Signed));
        QCOMPARE(http.start(), QString());
        http.setReply({200, "2a01:4f8::9"});
        const QString name = QStringLiteral("localhost:%1").arg(http.port());
        // The scheme is the first word of the kind, and the host is the name.
        SaveAppSetting(QStringLiteral("IpReport6Url"),
                       kind.section(QLatin1Char(' '), 0, 0) + QStringLiteral("://") + name + "/");
        // Cleared per variant, so value(0) below is this run's first line.
        m_controls->statusTexts.clear();

        m_publisher->PublishCurrentIp(false);
        WaitIdle();
        if (listensOnIPv6) {
            // The address reached the publication, whose first line names it.
            QVERIFY2(m_controls->statusTexts.value(0) == Starting("2a01:4f8::9"),
                     qPrintable(kind + ": " + m_controls->lastStatus()));
            // The Host header carries the name, not the literal.
            QCOMPARE(http.hosts(), QStringList{name});
        } else {
            QVERIFY2(m_controls->lastStatus().endsWith(name + ": Verbindung abgelehnt" + Stamp()),
                     qPrintable(m_controls->lastStatus()));
            QCOMPARE(http.requests(), QStringList());
            QCOMPARE(m_controls->beeps, 1); // no IPv6 service answered, no IPv4 was learned
        }
    }
}

// The invitation follows a new IPv6 address as well.
void TestPublisher::invitationOnNewIPv6()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service;
    QCOMPARE(service.start(), QString());
    service.setReply({200, "OK"});
    SaveAppSetting(QStringLiteral("InviteUrl"), service.url(QStringLiteral("/e")).toString() + "?");
    FillFtpData(ftp, "%IP% %IP6%");
    m_controls->invite = 1;
    // Both placeholders, in mixed case.
    m_controls->inviteTexts[size_t(InviteField::Message)] =
        QStringLiteral("http://%ip%/ http://[%Ip6%]/");
    m_address = QStringLiteral("84.1.2.3");
    // The second run has the same address pair as the first, the third a new IPv6 address.
    for (const char *address6 : {"2a01::1", "2a01::1", "2a01::2"}) {
        m_address6 = QString::fromLatin1(address6);
        m_publisher->PublishCurrentIp(true);
        WaitIdle();
    }
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("84.1.2.3 2a01::2"));
    // An unchanged pair is not invited again.
    QCOMPARE(service.requests().size(), 2);
    QCOMPARE(DecodeInvitation(service.requests()[1]).value(3),
             QStringLiteral("http://84.1.2.3/ http://[2a01::2]/"));
}

int RunPublisherTests(int argc, char **argv)
{
    TestPublisher test;
    return QTest::qExec(&test, argc, argv);
}

int RunPublisherScenario(int argc, char **argv)
{
    // Any other first argument returns -1 at once, without running a test.
    if (argc < 2 || qstrcmp(argv[1], kByNameArgument) != 0)
        return -1;
    TestPublisher test;
    // Only this test runs; the inherited variable turns a missing ::1 into a failure instead of
    // another child.
    return QTest::qExec(&test,
                        {QString::fromLocal8Bit(argv[0]), QStringLiteral("ipv6ServiceByName")});
}

#include "tst_publisher.moc"
