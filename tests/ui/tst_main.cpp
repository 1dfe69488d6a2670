// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"
#include "Desktop.h"
#include "DnsNamesDialog.h"
#include "DnsStub.h"
#include "FakeOpener.h"
#include "FileDialog.h"
#include "FtpServer.h"
#include "HistoryDialog.h"
#include "HttpServer.h"
#include "InfoFormFreeware.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "Language.h"
#include "MailInviteDlg.h"
#include "Main.h"
#include "MainRun.h"
#include "MessageBox.h"
#include "NI_Private.h"
#include "NI_Public.h"
#include "OpenTarget.h"
#include "SessionBus.h"
#include "SettingNames.h"
#include "Settings.h"
#include "StatusLine.h"
#include "TestCertificates.h"
#include "TrayPolicy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <csignal>
#include <memory>

// Tests of the main window, its dialogs and its tray handling, run in this process with a fresh
// Main for most tests. A few tests instead start the built program as a separate process on a
// desktop and a session bus of their own. Each private slot is one test, and each *_data slot
// fills the rows that its test of the same name runs once each.
class TestMain : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, and not once per test.
    void initTestCase();
    // Runs before every test and every data row: it gives each one its own folders and a new
    // window.
    void init();
    // Runs after every test, even a failed one, so the next test starts from an empty folder and
    // an empty answer queue.
    void cleanup();

    void publishesEndToEnd();
    void notifiesOnceAndOnRecovery();
    void advancedAddressSource();
    void messageBoxShowsPlainText();
    void editingStopsPublisher_data();
    void editingStopsPublisher();
    void intervalCheck_data();
    void intervalCheck();
    void intervalNotCheckedDuringStartup();
    void serverNameCheck_data();
    void serverNameCheck();
    void tabsBecomeBlanks();
    void trimsBlanksOnLeaving();
    void optionsClearStatus();
    void inviteButtonFollowsCheck();
    void exitButton();
    void exitDuringPublication_data();
    void exitDuringPublication();
    void cancelFromWindow();
    void endsWithoutQuestion_data();
    void endsWithoutQuestion();
    void closeBoxHides_data();
    void closeBoxHides();
    void trayEvents_data();
    void trayEvents();
    void trayTip_data();
    void trayTip();
    void trayMenu();
    void stateIconsKept();
    void windowMoves_data();
    void windowMoves();
    void trayWait_data();
    void trayWait();
    void followsTray();
    void hiddenStartXEmbedTrayLater();
    void hiddenStartStatusNotifierLater();
    void hiddenStartNoTray();
    void hiddenStartBuildsWindowWhenShown();
    void trayMenuBeforeWindow();
    void secondStartShowsHiddenRun();
    void settingsFirstStart();
    void settingsLoad_data();
    void settingsLoad();
    void settingsRoundTrip();
    void damagedSettingsKept();
    void refusesWhatCannotBeStored_data();
    void refusesWhatCannotBeStored();
    void inviteDialog();
    void inviteDialogCloseDiscards();
    void invitationTakesConfirmedTexts();
    void inviteDialogLook();
    void inviteDialogChecks_data();
    void inviteDialogChecks();
    void dnsRowCount_data();
    void dnsRowCount();
    void dnsDialogAddsAndEdits();
    void dnsFormChecks_data();
    void dnsFormChecks();
    void dnsDialogTest_data();
    void dnsDialogTest();
    void dnsDialogChangeReachesPublisher();
    void dnsDialogLeavesSettings_data();
    void dnsDialogLeavesSettings();
    void framesHoldTheirControls();
    void tabOrderFollowsReading_data();
    void tabOrderFollowsReading();
    void statusLine_data();
    void statusLine();
    void autostart_data();
    void autostart();
    void autostartCheckBox();
    void wrapperFileChoice();
    void fileDialogSize_data();
    void fileDialogSize();
    void offerOnLeaving_data();
    void offerOnLeaving();
    void bannerChoice_data();
    void bannerChoice();
    void windowPlacement();
    void settingsUnreadable_data();
    void settingsUnreadable();
    void helpMissing();
    void cannotOpen_data();
    void cannotOpen();
    void picturesAtScale_data();
    void picturesAtScale();
    void aboutDialog();
    void interfaceLanguage_data();
    void interfaceLanguage();
    void captionsFit_data();
    void captionsFit();
    void helpInTheInterfaceLanguage_data();
    void helpInTheInterfaceLanguage();
    void publisherSpeaksTheInterfaceLanguage_data();
    void publisherSpeaksTheInterfaceLanguage();
    void endsOrderlyOnSignal_data();
    void endsOrderlyOnSignal();

private:
    // Writes a wrapper file into the test's folder and fills the FTP boxes with it. Box 1 (the
    // folder) and box 6 (the interval) are left as they are.
    void FillFtpData(const QString &server, const QString &remoteName = QStringLiteral("ip.html"));
    // Takes the focus from a box, so that the checks the window runs when a box is left have run
    // by the time it returns.
    void Leave(QLineEdit *box);
    // Returns an empty string when the file cannot be made or dated.
    QString ProgramFileOfAge(int days);
    // Stores complete FTP data and an address source whose requests cannot succeed, so a start
    // with /AUTOSTART switches publishing on without reaching any real server.
    void SaveCompleteFtpData();
    // Starts the built program in its own process, hidden at log-on. Because a failed QVERIFY
    // inside it only returns from the helper, callers check QTest::currentTestFailed() afterwards.
    void StartHidden(QProcess &program, Desktop &desktop, SessionBus &bus, int trayWaitSeconds);
    // Clicks the row's button; the dialog it opened.
    DnsNamesDialog *OpenDnsDialog();

    // Temporary folder holding this test's settings, state and temporary files. QTemporaryDir
    // deletes it, with its contents, when reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_home;
    // Built in init after the environment points into m_home. Reset in cleanup before those
    // variables are removed, so the window is torn down while they still point into the test's
    // folder.
    std::unique_ptr<Main> m_window;
};

// The variable is removed for the whole process. Only tests that hand a bus address of their own
// to the window or to a started program reach a session bus.
void TestMain::initTestCase()
{
    // Never the user's real keyring: the secret store stays out of these tests.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Points the config, state and temporary folders into a new temporary folder, so settings written
// by one test are never read by the next, and then builds the window.
void TestMain::init()
{
    // A new folder for each test and each data row; it goes in cleanup.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath("config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->filePath("state")));
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_home->filePath("state")));
    // Built last, so that anything it reads while it is constructed already finds the test's
    // folders.
    m_window = std::make_unique<Main>();
}

// Undoes init in reverse order: queued message-box answers are dropped first, so one test's spare
// answers never reach the next; then the window; then the variables; and the folder last.
void TestMain::cleanup()
{
    MessageBox::ClearAnswers();
    m_window.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("TMPDIR");
    qunsetenv("XDG_STATE_HOME");
    m_home.reset();
}

// Indexes used by these tests: 0 is the server, 1 the folder, 2 the user, 3 the password, 4 the
// local wrapper file, 5 the remote file name and 6 the interval. This follows the order in
// settingsLoad_data.
void TestMain::FillFtpData(const QString &server, const QString &remoteName)
{
    // The wrapper is written before the boxes are filled. Tests that need other content open the
    // path from box 4 again and overwrite it.
    const QString wrapper = m_home->filePath("wrapper.html");
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One line holding the address placeholder, with a CR LF ending.
    file.write("<meta http-equiv=\"refresh\" content=\"0; URL=http://%ip%:8080/\">\r\n");
    m_window->FtpTB[0]->setText(server);
    m_window->FtpTB[2]->setText(QStringLiteral("tester"));
    m_window->FtpTB[3]->setText(QStringLiteral("secret"));
    m_window->FtpTB[4]->setText(wrapper);
    m_window->FtpTB[5]->setText(remoteName);
}

// A program file made days ago, for the banner choice.
QString TestMain::ProgramFileOfAge(int days)
{
    // The age is part of the name, so the two ages used in one test run never share a file.
    QFile program(m_home->filePath(QStringLiteral("homeflag-%1").arg(days)));
    if (!program.open(QIODevice::WriteOnly) ||
        !program.setFileTime(QDateTime::currentDateTime().addDays(-days),
                             QFileDevice::FileModificationTime))
        return {};
    // This is the full path under the test's folder. bannerChoice checks it for emptiness, while
    // cannotOpen and picturesAtScale pass it on directly.
    return program.fileName();
}

// Moves the focus to another box, as the user does with the mouse.
void TestMain::Leave(QLineEdit *box)
{
    // Any box other than FtpTB(0) hands its focus to FtpTB(0), and FtpTB(0) hands it to FtpTB(1),
    // so the focus always really moves.
    QLineEdit *other = box == m_window->FtpTB[0] ? m_window->FtpTB[1] : m_window->FtpTB[0];
    // MouseFocusReason makes the change look like a click into the other box rather than a Tab.
    other->setFocus(Qt::MouseFocusReason);
    // Lets whatever the focus change queued run before the caller looks at the box, its text or
    // the status line.
    QCoreApplication::processEvents();
}

// A full publication against servers running on this machine. The HTTP server answers the address
// request, and the FTP server receives the wrapper with the address filled in. "services" makes
// the engine ask the stored IpReportUrl.
void TestMain::publishesEndToEnd()
{
    FtpServer ftp;
    // start() returns an empty string on success and the reason otherwise, so a failure shows the
    // reason in the comparison.
    QCOMPARE(ftp.start(), QString());
    HttpServer http;
    QCOMPARE(http.start(), QString());
    // The body ends in a newline, yet the status line below names the address without it.
    http.setReply({200, "203.0.113.7\n"});
    // Stored before Form_Load, so the engine reads this address and source at its start.
    SaveAppSetting(QStringLiteral("IpReportUrl"), http.url().toString());
    SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services"));
    m_window->Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // The LAN option, under which the address comes from the address source rather than from the
    // local connection.
    m_window->AccessTypOpt[1]->click();
    // Typed key by key so the boxes' edit reactions run, as they do for a user.
    QTest::keyClicks(m_window->FtpTB[0], ftp.serverName());
    QTest::keyClicks(m_window->FtpTB[2], QStringLiteral("tester"));
    QTest::keyClicks(m_window->FtpTB[3], QStringLiteral("secret"));
    QTest::keyClicks(m_window->FtpTB[4], m_home->filePath("wrapper.html"));
    QTest::keyClicks(m_window->FtpTB[5], QStringLiteral("index.html"));
    // The wrapper is created only after its path was typed; the file is read when the update runs.
    QFile wrapper(m_home->filePath("wrapper.html"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("<a href=\"http://%IP%/\">Heim</a>\r\n");
    wrapper.close();

    // Argument 0 of each signal is the StateImage, argument 1 the title of the tray tip.
    QSignalSpy states(m_window.get(), &Main::PublisherStateShown);
    QTest::mouseClick(m_window->Command1[Main::ManualUpdate], Qt::LeftButton);
    // Waits up to 15 seconds for the word the status line shows after an upload.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->StatusText().contains(QStringLiteral("hochgeladen")), 15000);

    QVERIFY2(m_window->StatusText().startsWith(
                 QStringLiteral("Die aktuelle IP lautet 203.0.113.7, IP-Daten hochgeladen [")),
             qPrintable(m_window->StatusText()));
    QCOMPARE(ftp.fileContent("index.html"),
             QByteArray("<a href=\"http://203.0.113.7/\">Heim</a>\n"));
    // Exactly two states: updating while the upload runs, then inactive, because the publisher
    // check box was never checked.
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[0][1].toString(), QStringLiteral("Homeflag (IP im Update)"));
    QCOMPARE(states[1][1].toString(), QStringLiteral("Homeflag (deaktiviert)"));
    // The address was asked for once in the whole publication.
    QCOMPARE(http.requests().size(), 1);
}

// One row for each of the seven FTP boxes, FtpTB(0) to FtpTB(6).
void TestMain::editingStopsPublisher_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(QStringLiteral("FtpTB(%1)").arg(i))) << i;
}

// Checking the publisher shows the active state. A single key typed into any FTP box unchecks it
// again and shows the inactive state, and no other state is emitted in between.
void TestMain::editingStopsPublisher()
{
    QFETCH(int, index);
    QSignalSpy states(m_window.get(), &Main::PublisherStateShown);
    m_window->AppActiveChk->setCheckState(Qt::Checked);
    QTest::keyClick(m_window->FtpTB[index], Qt::Key_1);
    QCOMPARE(m_window->AppActiveChk->checkState(), Qt::Unchecked);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[0][0].value<StateImage>(), StateImage::Active);
    QCOMPARE(states[1][0].value<StateImage>(), StateImage::Inactive);
}

// Worked rows: 7.5 becomes 8 and 2.5 becomes 2, so halves go to the even number. "10000" keeps
// only its first four characters and is then a valid 1000. " 12 " is trimmed. 0, negatives and
// text are refused.
void TestMain::intervalCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << "0" << false << "0";
    QTest::newRow("10000 is cut to four characters") << "10000" << true << "1000";
    QTest::newRow("-5") << "-5" << false << "-5";
    QTest::newRow("abc") << "abc" << false << "abc";
    QTest::newRow("blanks") << " 12 " << true << "12";
    QTest::newRow("7.5") << "7.5" << true << "8";
    QTest::newRow("2.5") << "2.5" << true << "2";
    QTest::newRow("9999") << "9999" << true << "9999";
}

// Types the value, leaves the box, and checks the focus, the box's text and the status line.
void TestMain::intervalCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    m_window->Form_Load(QString());
    // Waited for until active, because focus changes only take effect in the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[6];
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, typed);
    // A status text set just before leaving shows whether the check cleared it, as for accepted
    // values, or replaced it with its message.
    m_window->SetStatusBarText(QStringLiteral("alt"));

    Leave(box);

    // A refused value takes the focus back, possibly only after the focus change has been
    // delivered, hence QTRY.
    QTRY_COMPARE(box->hasFocus(), !accepted);
    QCOMPARE(box->text(), shown);
    QCOMPARE(m_window->StatusText(),
             accepted ? QString() : QStringLiteral("Bitte korrigieren Sie den Update-Intervall."));
    // The engine keeps the interval it loaded at the start, 60 seconds; only the box shows the new
    // value.
    QCOMPARE(m_window->Engine().State.IntervalSeconds, 60); // kept until the next start
}

// show() without Form_Load leaves start-up incomplete. A 0 that would be refused later is then let
// through: no message, and the focus goes where it was sent.
void TestMain::intervalNotCheckedDuringStartup()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[6];
    box->setFocus();
    box->setText(QStringLiteral("0"));
    Leave(box);
    QVERIFY(!box->hasFocus());
    QCOMPARE(m_window->StatusText(), QString());
}

// Worked rows: IPv6 is accepted only in brackets, with no zone and at most one "::". An IPv4
// address in brackets is refused, and so is any path.
void TestMain::serverNameCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none") << "" << true;
    QTest::newRow("name and port") << "ftp.example.org:2121" << true;
    QTest::newRow("IPv6 with scheme and port") << "sftp://[2001:db8::1]:22" << true;
    QTest::newRow("IPv6 with two ::") << "[2001:db8::1::2]" << false;
    QTest::newRow("IPv6, bracket not closed") << "[::1" << false;
    QTest::newRow("IPv6 with a zone") << "[fe80::1%eth0]" << false;
    QTest::newRow("IPv6 without brackets") << "2001:db8::1" << false;
    QTest::newRow("IPv4 in brackets") << "ftps://[192.0.2.1]" << false;
    QTest::newRow("path") << "ftp.example.org/web" << false;
}

// The box refuses what "config set server" refuses, with the same words, and
// keeps the focus until it is corrected; a corrected name clears that text
// and no other.
void TestMain::serverNameCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    StoredSettings stored;
    bool active = true;
    QString reason;
    // The command line's own check of the same value gives the expected outcome and the exact
    // refusal text the window must show. stored and active only serve as scratch values here.
    QCOMPARE(ApplySetting(stored, active, QStringLiteral("server"), typed, &reason), accepted);

    m_window->Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[0];
    box->setFocus();
    QTest::keyClicks(box, typed);
    m_window->SetStatusBarText(QStringLiteral("alt"));
    Leave(box);
    // A refused name keeps the focus, which may be taken back after the focus change is delivered.
    QTRY_COMPARE(box->hasFocus(), !accepted);
    // An accepted name leaves the previous status alone; a refused one replaces it with the
    // reason.
    QCOMPARE(m_window->StatusText(), accepted ? QStringLiteral("alt") : reason);
    if (accepted)
        return;
    // The reason quotes the value that was typed.
    QVERIFY(reason.contains(typed));

    // The corrected name clears the refusal from the status line, leaving it empty.
    box->setText(QStringLiteral("ftp.example.org"));
    Leave(box);
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(m_window->StatusText(), QString());
}

// A TAB inserted into a box arrives as a blank, and a typed TAB never lands in the interval box.
void TestMain::tabsBecomeBlanks()
{
    m_window->FtpTB[0]->insert(QStringLiteral("ftp\t.example.org"));
    QCOMPARE(m_window->FtpTB[0]->text(), QStringLiteral("ftp .example.org"));
    QTest::keyClicks(m_window->FtpTB[6], QStringLiteral("\t"));
    QVERIFY(!m_window->FtpTB[6]->text().contains(QLatin1Char('\t')));
}

// Blanks around the folder name are trimmed when the box is left.
void TestMain::trimsBlanksOnLeaving()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[1];
    box->setFocus();
    box->setText(QStringLiteral("  web\u00A0 "));
    // Checked just before leaving, so that the trim itself has to uncheck it.
    m_window->AppActiveChk->setCheckState(Qt::Checked);
    Leave(box);
    QCOMPARE(box->text(), QStringLiteral("web\u00A0"));            // blanks only
    QCOMPARE(m_window->AppActiveChk->checkState(), Qt::Unchecked); // a trim is a change
}

// Each of the four options clears the status line when clicked. Since the second of each pair is
// clicked last, both groups end with their second option.
void TestMain::optionsClearStatus()
{
    for (QRadioButton *option : {m_window->UpdateTypOpt[0], m_window->UpdateTypOpt[1],
                                 m_window->AccessTypOpt[0], m_window->AccessTypOpt[1]}) {
        m_window->SetStatusBarText(QStringLiteral("alt"));
        option->click();
        QCOMPARE(m_window->StatusText(), QString());
    }
    QVERIFY(m_window->UpdateTypOpt[1]->isChecked() && !m_window->UpdateTypOpt[0]->isChecked());
    QVERIFY(m_window->AccessTypOpt[1]->isChecked() && !m_window->AccessTypOpt[0]->isChecked());
}

// The invitation settings button is enabled exactly while the e-mail invitation check box is
// checked, in both directions.
void TestMain::inviteButtonFollowsCheck()
{
    QVERIFY(!m_window->Command1[Main::InviteSettings]->isEnabled());
    m_window->InviteViaEmailChk->click();
    QVERIFY(m_window->Command1[Main::InviteSettings]->isEnabled());
    m_window->InviteViaEmailChk->click();
    QVERIFY(!m_window->Command1[Main::InviteSettings]->isEnabled());
}

// A server's words in a box stay words: no markup, no control characters.
void TestMain::messageBoxShowsPlainText()
{
    // With no answer queued, Show has to open a real QMessageBox, which the timer then finds.
    MessageBox::ClearAnswers();
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // Show runs the box's own event loop, so the timer's slot runs inside it every 10 ms. It
    // records what the box holds and answers No.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            shown = box->text();
            box->done(QMessageBox::No);
        }
    });
    closer.start(10);
    const MsgAnswer answer = MessageBox::Show(
        nullptr, QStringLiteral("Ausgestellt für: <b>Bank</b><br>00:11<!-- \x1b[2K"),
        MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No);
    QCOMPARE(answer, MsgAnswer::No);
    QCOMPARE(format, Qt::PlainText);
    // The markup stays literal text, and the escape control character is shown as "?": "\x1b[2K"
    // becomes "?[2K".
    QCOMPARE(shown, QStringLiteral("Ausgestellt für: <b>Bank</b><br>00:11<!-- ?[2K"));
}

// "Ende" asks first. No keeps the window loaded and visible; Yes unloads it and stops the Tick
// timer.
void TestMain::exitButton()
{
    m_window->Form_Load(QString());
    // Consumed by the question, so the first click does not end the program.
    MessageBox::SetNextAnswer(MsgAnswer::No);
    m_window->Command1[Main::Quit]->click();
    QCOMPARE(
        MessageBox::LastText(),
        QStringLiteral("Wenn Sie Homeflag jetzt beenden, können Ihre Internetverbindungen\r"
                       "nicht mehr überwacht werden!\r\rSoll Homeflag wirklich beendet werden?"));
    QVERIFY(!m_window->Unloaded());
    QVERIFY(m_window->isVisible());

    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();
    QVERIFY(m_window->Unloaded());
    QVERIFY(!m_window->Tick.isActive());
}

namespace {

// Publishes through a throttled real server: a page of 64 KiB takes about
// eight seconds, so the test sees the publication while it runs.
struct SlowPublication
{
    // The read limit is 8 KiB per second, so the 64 KiB pages below take about eight seconds, and
    // the 1 MiB page in cancelFromWindow about 128 seconds, far longer than the test waits.
    FtpServer ftp{FtpServer::Options{.readLimit = 8 * 1024}};
    HttpServer http;
};

// Names of the files starting with KQ in the folder. The tests expect none left in the temporary
// folder after a publication ends or is cancelled.
QStringList KqFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("KQ*")}, QDir::Files);
}

} // namespace

// Two rows: the answer given to the single question that "Ende" asks while a publication runs.
void TestMain::exitDuringPublication_data()
{
    QTest::addColumn<bool>("confirm"); // the answer to "Die Veröffentlichung läuft noch. …"
    QTest::newRow("Yes: cancelled, nothing left") << true;
    QTest::newRow("No: the publication goes on") << false;
}

// The window answers while the page goes up: it shows the updating state,
// a second update starts nothing, and "Ende" asks before it cancels.
void TestMain::exitDuringPublication()
{
    // A publication is started against the throttled server. Then a second start is refused, a due
    // timer tick is dropped, and "Ende" is answered with the row's choice.
    QFETCH(bool, confirm);
    SlowPublication slow;
    QCOMPARE(slow.ftp.start(), QString());
    // An existing page with known content, so the test can see whether the old page survives a
    // cancel.
    slow.ftp.putFile(QStringLiteral("ip.html"), "alt");
    // Claims a tray is present, so the tray tip exists and can be compared.
    SetTrayAvailableOverride(true);
    m_window->Form_Load(QString());
    FillFtpData(slow.ftp.serverName());
    QFile wrapper(m_window->FtpTB[4]->text());
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("%IP%" + QByteArray(64 * 1024, 'x'));
    wrapper.close();
    m_window->AccessTypOpt[0]->click();
    // Replaces the address lookup, so the publication needs no network.
    m_window->Engine().AddressSource = [] { return QStringLiteral("84.1.2.3"); };

    QTest::mouseClick(m_window->Command1[Main::ManualUpdate], Qt::LeftButton);
    QCOMPARE(m_window->StatusText(),
             QStringLiteral("Die aktuelle IP lautet 84.1.2.3 ... starte FTP-Upload ..."));
    QCOMPARE(TrayIconTip(), QStringLiteral("Homeflag (IP im Update)\nDie aktuelle IP lautet "
                                           "84.1.2.3 ... starte FTP-Upload ..."));
    // The server receives the page under its temporary name.
    QTRY_VERIFY_WITH_TIMEOUT(slow.ftp.files().size() == 2, 5000);
    QVERIFY(m_window->Engine().PublicationRunning());

    // A second start while one runs only shows the "already running" text.
    m_window->Engine().PublishCurrentIp(true);
    QCOMPARE(m_window->StatusText(), AlreadyRunningText());
    // One tick before the interval makes the next Tick_Timer due, with publishing switched on.
    m_window->Engine().State.TickCount = m_window->Engine().State.IntervalSeconds - 1;
    m_window->AppActiveChk->setCheckState(Qt::Checked);
    m_window->Engine().Tick_Timer(); // due, and dropped
    // Still a single STOR: the due tick started no second upload.
    QCOMPARE(slow.ftp.commands().filter(QRegularExpression("^STOR ")).size(), 1);

    // One question, not the usual one and then another.
    MessageBox::SetNextAnswer(confirm ? MsgAnswer::Yes : MsgAnswer::No);
    // A second answer, which stays queued if only one question is asked; PendingAnswers proves
    // that below.
    MessageBox::SetNextAnswer(MsgAnswer::Yes); // left over when only one is asked
    m_window->Command1[Main::Quit]->click();
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Die Veröffentlichung läuft noch. Jetzt abbrechen und beenden?"));
    // One answer left over: exactly one box was shown.
    QCOMPARE(MessageBox::PendingAnswers(), 1);
    // Dropped here, so the spare answer cannot reach a box shown later in this test.
    MessageBox::ClearAnswers();
    QCOMPARE(m_window->Unloaded(), confirm);
    // Yes cancels: the old page stays as it was and the temporary file is gone. No lets the upload
    // finish, after which the status reports the upload and the tray tip shows the active state
    // and the same status.
    if (confirm) {
        QVERIFY(!m_window->Engine().PublicationRunning());
        QCOMPARE(slow.ftp.files(), QStringList{"ip.html"});
        QCOMPARE(slow.ftp.fileContent("ip.html"), QByteArray("alt"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Engine().PublicationRunning(), 20000);
        QVERIFY2(m_window->StatusText().contains(QStringLiteral("hochgeladen")),
                 qPrintable(m_window->StatusText()));
        QVERIFY(slow.ftp.fileContent("ip.html").startsWith("84.1.2.3xxx"));
        QCOMPARE(TrayIconTip()->section('\n', 0, 0), QStringLiteral("Homeflag (aktiviert)"));
        QCOMPARE(TrayIconTip()->section('\n', 1), m_window->StatusText());
    }
    // Neither way leaves a temporary file in the test's folder.
    QCOMPARE(KqFiles(m_home->path()), QStringList());
    // Puts back the real tray state for the tests that follow.
    SetTrayAvailableOverride(std::nullopt);
}

// A slow page shows how far it got, and its button cancels it: nothing of it
// stays on the server, the status line says so and the button is itself again.
void TestMain::cancelFromWindow()
{
    // The same throttled server, with a 1 MiB page that cannot finish while the test runs.
    SlowPublication slow;
    QCOMPARE(slow.ftp.start(), QString());
    slow.ftp.putFile(QStringLiteral("ip.html"), "alt");
    m_window->Form_Load(QString());
    FillFtpData(slow.ftp.serverName());
    QFile wrapper(m_window->FtpTB[4]->text());
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("%IP%" + QByteArray(1024 * 1024, 'x'));
    wrapper.close();
    m_window->AccessTypOpt[0]->click();
    m_window->Engine().AddressSource = [] { return QStringLiteral("84.1.2.3"); };
    QPushButton *button = m_window->Command1[Main::ManualUpdate];
    // The button's own caption, kept to check that it comes back after the cancel.
    const QString caption = button->text();

    QTest::mouseClick(button, Qt::LeftButton);
    // While the publication runs, the update button becomes its cancel button.
    QCOMPARE(button->text(), QStringLiteral("Abbrechen"));
    // Waits for a progress line such as "... FTP-Upload 12 % ...", up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->StatusText().contains(QStringLiteral("FTP-Upload ")) &&
                                 m_window->StatusText().contains(QStringLiteral(" % ...")),
                             20000);
    QVERIFY2(m_window->StatusText().startsWith(
                 QStringLiteral("Die aktuelle IP lautet 84.1.2.3 ... FTP-Upload ")),
             qPrintable(m_window->StatusText()));

    QTest::mouseClick(button, Qt::LeftButton);
    // The cancel takes effect at once: PublicationRunning is false right after the click returns.
    QVERIFY(!m_window->Engine().PublicationRunning());
    QVERIFY2(m_window->StatusText().startsWith(QStringLiteral("Veröffentlichung abgebrochen [")),
             qPrintable(m_window->StatusText()));
    QCOMPARE(button->text(), caption);
    // The server's file list is waited for; in the end only the old page remains, with its old
    // content.
    QTRY_COMPARE_WITH_TIMEOUT(slow.ftp.files(), QStringList{"ip.html"}, 5000);
    QCOMPARE(slow.ftp.fileContent("ip.html"), QByteArray("alt"));
}

// The rows cross two ways of ending with two kinds of running transfer.
void TestMain::endsWithoutQuestion_data()
{
    QTest::addColumn<int>("mode");
    // In the LAN rows the address request is the transfer left running, since the server answers
    // it only after a delay. In the others it is the upload.
    QTest::addColumn<bool>("lan"); // the IP-report request hangs, else the upload crawls
    QTest::newRow("signal, report request") << int(Main::AppTaskManager) << true;
    QTest::newRow("signal, upload") << int(Main::AppTaskManager) << false;
    QTest::newRow("session end, report request") << int(Main::AppWindows) << true;
    QTest::newRow("session end, upload") << int(Main::AppWindows) << false;
}

// Nobody is there to answer a signal or the end of the session: the running
// transfer is cancelled and the program ends in order, settings saved.
void TestMain::endsWithoutQuestion()
{
    QFETCH(int, mode);
    QFETCH(bool, lan);
    SlowPublication slow;
    QCOMPARE(slow.ftp.start(), QString());
    QCOMPARE(slow.http.start(), QString());
    // The third value is the reply's delay; it keeps the address request open while the test ends
    // the program.
    slow.http.setReply({200, "84.1.2.3", 60});
    SaveAppSetting(QStringLiteral("IpReportUrl"), slow.http.url().toString());
    SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services"));
    m_window->Form_Load(QString());
    FillFtpData(slow.ftp.serverName());
    QFile wrapper(m_window->FtpTB[4]->text());
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("%IP%" + QByteArray(64 * 1024, 'x'));
    wrapper.close();
    m_window->AccessTypOpt[lan ? 1 : 0]->click();
    m_window->Engine().AddressSource = [] { return QStringLiteral("84.1.2.3"); };
    m_window->Command1[Main::ManualUpdate]->click();
    // In the LAN rows the request must have reached the server. In the others the upload must have
    // begun, seen as the file count going from zero to one.
    if (lan)
        QTRY_COMPARE(slow.http.requests().size(), 1);
    else
        QTRY_VERIFY_WITH_TIMEOUT(slow.ftp.files().size() == 1, 5000);
    QVERIFY(m_window->Engine().PublicationRunning());

    // The hidden window must not stop the end from going ahead.
    m_window->hide(); // as after "Ausblenden"
    // RequestClose with a signal's or a session end's mode returns true and ends the program
    // without a box: LastText stays empty.
    QVERIFY(m_window->RequestClose(static_cast<Main::UnloadMode>(mode)));
    QVERIFY(m_window->Unloaded());
    QCOMPARE(MessageBox::LastText(), QString()); // nothing asked
    // Both the upload and the address request are stopped by the time RequestClose returns.
    QVERIFY(!m_window->Engine().PublicationRunning() && !m_window->Inet().Fetching());
    // The throttled server held no page before, and none of the cancelled upload remains.
    QCOMPARE(slow.ftp.files(), QStringList());
    QCOMPARE(KqFiles(m_home->path()), QStringList());
    // The settings were saved on this end: the first TAB-separated field of the decoded FTP entry
    // is the server typed in.
    QCOMPARE(ScrambleText(GetAppSetting(QStringLiteral("FTP"), QString()), 0).section('\t', 0, 0),
             slow.ftp.serverName());
}

// With a tray the window is hidden. Without one it stays visible but minimised.
void TestMain::closeBoxHides_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with tray") << true;
    QTest::newRow("no tray: minimised") << false;
}

// The close box and "Ausblenden" behave alike, and neither unloads the window nor stops its timer.
void TestMain::closeBoxHides()
{
    QFETCH(bool, tray);
    SetTrayAvailableOverride(tray);
    m_window->Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->close();
    QCOMPARE(m_window->isVisible(), !tray);
    QCOMPARE(m_window->isMinimized(), !tray);
    QVERIFY(!m_window->Unloaded());
    // The Tick timer keeps running, so publishing goes on in the background.
    QVERIFY(m_window->Tick.isActive());
    m_window->Command1[Main::Hide]->click(); // "Ausblenden" does the same
    QCOMPARE(m_window->isVisible(), !tray);
    SetTrayAvailableOverride(std::nullopt);
}

// shownWhole is the text the line must show exactly. An empty value with a non-empty text means a
// shortened line ending in "…".
void TestMain::statusLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownWhole"); // empty: shortened, ending in "…"
    QTest::newRow("fits") << "Bitte Login-Angaben prüfen!"
                          << "Bitte Login-Angaben prüfen!";
    QTest::newRow("too long") << "FTP-Upload-Problem: " + QString(30, QLatin1Char('x')) +
                                     QStringLiteral(" 550 Die Datei konnte auf dem Server nicht "
                                                    "gespeichert werden, weil der Ordner fehlt "
                                                    "oder die Kennung dort nicht schreiben darf "
                                                    "[14:05:09]")
                              << "";
    // CR LF inside a server's reply becomes a single blank in the line.
    QTest::newRow("line breaks of a reply") << "FTP-Upload-Problem: 530 Login\r\nfalsch"
                                            << "FTP-Upload-Problem: 530 Login falsch";
    QTest::newRow("empty") << ""
                           << "";
}

// One line: a long text ends in "…"; a click shows it whole above the
// history, on an empty line nothing.
void TestMain::statusLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shownWhole);
    m_window->show();
    m_window->SetStatusBarText(text);
    auto *line = dynamic_cast<StatusLine *>(m_window->SBar);
    QVERIFY(line);
    const QString shown = line->ShownText();
    // Whatever is shown fits the line's contents width in its own font.
    QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width());
    if (!shownWhole.isEmpty() || text.isEmpty()) {
        QCOMPARE(shown, shownWhole);
    } else {
        // QChar(0x2026) is "…"; what comes before it must be the start of the full text.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1)),
                 qPrintable(shown));
    }
    // StatusText keeps the full, unshortened text, line breaks included.
    QCOMPARE(m_window->StatusText(), text);

    // A right-button click opens the history with the full text, and only when there is a text.
    QTest::mouseClick(m_window->SBar, Qt::RightButton);
    QCOMPARE(m_window->History() && m_window->History()->isVisible(), !text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(m_window->History()->StatusShown(), text);
}

// Worked rows: the switch is read in any letter case, with surrounding blanks, and with two, one
// or no leading dashes. Publishing starts only when the remote name is there and no further word
// follows.
void TestMain::autostart_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<bool>("publishing");
    QTest::newRow("lower case with blanks") << "  /autostart "
                                            << "ip.html" << true;
    QTest::newRow("long form") << "--autostart"
                               << "ip.html" << true;
    QTest::newRow("long form, one dash") << "-autostart"
                                         << "ip.html" << true;
    QTest::newRow("remote name missing") << "/AUTOSTART"
                                         << "" << false;
    QTest::newRow("further word") << "/AUTOSTART now"
                                  << "ip.html" << false;
    QTest::newRow("nothing") << ""
                             << "ip.html" << false;
}

void TestMain::SaveCompleteFtpData()
{
    QFile wrapper(m_home->filePath("w.html"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    // The wrapper holds just the placeholder and a line end.
    wrapper.write("%IP%\n");
    StoredSettings stored;
    stored.ftp = {"127.0.0.1:1", "", "tester", "secret", wrapper.fileName(), "ip.html", "5"};
    stored.accessType = 1;
    stored.updateType = 1;
    // A fixed installation ID of 24 characters starting with KQ, the form settingsFirstStart
    // expects a generated one to have.
    stored.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    SaveMainSettings(stored);
    // Publishing runs: its requests go to a closed port of this machine.
    SaveAppSetting(QStringLiteral("IpReportUrl"), QStringLiteral("http://127.0.0.1:1/"));
    SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services"));
}

// The stored data lacks only the remote name in one row. The interval in every row is "5".
void TestMain::autostart()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, remoteName);
    QFETCH(bool, publishing);
    StoredSettings stored;
    stored.ftp = {"127.0.0.1:1", "", "tester", "secret", m_home->filePath("w.html"),
                  remoteName,    "5"};
    stored.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    SaveMainSettings(stored);
    QSignalSpy states(m_window.get(), &Main::PublisherStateShown);
    m_window->Form_Load(commandLine);
    // Publishing is switched on only in the accepted rows.
    QCOMPARE(m_window->AppActiveChk->isChecked(), publishing);
    // A hidden start waits for a tray before anything is shown.
    QCOMPARE(m_window->isVisible(), !publishing);
    QVERIFY(!m_window->isMinimized());
    // The state shown once, inactive where publishing stays off.
    QCOMPARE(states.size(), 1);
    QCOMPARE(states[0][0].value<StateImage>(),
             publishing ? StateImage::Active : StateImage::Inactive);
    // The timer runs and start-up is complete in every row, whether or not publishing began.
    QVERIFY(m_window->Tick.isActive());
    QVERIFY(m_window->Engine().State.StartupComplete);
}

// Worked rows: Trigger toggles the window. A double-click arrives as a Trigger followed by
// DoubleClick, and the two toggles leave the window hidden. Context opens the menu. Middle and
// unknown do nothing.
void TestMain::trayEvents_data()
{
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<bool>("shownAfter"); // the window starts hidden
    QTest::addColumn<bool>("menu");
    QTest::newRow("left press") << QList<int>{QSystemTrayIcon::Trigger} << true << false;
    QTest::newRow("right press: the menu") << QList<int>{QSystemTrayIcon::Context} << false << true;
    QTest::newRow("left, then right press")
        << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::Context} << true << true;
    QTest::newRow("double-click: two toggles")
        << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick} << false << false;
    QTest::newRow("middle button, unknown")
        << QList<int>{QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown} << false << false;
}

// Sends the activation reasons of each row to the tray handler with the window hidden, then checks
// whether the window and the menu are shown.
void TestMain::trayEvents()
{
    QFETCH(QList<int>, reasons);
    QFETCH(bool, shownAfter);
    QFETCH(bool, menu);
    SetTrayAvailableOverride(true);
    // /AUTOSTART without FTP data does not start publishing, so the window is left shown until
    // HideMainWindow below.
    m_window->Form_Load(QStringLiteral("/AUTOSTART")); // no FTP data: stays visible
    m_window->HideMainWindow();
    QVERIFY(!m_window->isVisible());
    for (const int reason : reasons)
        TrayWindowProc(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(m_window->isVisible(), shownAfter);
    QCOMPARE(m_window->TrayMenu()->isVisible(), menu);
    // Closed in every row, so an open menu does not outlast the test.
    m_window->TrayMenu()->close();
    SetTrayAvailableOverride(std::nullopt);
}

// The tip's first line is the state. The second is the status when that names the current address;
// otherwise it is an "IP:" line with the last addresses known, and then the status. The whole tip
// is cut to 127 characters.
void TestMain::trayTip_data()
{
    QTest::addColumn<QStringList>("statuses"); // the status line's texts in turn
    QTest::addColumn<QString>("tip");
    const QString state = QStringLiteral("Homeflag (deaktiviert)");
    QTest::newRow("first start: the inactive state") << QStringList() << state;
    QTest::newRow("result naming the address")
        << QStringList{"Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen [14:05:30]"}
        << state + "\nDie aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen [14:05:30]";
    QTest::newRow("both addresses, then a failure")
        << QStringList{"Die aktuelle IP lautet 84.1.2.3 und 2a01:4f8::1 ... starte FTP-Upload ...",
                       "FTP-Upload-Problem: 530 Login falsch [14:05:30]"}
        << state + "\nIP: 84.1.2.3 und 2a01:4f8::1\nFTP-Upload-Problem: 530 Login falsch "
                   "[14:05:30]";
    QTest::newRow("no address now: the last one known")
        << QStringList{"Die aktuelle IP lautet 84.1.2.3 ... aktualisiere DNS-Namen ...",
                       "Die aktuelle IP konnte nicht ermittelt werden (x) [14:05:30]"}
        << state + "\nIP: 84.1.2.3\nDie aktuelle IP konnte nicht ermittelt werden (x) "
                   "[14:05:30]";
    QTest::newRow("long result: cut to what trays show")
        << QStringList{"Die aktuelle IP lautet 84.1.2.3, DNS: " + QString(200, QLatin1Char('x'))}
        << (state + "\nDie aktuelle IP lautet 84.1.2.3, DNS: " + QString(200, QLatin1Char('x')))
               .left(127);
}

// The icon tells the state, the addresses and the last result without the
// window; at the end of the run it goes.
void TestMain::trayTip()
{
    // The statuses are set one after another, as a publication would set them; only the last is on
    // the status line.
    QFETCH(QStringList, statuses);
    QFETCH(QString, tip);
    m_window->Form_Load(QString());
    for (const QString &status : statuses)
        m_window->SetStatusBarText(status);
    // TrayIconTip is an optional value; it is compared here as text.
    QCOMPARE(TrayIconTip(), tip);
    m_window->AppActiveChk->click();
    QCOMPARE(TrayIconTip()->section('\n', 0, 0), QStringLiteral("Homeflag (aktiviert)"));
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();
    // After the program has ended, no tip exists any more.
    QVERIFY(!TrayIconTip()); // removed at shut-down
}

// The icon's menu: its entries, each doing what it says.
void TestMain::trayMenu()
{
    // Hidden first, so the second entry's first choice shows the window.
    SetTrayAvailableOverride(true);
    m_window->Form_Load(QString());
    m_window->HideMainWindow();
    // Entry texts with their mnemonic markers; a separator is listed as "-".
    const auto entries = [this] {
        QStringList texts;
        for (const QAction *action : m_window->TrayMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    // Opens the menu at a fixed point each time, triggers the entry with this index, and closes
    // the menu.
    const auto choose = [this](int index) {
        m_window->ShowTrayMenu(QPoint(10, 10));
        QVERIFY(m_window->TrayMenu()->isVisible());
        m_window->TrayMenu()->actions().at(index)->trigger();
        m_window->TrayMenu()->close();
    };
    m_window->ShowTrayMenu(QPoint(10, 10));
    // Index 3 is the separator, so index 4 is "&Ende".
    QCOMPARE(entries(),
             (QStringList{"Man. &Update", "Fenster &zeigen", "&Verlauf...", "-", "&Ende"}));
    m_window->TrayMenu()->close();

    choose(1);
    QVERIFY(m_window->isVisible());
    m_window->ShowTrayMenu(QPoint(10, 10));
    // The second entry follows the window: "Fenster &zeigen" while it is hidden, "Fenster
    // &ausblenden" while it is shown.
    QCOMPARE(entries().at(1), QStringLiteral("Fenster &ausblenden"));
    m_window->TrayMenu()->close();
    choose(1);
    QVERIFY(!m_window->isVisible());

    // A manual update without complete FTP data shows a box and starts nothing, and the queued Ok
    // answers it.
    MessageBox::SetNextAnswer(MsgAnswer::Ok); // the incomplete data
    choose(0);
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY(MessageBox::LastText().contains(QStringLiteral("nicht vollständig")));

    choose(2);
    // The history dialog is a child of the window; it is waited for until visible.
    QTRY_VERIFY(m_window->findChild<HistoryDialog *>() &&
                m_window->findChild<HistoryDialog *>()->isVisible());
    m_window->findChild<HistoryDialog *>()->close();

    // The menu's "Ende" asks the same question as the button: No keeps the program, Yes ends it.
    MessageBox::SetNextAnswer(MsgAnswer::No);
    choose(4);
    QVERIFY(
        MessageBox::LastText().endsWith(QStringLiteral("Soll Homeflag wirklich beendet werden?")));
    QVERIFY(!m_window->Unloaded());
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    choose(4);
    QVERIFY(m_window->Unloaded());
    SetTrayAvailableOverride(std::nullopt);
}

// Each new icon would bring new pixmaps, whose scaled copies Qt's pixmap
// cache keeps: a window publishing all day grew by megabytes.
void TestMain::stateIconsKept()
{
    // Each state's icon is built once. Showing the same state again gives back the same icon with
    // the same cacheKey, and another state gives a different one.
    m_window->ShowStateImage(StateImage::Active, kProductName);
    const qint64 active = m_window->windowIcon().cacheKey();
    m_window->ShowStateImage(StateImage::Updating, kProductName);
    const qint64 updating = m_window->windowIcon().cacheKey();
    QVERIFY(updating != active);
    m_window->ShowStateImage(StateImage::Active, kProductName);
    QCOMPARE(m_window->windowIcon().cacheKey(), active);
    m_window->ShowStateImage(StateImage::Updating, kProductName);
    QCOMPARE(m_window->windowIcon().cacheKey(), updating);
}

// Worked rows for NextWindowMove: a hidden start with no tray waits. A hide request without a tray
// minimises. A tray that comes takes a hidden or minimised window and leaves a shown one. A tray
// that goes minimises a hidden window, unless the wait is still running.
void TestMain::windowMoves_data()
{
    QTest::addColumn<TrayMoment>("moment");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<WindowView>("view");
    QTest::addColumn<WindowMove>("move");
    using M = TrayMoment;
    using V = WindowView;
    using W = WindowMove;
    QTest::newRow("hidden start, tray there")
        << M::HiddenStart << true << false << V::Hidden << W::Hide;
    QTest::newRow("hidden start, no tray yet")
        << M::HiddenStart << false << false << V::Hidden << W::Wait;
    QTest::newRow("hide with tray") << M::HideRequest << true << false << V::Normal << W::Hide;
    QTest::newRow("hide without tray")
        << M::HideRequest << false << false << V::Normal << W::Minimise;
    QTest::newRow("wait over, no tray") << M::WaitOver << false << true << V::Hidden << W::Minimise;
    QTest::newRow("tray comes while waiting")
        << M::TrayChanged << true << true << V::Hidden << W::Hide;
    QTest::newRow("tray comes, window minimised")
        << M::TrayChanged << true << false << V::Minimised << W::Hide;
    QTest::newRow("tray comes, window shown")
        << M::TrayChanged << true << false << V::Normal << W::Keep;
    QTest::newRow("tray goes, window hidden")
        << M::TrayChanged << false << false << V::Hidden << W::Minimise;
    QTest::newRow("tray goes while waiting")
        << M::TrayChanged << false << true << V::Hidden << W::Keep;
    QTest::newRow("tray goes, window shown")
        << M::TrayChanged << false << false << V::Normal << W::Keep;
}

// Only the pure decision function is tested here, with no window involved.
void TestMain::windowMoves()
{
    QFETCH(TrayMoment, moment);
    QFETCH(bool, tray);
    QFETCH(bool, waiting);
    QFETCH(WindowView, view);
    QFETCH(WindowMove, move);
    QCOMPARE(NextWindowMove(moment, tray, waiting, view), move);
}

// Worked rows: no value means 30 s. Blanks are trimmed. 0 means no wait. 3600 is capped at 300 s.
// Negative values, text and fractions fall back to 30 s.
void TestMain::trayWait_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("ms");
    QTest::newRow("missing") << "" << 30000;
    QTest::newRow("5") << " 5 " << 5000;
    QTest::newRow("0: no wait") << "0" << 0;
    QTest::newRow("above 300") << "3600" << 300000;
    QTest::newRow("negative") << "-5" << 30000;
    QTest::newRow("not a number") << "bald" << 30000;
    QTest::newRow("fraction") << "2.5" << 30000;
}

void TestMain::trayWait()
{
    QFETCH(QString, setting);
    QFETCH(int, ms);
    QCOMPARE(TrayWaitMs(setting), ms);
}

// The window follows trays that come and go; it is never hidden without one.
void TestMain::followsTray()
{
    // Complete data with /AUTOSTART starts publishing and hidden. The wait is set to 1 second.
    SaveCompleteFtpData();
    SaveAppSetting(QStringLiteral("TrayWaitSeconds"), 1);
    SetTrayAvailableOverride(false);
    m_window->Form_Load(QStringLiteral("/AUTOSTART"));
    QVERIFY(!m_window->isVisible());

    SetTrayAvailableOverride(true); // the panel starts
    // The tray came before the wait ended, so the window stays hidden after the wait has passed
    // too.
    QTest::qWait(1500);             // longer than the wait
    QVERIFY(!m_window->isVisible());

    SetTrayAvailableOverride(false); // and ends again
    // With the tray gone, the hidden window is shown minimised rather than left out of reach.
    QTRY_VERIFY(m_window->isVisible() && m_window->isMinimized());

    SetTrayAvailableOverride(true); // a new panel takes the minimised window
    // The new tray takes the minimised window at once, without waiting.
    QVERIFY(!m_window->isVisible());

    // A click on the icon shows the window normally.
    TrayWindowProc(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible() && !m_window->isMinimized());
    SetTrayAvailableOverride(false); // a shown window stays as it is
    QVERIFY(m_window->isVisible() && !m_window->isMinimized());
    // Without a tray, "Ausblenden" minimises the window instead of hiding it.
    m_window->Command1[Main::Hide]->click(); // "Ausblenden" without a tray
    QTRY_VERIFY(m_window->isVisible() && m_window->isMinimized());
    SetTrayAvailableOverride(std::nullopt);
}

// First start: the boxes are empty, the interval is "1", LAN and the first update type are chosen,
// and a new installation ID of 24 characters starting with KQ is made.
void TestMain::settingsFirstStart()
{
    m_window->Form_Load(QString());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(m_window->FtpTB[i]->text(), QString());
    QCOMPARE(m_window->FtpTB[6]->text(), QStringLiteral("1"));
    QVERIFY(m_window->AccessTypOpt[1]->isChecked()); // LAN: behind a router
    QVERIFY(m_window->UpdateTypOpt[0]->isChecked());
    QVERIFY(!m_window->PassivChk->isChecked() && !m_window->InviteViaEmailChk->isChecked());
    QVERIFY(!m_window->Command1[Main::InviteSettings]->isEnabled());
    const QString id = m_window->Engine().State.InstallationId;
    QCOMPARE(id.size(), 24);
    QVERIFY(id.startsWith(QStringLiteral("KQ")));

    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();
    // "Ende" writes the settings file under the test's config folder.
    const QString file = m_home->filePath("config/Quillsoft Software/Homeflag.conf");
    QVERIFY(QFile::exists(file));
    // Any permission bit other than read and write for the owner fails the comparison.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
    // "fehlt" is returned only when a key is missing; each of these keys must be written at the
    // first end.
    for (const char *key : {"FTP", "Speed", "Invite", "AccessType", "UpdateType", "Passiv"})
        QVERIFY2(
            !GetAppSetting(QString::fromLatin1(key), QStringLiteral("fehlt")).startsWith("fehlt"),
            key);
    // The invitation data is not written, because its dialog was never confirmed.
    QCOMPARE(GetAppSetting(QStringLiteral("InviteData"), QStringLiteral("fehlt")),
             QStringLiteral("fehlt"));
    // The "Speed" entry, decoded with ScrambleText, holds the installation ID.
    QCOMPARE(ScrambleText(GetAppSetting(QStringLiteral("Speed"), QString()), 0), id);
}

// Worked rows: an interval of 12.5 minutes becomes box "12" and 720 seconds, and 13.5 becomes 14
// and 840 seconds (halves go to even). 9999 gives 599940 seconds. 10000, text and 0 fall back to 1
// minute, 60 seconds.
void TestMain::settingsLoad_data()
{
    QTest::addColumn<QString>("ftp"); // the joined text before scrambling
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("boxes"); // FtpTB(0) to FtpTB(6) after the load
    QTest::addColumn<bool>("lan");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("damaged"); // told in a box

    const QStringList filled{"ftp.example.org", "web", "ich", "pw", "/w.html", "ip.html"};
    // Access "3" still selects LAN, while update "2" does not select the timer; only "1" does.
    QTest::newRow("seven pieces, no final TAB")
        << "ftp.example.org\tweb\tich\tpw\t/w.html\tip.html\t12.5"
        << "3"
        << "2" << (filled + QStringList{"12"}) << true << false << 720 << false;
    // Six fields are too few: the entry is reported as damaged, every FTP box stays empty and the
    // interval falls back to 1.
    QTest::newRow("five TABs") << "a\tb\tc\td\te\tf"
                               << "1"
                               << "1" << QStringList{"", "", "", "", "", "", "1"} << true << true
                               << 60 << true;
    QTest::newRow("interval 13.5")
        << filled.join('\t') + "\t13.5\t"
        << "0"
        << "1" << (filled + QStringList{"14"}) << false << true << 840 << false;
    QTest::newRow("interval 9999")
        << filled.join('\t') + "\t9999\t"
        << "0"
        << "0" << (filled + QStringList{"9999"}) << false << false << 599940 << false;
    QTest::newRow("interval 10000")
        << filled.join('\t') + "\t10000\t"
        << "0"
        << "0" << (filled + QStringList{"1"}) << false << false << 60 << false;
    // Access "x" and an empty update type fall back to the first option of each.
    QTest::newRow("interval abc") << filled.join('\t') + "\tabc\t"
                                  << "x"
                                  << "" << (filled + QStringList{"1"}) << false << false << 60
                                  << false;
    QTest::newRow("interval 0") << filled.join('\t') + "\t0\t"
                                << "0"
                                << "0" << (filled + QStringList{"1"}) << false << false << 60
                                << false;
}

void TestMain::settingsLoad()
{
    QFETCH(QString, ftp);
    QFETCH(QString, access);
    QFETCH(QString, update);
    QFETCH(QStringList, boxes);
    QFETCH(bool, lan);
    QFETCH(bool, timer);
    QFETCH(int, seconds);
    QFETCH(bool, damaged);
    // Stored scrambled, as the program stores it, so the load has to decode it.
    SaveAppSetting(QStringLiteral("FTP"), ScrambleText(ftp, -1));
    SaveAppSetting(QStringLiteral("AccessType"), access);
    SaveAppSetting(QStringLiteral("UpdateType"), update);
    // A damaged entry brings exactly one box, which takes this Ok.
    if (damaged)
        MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Form_Load(QString());
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    // The box names the entry that could not be read, as "FTP (".
    QCOMPARE(MessageBox::LastText().contains(QStringLiteral("FTP (")), damaged);
    for (int i = 0; i < 7; ++i)
        QCOMPARE(m_window->FtpTB[i]->text(), boxes[i]);
    QCOMPARE(m_window->AccessTypOpt[1]->isChecked(), lan);
    QCOMPARE(m_window->UpdateTypOpt[1]->isChecked(), timer);
    QCOMPARE(m_window->Engine().State.IntervalSeconds, seconds);
    // The publisher check box is never restored from the settings.
    QVERIFY(!m_window->AppActiveChk->isChecked()); // never stored, off at every start
}

// Typed once, back after a restart; blanks go from the stored copy only.
void TestMain::settingsRoundTrip()
{
    // Typed in, quit, and read back by a second window from the same settings file.
    m_window->Form_Load(QString());
    m_window->FtpTB[0]->setText(QStringLiteral(" ftp.example.org "));
    m_window->FtpTB[1]->setText(QStringLiteral("web"));
    m_window->FtpTB[2]->setText(QStringLiteral("ich"));
    m_window->FtpTB[3]->setText(QStringLiteral("Pass wort"));
    m_window->FtpTB[6]->setText(QStringLiteral("7"));
    m_window->AccessTypOpt[1]->click();
    m_window->UpdateTypOpt[1]->click();
    m_window->PassivChk->click();
    m_window->InviteViaEmailChk->click();
    const QString id = m_window->Engine().State.InstallationId;
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();
    // The box keeps its blanks after "Ende"; only the stored copy is trimmed.
    QCOMPARE(m_window->FtpTB[0]->text(), QStringLiteral(" ftp.example.org "));

    Main second;
    second.Form_Load(QString());
    QCOMPARE(second.FtpTB[0]->text(), QStringLiteral("ftp.example.org"));
    QCOMPARE(second.FtpTB[1]->text(), QStringLiteral("web"));
    QCOMPARE(second.FtpTB[2]->text(), QStringLiteral("ich"));
    // A blank inside the password is kept.
    QCOMPARE(second.FtpTB[3]->text(), QStringLiteral("Pass wort"));
    QCOMPARE(second.FtpTB[6]->text(), QStringLiteral("7"));
    // 7 minutes are 420 seconds.
    QCOMPARE(second.Engine().State.IntervalSeconds, 420);
    QVERIFY(second.AccessTypOpt[1]->isChecked() && second.UpdateTypOpt[1]->isChecked());
    QVERIFY(second.PassivChk->isChecked() && second.InviteViaEmailChk->isChecked());
    QVERIFY(second.Command1[Main::InviteSettings]->isEnabled());
    QCOMPARE(second.Engine().State.InstallationId, id);
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    second.Command1[Main::Quit]->click();
}

// An entry that cannot be decoded is told at the start, and the window's end
// and the invitation dialog's OK keep its text, as every line not theirs.
void TestMain::damagedSettingsKept()
{
    // Two entries are written in the program's own format first; two damaged lines are then
    // appended by hand.
    QVERIFY(SaveAppSettings({{QStringLiteral("InviteData"),
                              ScrambleText(QStringLiteral("a@example.org\t\t\tHallo\t"), 1)},
                             {QStringLiteral("Passiv"), QStringLiteral("0")}}));
    const QString path = m_home->filePath("config/Quillsoft Software/Homeflag.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // A scrambled FTP entry with its last character chopped off, so that it can no longer be
    // decoded.
    const QByteArray ftp =
        "FTP=" + ScrambleText(QStringLiteral("s\td\tu\tp\tw\tr\t5\t"), 1).toLatin1().chopped(1);
    // A line that does not belong to the window, with an opening quote and no closing one; it must
    // come through byte for byte.
    const QByteArray foreign = "IpReportUrl=\"http://127.0.0.1:1/";
    file.write(ftp + '\n' + foreign + '\n');
    file.close();

    // Answers the one box that reports the unreadable entry.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Form_Load(QString());
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY2(MessageBox::LastText().startsWith(QStringLiteral("Die Einstellungsdatei\r") + path +
                                               QStringLiteral("\rist beschädigt. Diese Einträge "
                                                              "lassen sich nicht lesen: FTP (")),
             qPrintable(MessageBox::LastText()));
    // The undecodable FTP entry leaves the boxes empty, while the invitation's message still
    // loads.
    QCOMPARE(m_window->FtpTB[0]->text(), QString());
    QCOMPARE(m_window->InviteText(InviteField::Message), QStringLiteral("Hallo"));

    // A new server, a changed check box and a confirmed invitation message: the end must save all
    // three and still keep the damaged line.
    m_window->FtpTB[0]->setText(QStringLiteral("neu.example.org"));
    m_window->PassivChk->click();
    MailInviteDlg *dialog = m_window->InviteDialog();
    dialog->messageTB->setPlainText(QStringLiteral("Neu"));
    dialog->OKButton->click();
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.contains(ftp));
    QVERIFY(lines.contains(foreign));
    // The check box changed from 0 to 1 is written in place.
    QVERIFY(lines.contains(QByteArrayLiteral("Passiv=1")));
    const StoredSettings stored = LoadSettings();
    // Only the FTP entry is reported as unreadable.
    QCOMPARE(stored.unreadable, QStringList{"FTP"});
    // Field 3 of the invitation is its message.
    QCOMPARE(stored.invite[3], QStringLiteral("Neu"));
}

// Worked rows: Western European letters and € are kept. Cyrillic, CJK, Greek and characters
// outside 16 bits are refused with the character and its code point, e.g. "п" (U+043F). Line
// breaks are refused in one-line boxes but not in the message, and so are control characters.
void TestMain::refusesWhatCannotBeStored_data()
{
    QTest::addColumn<int>(
        "box"); // 0-6 the main window's, 10-12 and 14 the dialog's, 13 its message
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");    // the box's text after it
    QTest::addColumn<QString>("refusal"); // the start of the box's message; empty: none

    QTest::newRow("Western European") << 3 << "Grüße €"
                                      << "altGrüße €"
                                      << "";
    QTest::newRow("TAB becomes a blank") << 2 << "a\tb"
                                         << "alta b"
                                         << "";
    QTest::newRow("password in Cyrillic") << 3 << "пароль"
                                          << "alt"
                                          << "Das Zeichen \"п\" (U+043F) kann Homeflag nicht";
    QTest::newRow("wrapper file in CJK") << 4 << "/home/中.html"
                                         << "alt"
                                         << "Das Zeichen \"中\"";
    QTest::newRow("server with a line break") << 0 << "\nx"
                                              << "alt"
                                              << "Der Wert darf keinen Zeilenumbruch";
    QTest::newRow("mail password beyond 16 bits") << 11 << "\U0001F511"
                                                  << "alt"
                                                  << "Das Zeichen";
    // Refused in the box already, before OK looks at the addresses.
    QTest::newRow("line break inside a recipient") << 12 << "\r\nBcc: x@example.org"
                                                   << "alt"
                                                   << "Der Wert darf keinen Zeilenumbruch";
    QTest::newRow("mail server with a control character") << 14 << "\x1B"
                                                          << "alt"
                                                          << "Der Wert darf keine Steuerzeichen";
    QTest::newRow("message over lines") << 13 << "\nIP: %IP%"
                                        << "alt\nIP: %IP%"
                                        << "";
    QTest::newRow("message in Greek") << 13 << "Γειά"
                                      << "alt"
                                      << "Das Zeichen \"Γ\"";
}

// The command line's rule in every box: what the settings file cannot hold
// never gets in, and a box says why.
void TestMain::refusesWhatCannotBeStored()
{
    // Box codes: below 7 an FTP box, 10 to 12 the dialog's inviteTB(0) to inviteTB(2), 14 its mail
    // server box, 13 its message.
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, refusal);
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    QLineEdit *line = nullptr;
    if (box < 7)
        line = m_window->FtpTB[box];
    else if (box == 14)
        line = dialog->smtpTB;
    else if (box != 13)
        line = dialog->inviteTB[box - 10];
    // A refusal shows a box, which this Ok answers.
    if (!refusal.isEmpty())
        MessageBox::SetNextAnswer(MsgAnswer::Ok);
    if (line) {
        line->setText(QStringLiteral("alt"));
        // The cursor is put at the end, so the typed text is inserted after "alt".
        line->end(false);
        line->insert(typed);
        // A refused insertion is dropped whole: the box still reads "alt" and not a part of the
        // typed text.
        QCOMPARE(line->text(), kept);
    } else {
        dialog->messageTB->setPlainText(QStringLiteral("alt"));
        dialog->messageTB->moveCursor(QTextCursor::End);
        dialog->messageTB->insertPlainText(typed);
        QCOMPARE(dialog->messageTB->toPlainText(), kept);
    }
    if (refusal.isEmpty()) {
        // Gives a box that would come through the event loop its chance to appear before the check
        // that none did.
        QCoreApplication::processEvents();
        QCOMPARE(MessageBox::LastText(), QString());
    } else {
        // The refusal box may only come through the event loop, hence waiting until the answer is
        // used.
        QTRY_COMPARE(MessageBox::PendingAnswers(), 0);
        QVERIFY2(MessageBox::LastText().startsWith(refusal), qPrintable(MessageBox::LastText()));
    }
}

// The dialog's limits and how OK stores its data.
void TestMain::inviteDialog()
{
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Homeflag - Einladungseinstellungen"));
    // The mail password box hides its text, and both password boxes draw '*' for each character.
    QCOMPARE(dialog->inviteTB[1]->echoMode(), QLineEdit::Password);
    for (QLineEdit *box : {dialog->inviteTB[1], m_window->FtpTB[3]})
        QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box),
                 int('*'));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QTest::keyClicks(dialog->inviteTB[0], QString(120, QLatin1Char('a')));
    // 120 typed characters, of which only 100 are kept.
    QCOMPARE(dialog->inviteTB[0]->text().size(), 100);
    dialog->inviteTB[2]->setText(QStringLiteral(" x@example.org\ty@example.org "));
    // A TAB becomes a blank. The surrounding blanks stay in the box.
    QCOMPARE(dialog->inviteTB[2]->text(), QStringLiteral(" x@example.org y@example.org "));
    dialog->messageTB->setPlainText(QString(310, QLatin1Char('m')));
    // The message keeps at most 300 characters.
    QCOMPARE(dialog->messageTB->toPlainText().size(), 300);
    dialog->messageTB->setPlainText(QStringLiteral("Hallo\nNeu: %IP%\t!"));
    // A TAB in the message becomes a blank, while its line break stays.
    QCOMPARE(dialog->Text(InviteField::Message), QStringLiteral("Hallo\nNeu: %IP% !"));
    dialog->inviteTB[1]->setText(QStringLiteral("geheim"));

    // Nothing is stored before OK.
    QVERIFY(GetAppSetting(QStringLiteral("InviteData"), QString()).isEmpty());
    dialog->OKButton->click();
    QVERIFY(!dialog->isVisible());
    // Decoded and split at TABs: 0 is the sender, 2 the recipients, 3 the message.
    const QStringList fields =
        ScrambleText(GetAppSetting(QStringLiteral("InviteData"), QString()), 0).split('\t');
    QCOMPARE(fields.value(0), QString(100, QLatin1Char('a')));
    // The stored recipients are trimmed.
    QCOMPARE(fields.value(2), QStringLiteral("x@example.org y@example.org"));
    QCOMPARE(fields.value(3), QStringLiteral("Hallo\nNeu: %IP% !"));
    // The window's copy keeps the blanks the box shows.
    QCOMPARE(m_window->InviteText(InviteField::Recipients),
             QStringLiteral(" x@example.org y@example.org "));
}

// Text confirmed with OK stays; an edit that is only closed is discarded.
void TestMain::inviteDialogCloseDiscards()
{
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    dialog->show();
    dialog->inviteTB[0]->setText(QStringLiteral("bestaetigt@example.org"));
    dialog->OKButton->click();
    dialog->show();
    dialog->inviteTB[0]->setText(QStringLiteral("verworfen@example.org"));
    dialog->close();
    QCOMPARE(m_window->InviteText(InviteField::Sender), QStringLiteral("bestaetigt@example.org"));
}

namespace {

// The desktop's notification service, recording what it was asked to show.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One entry per Notify call, as "summary: body".
    QStringList summaries;

public slots:
    // Takes the parameters of the desktop notification method: application name, id to replace,
    // icon, summary, body, actions, hints, timeout. The returned id is the count so far, so it
    // starts at 1.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        summaries << summary + QStringLiteral(": ") + body;
        return uint(summaries.size());
    }
};

} // namespace

// The desktop hears of a new address, of the first failure and of the
// recovery, never of a retry that fails again, and nothing while switched off.
// Where the address comes from behind a router, chosen under "Erweitert":
// the engine reads the choice; OK writes no key whose value did not change.
void TestMain::advancedAddressSource()
{
    // The dialog's choice, read back from the window and from the settings.
    m_window->Form_Load(QString());
    // The single shot is queued before ShowAdvanced. It fires inside the dialog's own event loop,
    // picks the entry and accepts. Its context object is the dialog, so it is dropped with the
    // dialog.
    const auto choose = [this](int index) {
        QTimer::singleShot(0, m_window->Advanced(), [this, index] {
            m_window->Advanced()->AddressSourceCB->setCurrentIndex(index);
            m_window->Advanced()->accept();
        });
        m_window->ShowAdvanced();
    };
    // A first start is on Auto.
    QCOMPARE(m_window->AddressSourceSetting(), AddressSourceChoice::Auto);
    choose(int(AddressSourceChoice::Auto));
    // Accepting unchanged values writes none of these keys.
    for (const char *key : {"AddressSource", "Notifications", "Hook", "PageUrl"})
        QCOMPARE(GetAppSetting(QString::fromLatin1(key), QStringLiteral("fehlt")),
                 QStringLiteral("fehlt"));
    choose(int(AddressSourceChoice::Router));
    QCOMPARE(m_window->AddressSourceSetting(), AddressSourceChoice::Router);
    // The changed value is stored, in lower case.
    QCOMPARE(GetAppSetting(QStringLiteral("AddressSource"), QString()), QStringLiteral("router"));
}

// Six publications against a private bus with a fake notification service: a new address, a
// failure, a repeated failure, recovery, a new address while switched off, and a new address while
// on again. Four notices are expected.
void TestMain::notifiesOnceAndOnRecovery()
{
    if (const QString missing = SessionBus::MissingPrograms(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    SessionBus bus;
    QCOMPARE(bus.start(), QString());
    // A second, named connection to the private bus, which serves as the desktop's notification
    // service there.
    QDBusConnection service =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-notifications"));
    QVERIFY(service.isConnected());
    FakeNotifications fake;
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
                                   QDBusConnection::ExportAllSlots));
    // Once the name is registered, the window's calls to it reach the fake.
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // The window is given the private bus before Form_Load, since the process itself has no
    // session bus.
    m_window->UseNotificationBus(bus.address());
    m_window->Form_Load(QString());
    FillFtpData(ftp.serverName());
    m_window->AccessTypOpt[0]->click();
    QString address = QStringLiteral("84.1.2.3");
    // Captured by reference, so changing the variable changes the next publication's address.
    m_window->Engine().AddressSource = [&address] { return address; };
    // Starts a publication and waits until it has ended, up to 15 seconds.
    const auto publish = [this] {
        m_window->Engine().PublishCurrentIp(true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Engine().PublicationRunning(), 15000);
    };

    publish();
    // A wrong password for the next two publications: the first failure is noticed, the second is
    // not.
    m_window->FtpTB[3]->setText(QStringLiteral("falsch"));
    publish();
    publish();
    // The right password again: this publication's notice is the recovery, not a new address.
    m_window->FtpTB[3]->setText(QStringLiteral("secret"));
    publish();
    // Same technique as advancedAddressSource's choose: the dialog is accepted from inside its own
    // loop.
    const auto notifications = [this](bool on) {
        QTimer::singleShot(0, m_window->Advanced(), [this, on] {
            m_window->Advanced()->NotificationsChk->setChecked(on);
            m_window->Advanced()->accept();
        });
        m_window->ShowAdvanced();
    };
    notifications(false);
    address = QStringLiteral("84.1.2.4");
    publish();
    notifications(true);
    address = QStringLiteral("84.1.2.5");
    publish();
    // The expected summaries in order; each one is compared by its start only.
    const QStringList expected{QStringLiteral("Neue Adresse veröffentlicht: 84.1.2.3"),
                               QStringLiteral("Veröffentlichen fehlgeschlagen"),
                               QStringLiteral("Veröffentlichen klappt wieder"),
                               QStringLiteral("Neue Adresse veröffentlicht: 84.1.2.5")};
    // Notices may arrive late over the bus, hence waiting up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(fake.summaries.size(), expected.size(), 10000);
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(fake.summaries[i].startsWith(expected[i]), qPrintable(fake.summaries[i]));
    const QList<HistoryEntry> history =
        ReadHistory(m_home->filePath("state/homeflag/history.jsonl"));
    // One history entry per publication, six in all.
    QCOMPARE(history.size(), 6);
}

// A publication while the dialog is open invites with the texts confirmed
// before; what is typed there counts from its OK on.
void TestMain::invitationTakesConfirmedTexts()
{
    // The invitation service is an HTTP server answering "OK". The stored URL ends in "?", so the
    // fields follow as a query.
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service({200, "OK"});
    QCOMPARE(service.start(), QString());
    SaveAppSetting(QStringLiteral("InviteUrl"), service.url(QStringLiteral("/e")).toString() + "?");
    m_window->Form_Load(QString());
    FillFtpData(ftp.serverName());
    m_window->AccessTypOpt[0]->click();
    QString address = QStringLiteral("84.1.2.3");
    m_window->Engine().AddressSource = [&address] { return address; };
    m_window->InviteViaEmailChk->setCheckState(Qt::Checked);
    MailInviteDlg *dialog = m_window->InviteDialog();
    dialog->show();
    dialog->inviteTB[0]->setText(QStringLiteral("ich@example.org"));
    dialog->inviteTB[2]->setText(QStringLiteral("du@example.org"));
    dialog->messageTB->setPlainText(QStringLiteral("alt %IP%"));
    // The confirmed message is "alt %IP%".
    dialog->OKButton->click();

    dialog->show();
    // Typed but not confirmed: the publication below must still use "alt".
    dialog->messageTB->setPlainText(QStringLiteral("neu %IP%"));
    m_window->Engine().PublishCurrentIp(true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Engine().PublicationRunning(), 15000);
    QCOMPARE(service.requests().size(), 1);
    // The request carries the confirmed message with the address filled in, compared after
    // lowering the expected encoding's letter case.
    QVERIFY(service.requests()[0].contains(
        EncodeInviteField(QStringLiteral("alt 84.1.2.3")).toLower()));

    dialog->OKButton->click();
    // An invitation goes out once per address, so a new address is needed for a second one.
    address = QStringLiteral("84.1.2.9"); // invited once per address
    m_window->Engine().PublishCurrentIp(true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->Engine().PublicationRunning(), 15000);
    QCOMPARE(service.requests().size(), 2);
    QVERIFY(service.requests()[1].contains(
        EncodeInviteField(QStringLiteral("neu 84.1.2.9")).toLower()));
}

// Checks label positions against the drawn layout in twips, at 15 twips per pixel.
void TestMain::inviteDialogLook()
{
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    // Each label on one line at its drawn place: left edge and middle.
    const struct
    {
        QString text;
        int left, top; // twips, the height is 195
    } labels[] = {{QStringLiteral("Als Absender zu verwendende Centermail-Adresse"), 300, 360},
                  {QStringLiteral("Ihr Centermail-Passwort von der Seite \"Konto\""), 570, 840},
                  {QStringLiteral("Sie kennen Centermail noch nicht?"), 1320, 1320},
                  {QStringLiteral("Postausgangsserver (SMTP):"), 120, 5130}};
    // Worked example: 300 twips give x = 20. A top of 360 twips plus half the height of 195 gives
    // 457.5 twips, 30.5 pixels, rounded to 31, which the label's middle must match within one
    // pixel.
    for (const auto &expected : labels) {
        QLabel *label = nullptr;
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->text() == expected.text)
                label = l;
        }
        QVERIFY2(label, qPrintable(expected.text));
        QCOMPARE(label->x(), qRound(expected.left / 15.0));
        QVERIFY(!label->wordWrap());
        // Not wrapped, each label shows its caption on one line, whole.
        QVERIFY(label->fontMetrics().horizontalAdvance(expected.text) <= label->width());
        QVERIFY(label->font().pointSizeF() >= 6.0);
        const int middle = qRound((expected.top + 195 / 2.0) / 15.0);
        QVERIFY(qAbs(label->geometry().center().y() - middle) <= 1);
    }

    // One size for every label; with a mail server of its own the sender's
    // captions name no notification service.
    QSet<qreal> sizes;
    for (QLabel *l : dialog->findChildren<QLabel *>())
        sizes.insert(l->font().pointSizeF());
    QCOMPARE(sizes.size(), 1);
    // True when a label with exactly this text exists and its text fits its width.
    const auto shown = [dialog](const QString &text) {
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->text() == text)
                return l->fontMetrics().horizontalAdvance(text) <= l->width();
        }
        return false;
    };
    QVERIFY(shown(QStringLiteral("Als Absender zu verwendende Centermail-Adresse")));
    // A mail server of its own switches the sender's captions to their short forms.
    dialog->smtpTB->setText(QStringLiteral("smtps://mail.example.org"));
    QVERIFY(shown(QStringLiteral("Absender-Adresse")));
    QVERIFY(shown(QStringLiteral("Passwort")));
    QVERIFY(!shown(QStringLiteral("Als Absender zu verwendende Centermail-Adresse")));
    QVERIFY(shown(QStringLiteral("Sie kennen Centermail noch nicht?")));
    // Cancel drops the edit, as closing does.
    dialog->show();
    // Cancel clears the server box, and the long caption returns.
    dialog->CancelButton->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->smtpTB->text(), QString());
    QVERIFY(shown(QStringLiteral("Als Absender zu verwendende Centermail-Adresse")));

    // Every opening starts in the first box, after OK and after closing.
    dialog->show();
    // The focus starts in the sender box at every opening, whichever box had it before.
    QCOMPARE(dialog->focusWidget(), dialog->inviteTB[0]);
    dialog->inviteTB[2]->setFocus();
    dialog->OKButton->click();
    dialog->show();
    QCOMPARE(dialog->focusWidget(), dialog->inviteTB[0]);
    dialog->messageTB->setFocus();
    dialog->close();
    dialog->show();
    QCOMPARE(dialog->focusWidget(), dialog->inviteTB[0]);
    dialog->close();
}

// refusal is the exact text of the box; empty means the data is confirmed and stored. Without a
// server the sender is not checked and the recipients may be empty. With one, the sender must be
// an address and at least one recipient is needed.
void TestMain::inviteDialogChecks_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("refusal"); // empty: confirmed and stored

    // The quotes around a value in these texts are U+201E and U+201C.
    const QString notAddress = QStringLiteral(
        " ist keine gültige Adresse. Bitte geben Sie vollständige Adressen wie name@example.org "
        "an, mehrere durch Leerzeichen getrennt.");
    const QString badServer =
        QStringLiteral(" ist ungültig. Bitte geben Sie ihn als smtps://Servername oder "
                       "smtp://Servername:Port an, z. B. smtps://mail.example.org oder "
                       "smtp://mail.example.org:587.");
    QTest::newRow("service: sender unchecked, recipients empty") << "Centermail-Name"
                                                                 << ""
                                                                 << ""
                                                                 << "";
    QTest::newRow("service: two recipients") << ""
                                             << " a@example.org  b@example.org "
                                             << ""
                                             << "";
    QTest::newRow("recipient without @")
        << ""
        << "a@example.org example.org"
        << ""
        << "Der Email-Empfänger \u201Eexample.org\u201C" + notAddress;
    QTest::newRow("server: all addresses") << " ich@example.org "
                                           << "a@example.org"
                                           << " smtp://mail.example.org:587 "
                                           << "";
    QTest::newRow("server: sender no address")
        << "Centermail-Name"
        << "a@example.org"
        << "smtps://mail.example.org"
        << "Die Absender-Adresse \u201ECentermail-Name\u201C ist keine gültige Email-Adresse. "
           "Mit einem Postausgangsserver ist sie Absender und Anmeldename zugleich.";
    QTest::newRow("server: no recipient") << "ich@example.org"
                                          << " "
                                          << "smtps://mail.example.org"
                                          << "Bitte geben Sie mindestens einen Email-Empfänger an.";
    QTest::newRow("server without scheme")
        << "ich@example.org"
        << "a@example.org"
        << "mail.example.org"
        << "Der Postausgangsserver \u201Email.example.org\u201C" + badServer;
    QTest::newRow("server with user")
        << "ich@example.org"
        << "a@example.org"
        << "smtp://ich@mail.example.org"
        << "Der Postausgangsserver \u201Esmtp://ich@mail.example.org\u201C" + badServer;
    QTest::newRow("server with path")
        << "ich@example.org"
        << "a@example.org"
        << "smtps://mail.example.org/x"
        << "Der Postausgangsserver \u201Esmtps://mail.example.org/x\u201C" + badServer;
}

// OK keeps only addresses that can go into a mail's commands and headers:
// a refusal says why, leaves the dialog open and stores nothing.
void TestMain::inviteDialogChecks()
{
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(QString, server);
    QFETCH(QString, refusal);
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    dialog->show();
    dialog->inviteTB[0]->setText(sender);
    dialog->inviteTB[2]->setText(recipients);
    dialog->smtpTB->setText(server);
    // Queued in every row: a refusal uses it, while a confirmation leaves it queued.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    dialog->OKButton->click();

    // Read before the branch; it stays empty after a refusal.
    const QString stored = ScrambleText(GetAppSetting(QStringLiteral("InviteSmtp"), QString()), 0);
    if (!refusal.isEmpty()) {
        QCOMPARE(MessageBox::LastText(), refusal);
        QVERIFY(dialog->isVisible());
        QVERIFY(GetAppSetting(QStringLiteral("InviteData"), QString()).isEmpty());
        QVERIFY(GetAppSetting(QStringLiteral("InviteSmtp"), QString()).isEmpty());
        // Closing after a refusal drops the edits, so the window's copy is still empty.
        dialog->close(); // the edits go
        QCOMPARE(m_window->InviteText(InviteField::MailServer), QString());
        return;
    }
    // The answer is still queued, so no box was shown.
    QCOMPARE(MessageBox::PendingAnswers(), 1); // nothing asked
    QVERIFY(!dialog->isVisible());
    // Both values are stored trimmed.
    QCOMPARE(stored, server.trimmed());
    QCOMPARE(ScrambleText(GetAppSetting(QStringLiteral("InviteData"), QString()), 0)
                 .split(QLatin1Char('\t'))
                 .value(2),
             recipients.trimmed());
    // A second window reads the stored server back.
    Main second;
    second.Form_Load(QString());
    QCOMPARE(second.InviteText(InviteField::MailServer), server.trimmed());
}

namespace {

// An empty server URL selects the provider's default URL.
DnsName MakeDnsName(const QString &provider, const QString &hostname, const QString &user,
                    const QString &secret, const QUrl &server = {})
{
    DnsName name;
    name.provider = provider;
    name.hostname = hostname;
    name.user = user;
    name.secret = secret;
    name.baseUrl = server.isEmpty() ? DnsDefaultBaseUrl(provider) : server;
    return name;
}

// Only the name list is set, so only that list is written.
bool StoreDnsNames(const QList<DnsName> &names)
{
    StoredSettings s;
    s.dnsNames = names;
    return SaveDnsNames(s);
}

// Gives "(none)" when the file cannot be opened, so a comparison before and after still holds when
// no file exists at all.
QByteArray SettingsFileBytes()
{
    QFile file(AppSettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Fills the form as a user does.
void FillDnsForm(DnsNameForm *form, const QString &provider, const QString &hostname,
                 const QString &user, const QString &secret, const QString &server = {})
{
    // Providers are found by their key in the box's item data.
    form->ProviderBox->setCurrentIndex(form->ProviderBox->findData(provider));
    for (const auto &[box, text] :
         {std::pair{form->HostBox, hostname}, std::pair{form->UserBox, user},
          std::pair{form->SecretBox, secret}, std::pair{form->ServerBox, server}}) {
        // Cleared and typed key by key, so the form's edit reactions run.
        box->clear();
        QTest::keyClicks(box, text);
    }
}

// Texts of the list row's columns: provider, name, records, last result. It is empty when the row
// does not exist.
QStringList ListRow(const DnsNamesDialog *dialog, int row)
{
    QStringList texts;
    const QTreeWidgetItem *item = dialog->NameList->topLevelItem(row);
    for (int column = 0; item && column < item->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

} // namespace

// nullptr when the button did not show the dialog, so the caller's QVERIFY fails there.
DnsNamesDialog *TestMain::OpenDnsDialog()
{
    m_window->DnsNamesBtn->click();
    DnsNamesDialog *dialog = m_window->DnsDialog();
    return dialog->isVisible() ? dialog : nullptr;
}

// Worked rows: zero names read "keine", one reads "1 Name", three read "3 Namen".
void TestMain::dnsRowCount_data()
{
    QTest::addColumn<int>("names");
    QTest::addColumn<QString>("summary");
    QTest::newRow("none") << 0 << "keine";
    QTest::newRow("one") << 1 << "1 Name";
    QTest::newRow("three") << 3 << "3 Namen";
}

// The row beside "Einladungen per Email" counts the stored names.
void TestMain::dnsRowCount()
{
    // The names are stored before Form_Load, which reads them.
    QFETCH(int, names);
    QFETCH(QString, summary);
    QList<DnsName> list;
    for (int i = 0; i < names; ++i)
        list << MakeDnsName("noip", QStringLiteral("n%1.ddns.net").arg(i), "u", "p");
    QVERIFY(StoreDnsNames(list));
    m_window->Form_Load(QString());
    QCOMPARE(m_window->DnsNamesSummary->text(), summary);
    QCOMPARE(m_window->DnsNames().size(), names);
    // The button is enabled in every row, with no names too.
    QVERIFY(m_window->DnsNamesBtn->isEnabled());
}

// A name added in the dialog is stored with OK, its secret never in the
// clear, and is what the publisher reads from then on; an edit keeps the
// secret it does not touch.
void TestMain::dnsDialogAddsAndEdits()
{
    // Adds a name in the form, confirms the dialog, then edits the name's records and keeps its
    // secret.
    m_window->Form_Load(QString());
    DnsNamesDialog *dialog = OpenDnsDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->NameList->topLevelItemCount(), 0);
    // "Testen" is off while the list is empty.
    QVERIFY(!dialog->TestButton->isEnabled());

    dialog->AddButton->click();
    QVERIFY(dialog->Form());
    // The name is stored as typed, with blanks, capitals and a final dot; the row shows it
    // trimmed, in lower case and without the dot.
    FillDnsForm(dialog->Form(), "dedyn", " Heim.Dedyn.IO. ", "heim.dedyn.io", "geheim-42");
    dialog->Form()->OKButton->click();
    // The form closes after OK through the event loop, hence waiting.
    QTRY_VERIFY(!dialog->Form());
    // A new name gets the A record and no result yet.
    QCOMPARE(ListRow(dialog, 0), (QStringList{"deSEC (dedyn.io)", "heim.dedyn.io", "A",
                                              QStringLiteral("noch keines")}));
    // Nothing is stored before OK.
    QVERIFY(m_window->DnsNames().isEmpty());
    QVERIFY(!SettingsFileBytes().contains("DnsName_"));
    dialog->OKButton->click();
    QVERIFY(!dialog->isVisible());

    QCOMPARE(m_window->DnsNamesSummary->text(), QStringLiteral("1 Name"));
    QCOMPARE(m_window->DnsNames().size(), 1);
    // The window's copy holds the secret in the clear, which the file must not.
    QCOMPARE(m_window->DnsNames()[0].secret, QStringLiteral("geheim-42"));
    const QByteArray file = SettingsFileBytes();
    // The file's entry is keyed by the name and starts with the provider, the records and the
    // user.
    QVERIFY2(file.contains("DnsName_heim.dedyn.io=\"provider=dedyn;records=a;user=heim.dedyn.io"),
             file.constData());
    QVERIFY(!file.contains("geheim-42"));
    StoredSettings loaded = LoadSettings();
    // Loading the file gives back the same names the window holds.
    QCOMPARE(loaded.dnsNames, m_window->DnsNames());

    // Edited: both records, the secret as it was.
    dialog = OpenDnsDialog();
    QVERIFY(dialog);
    dialog->EditButton->click();
    QVERIFY(dialog->Form());
    QCOMPARE(dialog->Form()->HostBox->text(), QStringLiteral("heim.dedyn.io"));
    // Index 2 of the records box is "A und AAAA", as the row shows below.
    dialog->Form()->RecordsBox->setCurrentIndex(2);
    dialog->Form()->OKButton->click();
    QTRY_VERIFY(!dialog->Form());
    QCOMPARE(ListRow(dialog, 0).value(2), QStringLiteral("A und AAAA"));
    dialog->OKButton->click();
    loaded = LoadSettings();
    QCOMPARE(loaded.dnsNames.size(), 1);
    QVERIFY(loaded.dnsNames[0].keepA && loaded.dnsNames[0].keepAAAA);
    // The secret that was left untouched comes through the edit unchanged.
    QCOMPARE(loaded.dnsNames[0].secret, QStringLiteral("geheim-42"));
    QCOMPARE(loaded.dnsNames, m_window->DnsNames());
    QVERIFY(!SettingsFileBytes().contains("geheim-42"));
}

// told is a piece of the refusal's text. records is 0 for A and 1 for AAAA.
void TestMain::dnsFormChecks_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("hostname");
    QTest::addColumn<int>("records"); // 0 A, 1 AAAA
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("told"); // a part of the reason
    const auto row = [](const char *tag, const char *provider, const char *hostname,
                        const char *user, const char *secret, const char *server, const char *told,
                        int records = 0) {
        QTest::newRow(tag) << QString::fromUtf8(provider) << QString::fromUtf8(hostname) << records
                           << QString::fromUtf8(user) << QString::fromUtf8(secret)
                           << QString::fromUtf8(server) << QString::fromUtf8(told);
    };
    row("no DNS name", "duckdns", "heim_1.duckdns.org", "", "t", "", "ist kein DNS-Name");
    row("own server without its address", "dyndns2", "h.example.org", "u", "p", "",
        "braucht seine Adresse, etwa");
    row("own server over http", "dyndns2", "h.example.org", "u", "p",
        "http://dyn.example.org/nic/update", "Die Server-Adresse ist eine https-Adresse");
    row("preset without user", "noip", "h.ddns.net", "", "p", "",
        "No-IP braucht den Benutzernamen.");
    row("IPv6 where the service takes none", "dynv6", "h.dynv6.net", "u", "p", "", "AAAA", 1);
    row("no secret", "duckdns", "h.duckdns.org", "", "", "", "Passwort oder den Token");
    // A name listed as "da.duckdns.org" is found again in other letter case.
    row("name already listed", "duckdns", "DA.duckdns.org", "", "t", "",
        "steht schon in der Liste");
}

// The form checks as "dns add" does, in the window's words, and stays open
// with what was typed; the rows follow the provider.
void TestMain::dnsFormChecks()
{
    QFETCH(QString, provider);
    QFETCH(QString, hostname);
    QFETCH(int, records);
    QFETCH(QString, user);
    QFETCH(QString, secret);
    QFETCH(QString, server);
    QFETCH(QString, told);
    // One name is stored first, so the list has a row and the duplicate check has something to
    // find.
    QVERIFY(StoreDnsNames({MakeDnsName("duckdns", "da.duckdns.org", "", "t")}));
    m_window->Form_Load(QString());
    DnsNamesDialog *dialog = OpenDnsDialog();
    QVERIFY(dialog);
    dialog->AddButton->click();
    DnsNameForm *form = dialog->Form();
    QVERIFY(form);
    FillDnsForm(form, provider, hostname, user, secret, server);
    form->RecordsBox->setCurrentIndex(records);
    // The server box and its check box are shown only for dyndns2. The user box is hidden for
    // duckdns. AllowCreateChk is hidden for every provider in these rows.
    QCOMPARE(form->ServerBox->isVisibleTo(form), provider == "dyndns2");
    QCOMPARE(form->BothInMyipChk->isVisibleTo(form), provider == "dyndns2");
    QCOMPARE(form->UserBox->isVisibleTo(form), provider != "duckdns");
    QVERIFY(!form->AllowCreateChk->isVisibleTo(form));

    // Each refusal shows one box, which takes this Ok.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    form->OKButton->click();
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY2(MessageBox::LastText().contains(told), qPrintable(MessageBox::LastText()));
    // The same form stays open with its typed values, and no row is added.
    QCOMPARE(dialog->Form(), form);
    QVERIFY(form->isVisible());
    QCOMPARE(dialog->NameList->topLevelItemCount(), 1);
}

// The stub accepts only its own password; the name always sends "geheim-1".
void TestMain::dnsDialogTest_data()
{
    QTest::addColumn<QString>("password"); // the stub's; the name's is "geheim-1"
    QTest::addColumn<QString>("reply");
    QTest::newRow("taken") << "geheim-1"
                           << "heim.example.org: aktualisiert";
    QTest::newRow("refused") << "anders"
                             << "heim.example.org: Anmeldung abgelehnt (badauth)";
}

// "Testen" sends one update for the chosen name with the address a
// publication would learn, shows the provider's reply without the secret,
// and the list shows it as the last result.
void TestMain::dnsDialogTest()
{
    QFETCH(QString, password);
    QFETCH(QString, reply);
    // The stub serves https with a certificate signed by the test's own authority, which
    // `authority` makes known for the rest of the test.
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment authority(certs);
    DnsStub stub(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    // For dyndns2 the stub accepts this user and password and answers "good".
    QVERIFY(stub.setScript(
        {{"dyndns2",
          QJsonObject{{"user", "heim@example.org"}, {"password", password}, {"reply", "good"}}}}));
    QCOMPARE(stub.start(), QString());
    // Answers the address request, so the test update sends 84.1.2.3.
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    QVERIFY(SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString()));
    QVERIFY(StoreDnsNames({MakeDnsName("dyndns2", "heim.example.org", "heim@example.org",
                                       "geheim-1", stub.url("/nic/update"))}));
    m_window->Form_Load(QString());
    // LAN, so the address comes from the report service.
    m_window->AccessTypOpt[1]->click();

    DnsNamesDialog *dialog = OpenDnsDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->TestButton->isEnabled());
    dialog->TestButton->click();
    // The result is waited for up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->TestResult->text().contains(reply), 30000);
    const QString shown = dialog->TestResult->text();
    QVERIFY2(shown.contains(QStringLiteral("heim.example.org: sende A 84.1.2.3 an eigener "
                                           "DynDNS2-Server")),
             qPrintable(shown));
    // The secret never shows in the dialog's result text.
    QVERIFY(!shown.contains(QStringLiteral("geheim-1")));
    QTRY_VERIFY(dialog->TestButton->isEnabled());
    // The row's last result begins with the reply's text after "heim.example.org: ", such as
    // "aktualisiert".
    QVERIFY2(ListRow(dialog, 0).value(3).startsWith(reply.section(QStringLiteral(": "), 1)),
             qPrintable(ListRow(dialog, 0).join('|')));
    const QList<DnsStub::Request> requests = stub.requests();
    QCOMPARE(requests.size(), 1);
    // Exactly one request, with the name and the address as query values.
    QCOMPARE(requests[0].target, "/nic/update?hostname=heim.example.org&myip=84.1.2.3");
    dialog->CancelButton->click();
}

// A name stopped after a refusal stays stopped for the publisher until its
// settings change; corrected in the dialog, the next publication sends it
// with the new password.
void TestMain::dnsDialogChangeReachesPublisher()
{
    // The name starts stopped in the state file, so no request goes out until its settings change.
    TestCertificates certs;
    QCOMPARE(certs.create(), QString());
    const AuthorityInEnvironment authority(certs);
    DnsStub stub(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    QVERIFY(stub.setScript(
        {{"dyndns2",
          QJsonObject{{"user", "heim@example.org"}, {"password", "richtig"}, {"reply", "good"}}}}));
    QCOMPARE(stub.start(), QString());
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    QVERIFY(SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString()));
    const DnsName stopped = MakeDnsName("dyndns2", "heim.example.org", "heim@example.org", "falsch",
                                        stub.url("/nic/update"));
    QVERIFY(StoreDnsNames({stopped}));
    DnsNameState state;
    // The state's fingerprint matches the stored settings, so the stop holds for them.
    state.fingerprint = DnsSettingsFingerprint(stopped);
    state.stopped = true;
    // The last request was an hour ago.
    state.lastRequest = QDateTime::currentDateTimeUtc().addSecs(-3600);
    state.result = QStringLiteral("Anmeldung abgelehnt (badauth): Benutzer und Passwort prüfen");
    // The state file's folder is created first under the test's state folder.
    QVERIFY(QDir().mkpath(QFileInfo(DnsStateFilePath()).path()));
    QVERIFY(WriteDnsState(DnsStateFilePath(), {{DnsStateKey(stopped), state}}));
    m_window->Form_Load(QString());
    m_window->AccessTypOpt[1]->click();

    // Counts the ends of publications, so the test knows when each has finished.
    QSignalSpy ended(&m_window->Engine(), &Publisher::PublicationEnded);
    m_window->Command1[Main::ManualUpdate]->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
    // The stopped name is reported by its last result, and no request reaches the stub.
    QVERIFY2(m_window->StatusText().contains(QStringLiteral("badauth")),
             qPrintable(m_window->StatusText()));
    QCOMPARE(stub.requests().size(), 0);

    DnsNamesDialog *dialog = OpenDnsDialog();
    QVERIFY(dialog);
    dialog->EditButton->click();
    QVERIFY(dialog->Form());
    // Only the secret is changed, which changes the settings and so ends the stop.
    dialog->Form()->SecretBox->clear();
    QTest::keyClicks(dialog->Form()->SecretBox, QStringLiteral("richtig"));
    dialog->Form()->OKButton->click();
    QTRY_VERIFY(!dialog->Form());
    dialog->OKButton->click();

    m_window->Command1[Main::ManualUpdate]->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 30000);
    // The next publication updates the name.
    QVERIFY2(m_window->StatusText().contains(QStringLiteral("DNS: heim.example.org aktualisiert")),
             qPrintable(m_window->StatusText()));
    const QList<DnsStub::Request> requests = stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].authorization,
             "Basic " + QString::fromLatin1(QByteArray("heim@example.org:richtig").toBase64()));
}

// Every row either ends where it began or is not confirmed with OK.
void TestMain::dnsDialogLeavesSettings_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("none, OK") << 0 << false << false << true;
    QTest::newRow("none, OK after adding and removing") << 0 << true << true << true;
    QTest::newRow("none, Abbrechen after adding") << 0 << true << false << false;
    QTest::newRow("one, Abbrechen after removing") << 1 << false << true << false;
    QTest::newRow("one, Abbrechen after adding") << 1 << true << false << false;
}

// What ends as it began, or without OK, leaves the names and the settings
// file as they were, byte for byte.
void TestMain::dnsDialogLeavesSettings()
{
    // Records the file's bytes, the names and the summary before the dialog is opened.
    QFETCH(int, stored);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, confirm);
    if (stored > 0)
        QVERIFY(StoreDnsNames({MakeDnsName("duckdns", "da.duckdns.org", "", "t")}));
    m_window->Form_Load(QString());
    const QByteArray before = SettingsFileBytes();
    const QList<DnsName> names = m_window->DnsNames();
    const QString summary = m_window->DnsNamesSummary->text();

    DnsNamesDialog *dialog = OpenDnsDialog();
    QVERIFY(dialog);
    if (add) {
        dialog->AddButton->click();
        QVERIFY(dialog->Form());
        FillDnsForm(dialog->Form(), "duckdns", "neu.duckdns.org", "", "token-9");
        dialog->Form()->OKButton->click();
        QTRY_VERIFY(!dialog->Form());
    }
    if (remove) {
        dialog->NameList->setCurrentItem(dialog->NameList->topLevelItem(0));
        // Removing asks first; Yes takes the row out of the list.
        MessageBox::SetNextAnswer(MsgAnswer::Yes);
        dialog->RemoveButton->click();
        QCOMPARE(MessageBox::PendingAnswers(), 0);
        QVERIFY(MessageBox::LastText().contains(QStringLiteral("aus der Liste nehmen")));
    }
    // Worked: one stored name plus one added gives two rows; none stored, one added and removed
    // gives zero.
    QCOMPARE(dialog->NameList->topLevelItemCount(), stored + (add ? 1 : 0) - (remove ? 1 : 0));
    (confirm ? dialog->OKButton : dialog->CancelButton)->click();
    QVERIFY(!dialog->isVisible());

    QCOMPARE(m_window->DnsNames(), names);
    QCOMPARE(m_window->DnsNamesSummary->text(), summary);
    // Byte for byte: an OK on an unchanged list writes nothing either.
    QCOMPARE(SettingsFileBytes(), before);
    // Opened again, it shows the list as it is.
    dialog = OpenDnsDialog();
    QVERIFY(dialog);
    // Reopened, the dialog shows the stored names, not the edits of before.
    QCOMPARE(dialog->NameList->topLevelItemCount(), stored);
    dialog->CancelButton->click();
}

// Every frame holds its controls inside its border, clear of its caption;
// the frames and the status bar do not overlap. The control frame keeps its
// drawn columns.
void TestMain::framesHoldTheirControls()
{
    // Checks every frame's controls, the frames' places and the control frame's columns.
    m_window->show();
    const auto holds = [](QGroupBox *frame) {
        // Only the frame's direct, non-hidden children are checked.
        for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden() && !frame->contentsRect().contains(child->geometry()))
                return frame->title() + QStringLiteral(" does not hold ") +
                       child->metaObject()->className();
        }
        return QString();
    };
    const QList<QGroupBox *> frames = m_window->findChildren<QGroupBox *>();
    // The window has exactly two frames.
    QCOMPARE(frames.size(), 2);
    for (QGroupBox *frame : frames) {
        QCOMPARE(holds(frame), QString());
        QVERIFY(m_window->rect().contains(frame->geometry()));
        QVERIFY(!frame->geometry().intersects(m_window->SBar->geometry()));
    }
    QVERIFY(!frames[0]->geometry().intersects(frames[1]->geometry()));
    // The status bar lies along the window's bottom edge, across its full width.
    QCOMPARE(m_window->SBar->geometry().bottom(), m_window->height() - 1);
    QCOMPARE(m_window->SBar->width(), m_window->width());

    auto *control = qobject_cast<QGroupBox *>(m_window->Command1[Main::Hide]->parentWidget());
    QCOMPARE(control->title(), QStringLiteral("Steuerung"));
    QCOMPARE(control->geometry().topLeft(), QPoint(4, 412));
    QCOMPARE(control->width(), 535);
    // Columns in twips, 15 per pixel. Worked: Hide's 6480 and 1455 twips give x 432 and width 97;
    // Quit's 5520 and 660 give 368 and 44.
    const struct
    {
        Main::Command1Button button;
        int left, width;
    } columns[] = {{Main::Hide, 6480, 1455},
                   {Main::Quit, 5520, 660},
                   {Main::Info, 4860, 600},
                   {Main::Help, 4200, 600},
                   {Main::ManualUpdate, 2100, 1725}};
    for (const auto &column : columns) {
        QCOMPARE(m_window->Command1[column.button]->x(), qRound(column.left / 15.0));
        QCOMPARE(m_window->Command1[column.button]->width(), qRound(column.width / 15.0));
        // Every button in the frame is 29 pixels high.
        QCOMPARE(m_window->Command1[column.button]->height(), 29);
    }

    MailInviteDlg *dialog = m_window->InviteDialog();
    // The invitation dialog's frames hold their controls too.
    for (QGroupBox *frame : dialog->findChildren<QGroupBox *>())
        QCOMPARE(holds(frame), QString());
}

// The row picks the window: 0 the main window, 1 the invitation settings, 2 the About dialog.
void TestMain::tabOrderFollowsReading_data()
{
    QTest::addColumn<int>("window");
    QTest::newRow("main window") << 0;
    QTest::newRow("invitation settings") << 1;
    QTest::newRow("about") << 2;
}

// The Tab key goes through each window as it is read: left to right, then
// the next line down, every control that takes the focus once.
void TestMain::tabOrderFollowsReading()
{
    QFETCH(int, window);
    m_window->Form_Load(QString());
    // Checked so that the invitation button is enabled and joins the chain.
    m_window->InviteViaEmailChk->setChecked(true);
    QWidget *top = m_window.get();
    if (window == 1)
        top = m_window->InviteDialog();
    if (window == 2) {
        m_window->Command1[Main::Info]->click();
        top = m_window->About();
    }
    QVERIFY(top);
    QList<QWidget *> chain;
    // Walks the focus chain once round, keeping only widgets of this window that take Tab focus
    // and are visible in it.
    for (QWidget *w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) && w->window() == top)
            chain << w;
    }
    // At least three widgets, so the order is really tested.
    QVERIFY(chain.size() >= 3);
    const auto place = [top](QWidget *w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); };
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect before = place(chain[i - 1]);
        const QRect after = place(chain[i]);
        // Two widgets are on one line when their vertical ranges overlap. The next widget must
        // neither lie higher nor, on the same line, further left.
        const bool sameLine = after.top() <= before.bottom() && before.top() <= after.bottom();
        const bool higher = after.bottom() < before.top();
        QVERIFY2(!higher && !(sameLine && after.left() < before.left()),
                 qPrintable(QStringLiteral("%1 before %2")
                                .arg(chain[i - 1]->metaObject()->className(),
                                     chain[i]->metaObject()->className())));
    }
    if (window == 2)
        m_window->About()->close();
}

// The check box writes and removes a desktop entry under the test's config folder.
void TestMain::autostartCheckBox()
{
    const QString entry = m_home->filePath("config/autostart/Homeflag.desktop");
    m_window->Form_Load(QString());
    QVERIFY(!m_window->AutoStartChk->isChecked());
    QVERIFY(!QFile::exists(entry)); // the first start writes nothing

    m_window->AutoStartChk->click();
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The entry starts the program by its quoted path with /AUTOSTART.
    QVERIFY(
        file.readAll().contains("\nExec=\"" + QFile::encodeName(AppExePath()) + "\" /AUTOSTART\n"));
    file.close();
    m_window->AutoStartChk->click();
    QVERIFY(!QFile::exists(entry));

    // An entry of an older installation checks the box and stays as it is.
    QVERIFY(SetAutostartEntry(QStringLiteral("Homeflag"), QStringLiteral("/alt/homeflag"),
                              QStringLiteral("/AUTOSTART")));
    QFile old(entry);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    Main second;
    second.Form_Load(QString());
    QVERIFY(second.AutoStartChk->isChecked());
    old.seek(0);
    // The size is compared first, then the bytes read again from the start.
    QCOMPARE(QFile(entry).size(), before.size());
    QVERIFY(old.readAll() == before);
}

// Worked rows with 7-pixel characters: a 520-wide hint grows to 770, a 900 × 600 hint is kept, a
// 640-wide screen limits the width to 640, and a 200-high hint grows to 280.
void TestMain::fileDialogSize_data()
{
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    // A font of 7 pixels to the average character.
    QTest::newRow("Qt's own hint: too narrow for the columns")
        << QSize(520, 300) << QSize(1280, 776) << QSize(770, 300);
    QTest::newRow("a larger hint is kept")
        << QSize(900, 600) << QSize(1280, 776) << QSize(900, 600);
    QTest::newRow("small screen: within it")
        << QSize(520, 300) << QSize(640, 388) << QSize(640, 300);
    QTest::newRow("low hint: tall enough for a list")
        << QSize(520, 200) << QSize(1280, 776) << QSize(770, 280);
}

void TestMain::fileDialogSize()
{
    QFETCH(QSize, hint);
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QCOMPARE(FileDialogSize(hint, 7, available), size);
}

// The file dialog's request, what cancel leaves, and what a choice fills in.
void TestMain::wrapperFileChoice()
{
    m_window->Form_Load(QString());
    m_window->AppActiveChk->setCheckState(Qt::Checked);

    // An empty result means the dialog was cancelled.
    FileDialog::SetNextResult(QString()); // cancelled
    m_window->Command1[Main::ChooseWrapper]->click();
    const FileDialog::Request request = FileDialog::LastRequest();
    QCOMPARE(request.title, QStringLiteral("IP-Wrapper-Datei auswählen"));
    QCOMPARE(request.filters.size(), 5);
    QCOMPARE(request.filters[0], (QPair<QString, QString>{"Alle (*.*)", "*.*"}));
    QCOMPARE(request.filters[3], (QPair<QString, QString>{"PHP (.php, .php3, .php4)", "*.php*"}));
    // The second filter is preselected; the first is "Alle (*.*)".
    QCOMPARE(request.selectedFilter, 1);
    QCOMPARE(request.initialFolder, AppFolder() + QStringLiteral("Musterdateien"));
    QVERIFY(request.presetFile.isEmpty());
    // Cancelling leaves the publisher on and the box empty.
    QVERIFY(m_window->AppActiveChk->isChecked()); // nothing changed
    QVERIFY(m_window->FtpTB[4]->text().isEmpty());

    FileDialog::SetNextResult(QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
    // Yes takes the offered remote name.
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::ChooseWrapper]->click();
    QCOMPARE(m_window->FtpTB[4]->text(), QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
    // Offered as "seite.html" for "seite(beispiel).html": the part in brackets is left out.
    QCOMPARE(m_window->FtpTB[5]->text(), QStringLiteral("seite.html"));
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Soll der Name der lokalen Wrapper-Datei (seite.html)\rfür die "
                            "hochzuladende Datei übernommen werden?\r\r(Achten Sie bitte auf "
                            "Gross-/Kleinschreibung)"));

    FileDialog::SetNextResult(QString());
    m_window->Command1[Main::ChooseWrapper]->click();
    // The next opening presets the file chosen before.
    QCOMPARE(FileDialog::LastRequest().presetFile,
             QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
}

// Worked rows: a different name is asked about. The same name is not, while the same name in other
// letter case is. No question is asked before start-up is complete.
void TestMain::offerOnLeaving_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<bool>("asked");
    QTest::newRow("different name") << true << "alt.html" << true;
    QTest::newRow("same name") << true << "seite .htm" << false;
    QTest::newRow("other letter case") << true << "Seite .htm" << true;
    QTest::newRow("start-up not complete") << false << "alt.html" << false;
}

void TestMain::offerOnLeaving()
{
    QFETCH(bool, started);
    QFETCH(QString, remoteName);
    QFETCH(bool, asked);
    // show() without Form_Load leaves start-up incomplete.
    if (started)
        m_window->Form_Load(QString());
    else
        m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->FtpTB[5]->setText(remoteName);
    m_window->FtpTB[4]->setFocus();
    // Typed as a user types, so leaving the box offers "seite .htm", the name without its
    // bracketed part and what follows it.
    QTest::keyClicks(m_window->FtpTB[4], QStringLiteral("/d/seite (kopie)x.htm"));
    // Asking uses the No, and no question leaves it queued.
    MessageBox::SetNextAnswer(MsgAnswer::No);
    Leave(m_window->FtpTB[4]);
    QCOMPARE(MessageBox::PendingAnswers(), asked ? 0 : 1);
    if (asked)
        QVERIFY(MessageBox::LastText().startsWith(
            QStringLiteral("Soll der Name der lokalen Wrapper-Datei (seite .htm)\r")));
    // Whether asked or not, the remote name stays as it was.
    QCOMPARE(m_window->FtpTB[5]->text(), remoteName); // No changes nothing
}

// A program file 61 days old shows Image1, the maker's banner; one of 60 days shows Image2.
void TestMain::bannerChoice_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("maker");
    QTest::newRow("60 days") << 60 << false;
    QTest::newRow("61 days") << 61 << true;
}

void TestMain::bannerChoice()
{
    QFETCH(int, age);
    QFETCH(bool, maker);
    const QString program = ProgramFileOfAge(age);
    QVERIFY(!program.isEmpty());
    // Image1's place before the choice; Image2 must lie inside it, centred within one pixel.
    const QRect bannerPlace = m_window->Image1->geometry();
    m_window->ChooseBanner(program);
    QCOMPARE(m_window->Image1->isVisibleTo(m_window.get()), maker);
    QCOMPARE(m_window->Image2->isVisibleTo(m_window.get()), !maker);
    if (!maker) {
        QVERIFY(bannerPlace.contains(m_window->Image2->geometry()));
        QVERIFY((m_window->Image2->geometry().center() - bannerPlace.center()).manhattanLength() <=
                1);
    }
}

// The first place is centred. The place is stored in twips at "Ende" and restored; (0, 0) is
// honoured, while a place off the screen is centred again.
void TestMain::windowPlacement()
{
    m_window->Form_Load(QString());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred before it is shown, when only its inner size is known.
    QCOMPARE(m_window->pos(), QPoint((screen.width() - m_window->width()) / 2,
                                     (screen.height() - m_window->height()) / 2));
    m_window->move(30, 45);
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[Main::Quit]->click();
    // The place is stored in twips: 45 pixels down are 675, 30 across are 450.
    QCOMPARE(GetAppSetting(QStringLiteral("_Top"), -1), QStringLiteral("675"));
    QCOMPARE(GetAppSetting(QStringLiteral("_Left"), -1), QStringLiteral("450"));
    {
        // The window's frame adds no drift when the stored place is restored.
        Main again; // the offscreen platform draws a frame too: no drift by it
        again.Form_Load(QString());
        QCOMPARE(again.pos(), QPoint(30, 45));
        QVERIFY(again.frameGeometry() != again.geometry());
    }

    SaveAppSetting(QStringLiteral("_Top"), 0);
    SaveAppSetting(QStringLiteral("_Left"), 0);
    Main second;
    second.Form_Load(QString());
    QCOMPARE(second.pos(), QPoint(0, 0));

    // The screen's width in twips is the right edge, so the window would be off the screen.
    SaveAppSetting(QStringLiteral("_Left"), screen.width() * 15); // off the screen: centred
    Main third;
    third.Form_Load(QString());
    QCOMPARE(third.pos().x(), (screen.width() - third.width()) / 2);
}

// mode is how the run ends, and box says whether a failed save is told in a box or on standard
// error.
void TestMain::settingsUnreadable_data()
{
    QTest::addColumn<int>("mode"); // how the run ends
    QTest::addColumn<bool>("box");
    QTest::newRow("Ende") << int(Main::FormCode) << true;
    QTest::newRow("termination signal: nobody to answer") << int(Main::AppTaskManager) << false;
    QTest::newRow("end of the session: nobody to answer") << int(Main::AppWindows) << false;
}

// A settings file that cannot be read is reported, never replaced, and every
// save that fails says so: in a box, or on standard error where nobody would
// answer one.
void TestMain::settingsUnreadable()
{
    QFETCH(int, mode);
    QFETCH(bool, box);
    const QString path = m_home->filePath("config/Quillsoft Software/Homeflag.conf");
    // A folder where the file belongs, so the file can be neither read nor written.
    QVERIFY(QDir().mkpath(path)); // a folder where the file belongs

    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Form_Load(QString());
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY2(MessageBox::LastText().startsWith(QStringLiteral("Die Einstellungsdatei\r") + path +
                                               QStringLiteral("\rkann nicht gelesen werden (")),
             qPrintable(MessageBox::LastText()));
    // The program runs on despite the unreadable file.
    QVERIFY(m_window->Tick.isActive()); // the program runs on with empty fields

    const QString failed =
        QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\r") + path + '\r';
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    // Confirming the invitation saves the settings; the save fails, and a box says so.
    m_window->InviteDialog()->OKButton->click();
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY2(MessageBox::LastText().startsWith(failed), qPrintable(MessageBox::LastText()));

    // One answer more than the end may take: the window's place fails for
    // the same reason and must not bring a second box.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    if (!box)
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Homeflag: Die Einstellungen "
                                                            "konnten nicht gespeichert werden: ") +
                                             QRegularExpression::escape(path)));
    QVERIFY(m_window->RequestClose(static_cast<Main::UnloadMode>(mode)));
    // Worked: on "Ende" one box takes one Ok and leaves one. On a signal or at the session's end
    // no box is shown, both Oks stay, and the warning goes to standard error.
    QCOMPARE(MessageBox::PendingAnswers(), box ? 1 : 2);
    if (box)
        QVERIFY(MessageBox::LastText().startsWith(failed));
    // The folder is still a folder: nothing replaced it.
    QVERIFY(QFileInfo(path).isDir());
}

// Without help pages, Hilfe shows the box only.
void TestMain::helpMissing()
{
    // The tests' folder holds no help pages.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Command1[Main::Help]->click();
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
}

// Each way the window or its dialogs hand a target to the desktop's opener.
enum class Opens
{
    Help,
    MakerBanner,
    MagazineLogo,
    CentermailInfo,
    AboutBanner,
    UpdateQuery,
    SupportMail
};

// named is the text the opener and the box must carry; %HELP% is replaced by the help page's path.
void TestMain::cannotOpen_data()
{
    QTest::addColumn<Opens>("opens");
    QTest::addColumn<QString>("named"); // %HELP%: the help page's path
    QTest::addColumn<QString>("says");
    const QString noBrowser = QStringLiteral("kein Browser eingerichtet");
    QTest::newRow("Hilfe") << Opens::Help << "%HELP%"
                           << "Sie finden die Hilfe in der Datei\r";
    QTest::newRow("maker's banner") << Opens::MakerBanner << "www.quillsoft.example" << noBrowser;
    QTest::newRow("magazine's logo") << Opens::MagazineLogo << "www.zeitfolio.example" << noBrowser;
    QTest::newRow("Infos anfordern")
        << Opens::CentermailInfo << "www.centermail.example" << noBrowser;
    QTest::newRow("About: banner") << Opens::AboutBanner << "www.quillsoft.example" << noBrowser;
    QTest::newRow("About: new version") << Opens::UpdateQuery << UpdateQuery() << noBrowser;
    QTest::newRow("About: mail") << Opens::SupportMail << "support@quillsoft.example"
                                 << "Betreff: Ihre Software Homeflag (V";
}

// With xdg-open the target goes to it and nothing is shown; without it a
// message box says so and names what could not be opened.
void TestMain::cannotOpen()
{
    QFETCH(Opens, opens);
    QFETCH(QString, named);
    QFETCH(QString, says);
    // A folder with a blank in its name holds an empty help page, so the help is found and only
    // opening it fails.
    const QString folder = m_home->filePath(QStringLiteral("Home flag/"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("hilfe")));
    QFile page(folder + QStringLiteral("hilfe/index.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    named.replace(QStringLiteral("%HELP%"), page.fileName());
    m_window->show();
    // A program file of age 0 selects the magazine logo, which then has to be shown.
    if (opens == Opens::MagazineLogo)
        m_window->ChooseBanner(ProgramFileOfAge(0));
    m_window->Command1[Main::Info]->click();
    // A QPointer turns null if the About dialog is deleted meanwhile, so it is closed below only
    // while it still exists.
    QPointer<InfoFormFreeware> about = qobject_cast<InfoFormFreeware *>(m_window->About());
    QVERIFY(about);
    const auto open = [&] {
        switch (opens) {
        case Opens::Help:
            m_window->ShowHelp(folder);
            break;
        case Opens::MakerBanner:
            QTest::mouseClick(m_window->Image1, Qt::LeftButton);
            break;
        case Opens::MagazineLogo:
            QTest::mouseClick(m_window->Image2, Qt::LeftButton);
            break;
        case Opens::CentermailInfo:
            m_window->InviteDialog()->getcminfoBtn->click();
            break;
        case Opens::AboutBanner:
            QTest::mouseClick(about->Image1, Qt::LeftButton);
            break;
        case Opens::UpdateQuery:
            about->Btn[0]->click();
            break;
        case Opens::SupportMail:
            about->Btn[1]->click();
            break;
        }
    };

    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    {
        // An opener that succeeds records the target and shows no box; it lives only in this
        // block.
        FakeOpener opener(true);
        open();
        const QStringList calls = opener.calls();
        QCOMPARE(calls.size(), 1);
        QVERIFY2(calls[0].contains(named), qPrintable(calls[0]));
        // The Ok is still queued, so no box was shown.
        QCOMPARE(MessageBox::PendingAnswers(), 1); // no message
    }
    {
        // An opener that fails: the box that follows uses the Ok and names the target with its
        // hint.
        FakeOpener none(false);
        open();
        QCOMPARE(MessageBox::PendingAnswers(), 0);
        const QString text = MessageBox::LastText();
        QVERIFY2(text.contains(named) && text.contains(says), qPrintable(text));
    }
    if (about)
        about->close();
}

// Sizes in device-independent pixels. The About banner is the side picture scaled into its strip.
void TestMain::picturesAtScale_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<QSize>("size"); // device-independent pixels
    QTest::newRow("side picture") << 0 << QSize(129, 373);
    QTest::newRow("maker's banner") << 1 << QSize(129, 29);
    QTest::newRow("magazine's logo") << 2 << QSize(52, 17);
    QTest::newRow("About banner") << 3 << QSize(76, 219); // the side picture, fit into the strip
}

// At any scale factor (ctest runs this at 1 and at 2) a picture keeps its
// size in device-independent pixels, uses every device pixel and is not cut.
void TestMain::picturesAtScale()
{
    QFETCH(int, picture);
    QFETCH(QSize, size);
    QLabel *label = nullptr;
    switch (picture) {
    case 0:
        label = m_window->Image3;
        break;
    case 1:
        m_window->ChooseBanner(ProgramFileOfAge(61));
        label = m_window->Image1;
        break;
    case 2:
        m_window->ChooseBanner(ProgramFileOfAge(0));
        label = m_window->Image2;
        break;
    default:
        m_window->Command1[Main::Info]->click();
        label = qobject_cast<InfoFormFreeware *>(m_window->About())->Image1;
        break;
    }
    // The scale factor of the run; when it is set in the environment, it must be the application's
    // ratio.
    const qreal ratio = qApp->devicePixelRatio();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    const QPixmap pixmap = label->pixmap();
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), size);
    // Worked: at ratio 2 the side picture's 129 × 373 become 258 × 746 device pixels.
    QCOMPARE(pixmap.size(), size * ratio);
    QCOMPARE(label->size(), size);
    // The picture lies whole inside its parent, with nothing cut off.
    QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
    if (m_window->About())
        m_window->About()->close();
}

// The first line of the About text for given version numbers, its paragraphs, the update query and
// the support mail.
void TestMain::aboutDialog()
{
    // QChar(13) is CR, the line break of these texts.
    const QString first = AboutText(AppVersionStrFor(2, 5, 13, 256), 2031).split(QChar(13)).first();
    QCOMPARE(first,
             QStringLiteral("Homeflag (V2.5) – Verbindet Ihren Heim-Web-Server mit dem Internet"));
    // A 120 in the third place gives "V2.5a" where 13 gave "V2.5".
    QVERIFY(AboutText(AppVersionStrFor(2, 5, 120, 256), 2031)
                .startsWith(QStringLiteral("Homeflag (V2.5a) – ")));
    const QStringList paragraphs =
        AboutText(QStringLiteral(" (V2.5)"), 2031).split(QStringLiteral("\r\r"));
    QCOMPARE(paragraphs.size(), 3);
    // The second paragraph ends in the year passed in.
    QVERIFY(paragraphs[1].endsWith(QStringLiteral("–2031 Quillsoft Software")) ||
            paragraphs[1].endsWith(QStringLiteral("2031")));
    QVERIFY(paragraphs[2].endsWith(QStringLiteral("Web-Site unter www.quillsoft.example")));
    QVERIFY(QRegularExpression(QStringLiteral("^www\\.quillsoft\\.example/"
                                              "\\?find_update&app=homeflag&ver=2\\.5\\.13&"
                                              "win=\\d+\\.\\d+\\.\\d+$"))
                .match(UpdateQuery())
                .hasMatch());
    // The subject names the system as it is.
    QCOMPARE(SupportMail(), QStringLiteral("mailto:support@quillsoft.example?subject=Ihre Software "
                                           "Homeflag (V2.5) unter ") +
                                SystemNameAndRelease());
    QVERIFY(SystemNameAndRelease().startsWith(QStringLiteral("Linux ")));

    QStringList opened;
    // Replaces the desktop's opener: it records every target and reports success.
    SetShellOpenHook([&opened](const QString &target, int16_t) {
        opened << target;
        return true;
    });
    m_window->Command1[Main::Info]->click();
    auto *about = qobject_cast<InfoFormFreeware *>(m_window->About());
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("Info über Homeflag"));
    // The About dialog is not modal.
    QVERIFY(!about->isModal());
    // The desktop's font, clear of the banner.
    QCOMPARE(about->Label->font().family(), QApplication::font().family());
    QCOMPARE(about->Label->font().pointSizeF(), QApplication::font().pointSizeF());
    // The label and the first button start at least 8 pixels right of the banner.
    QVERIFY(about->Label->x() >= about->Image1->geometry().right() + 8);
    QVERIFY(about->Btn[0]->x() >= about->Image1->geometry().right() + 8);
    about->Btn[0]->click();
    about->Btn[1]->click();
    // The first button opens the update query and the second the support mail, in that order.
    QCOMPARE(opened, (QStringList{UpdateQuery(), SupportMail()}));
    about->Btn[2]->click();
    // The third button closes the dialog and deletes it, so the window's pointer turns null.
    QTRY_VERIFY(!m_window->About()); // deleted; the next "Info" makes a new one
    // An empty hook puts the real opener back.
    SetShellOpenHook({});
}

namespace {

// Every text a window and its dialogs show: titles, captions, labels, tips.
QStringList ShownTexts(Main &window)
{
    // Opens the dialogs, so that their widgets exist when they are walked.
    window.Command1[Main::Info]->click(); // the About dialog
    window.DnsNamesBtn->click();          // the DNS names' dialog and its form
    window.DnsDialog()->AddButton->click();
    QStringList texts;
    // The roots in a fixed order, and their children in findChildren order: two calls on windows
    // built alike list their texts in the same order.
    for (QWidget *root :
         {static_cast<QWidget *>(&window), static_cast<QWidget *>(window.InviteDialog()),
          window.About(), static_cast<QWidget *>(window.DnsDialog()),
          static_cast<QWidget *>(window.DnsDialog()->Form())}) {
        texts << root->windowTitle();
        for (QWidget *w : root->findChildren<QWidget *>()) {
            texts << w->toolTip();
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                texts << button->text();
            else if (auto *frame = qobject_cast<QGroupBox *>(w))
                texts << frame->title();
        }
    }
    // Both dialogs are closed again, so a second window can open them anew.
    window.About()->close();
    window.DnsDialog()->reject();
    // Empty texts, such as widgets without tips, are dropped.
    texts.removeAll(QString());
    return texts;
}

// A caption's text as drawn, its widest line: without the mnemonic's marker.
int TextWidth(const QWidget *w, QString text)
{
    // Removes each "&" that is not followed by another one: "&Ende" becomes "Ende", and "&&"
    // becomes "&".
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int widest = 0;
    // Only the widest line counts, since each line is drawn separately.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

} // namespace

// Both German desktops get German. English, French and the C locale get English.
void TestMain::interfaceLanguage_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("quit");    // the "Ende" button
    QTest::addColumn<QString>("message"); // the help that is not there
    QTest::addColumn<QString>("qtYes");   // Qt's own button text
    const QString missingDe =
        QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ...");
    const QString missingEn = QStringLiteral("Sorry, the online help could not be found ...");
    QTest::newRow("German") << "de_DE" << true << "&Ende" << missingDe << "&Ja";
    QTest::newRow("Austrian German") << "de_AT" << true << "&Ende" << missingDe << "&Ja";
    QTest::newRow("English") << "en_US" << false << "&Quit" << missingEn << "&Yes";
    QTest::newRow("French: English") << "fr_FR" << false << "&Quit" << missingEn << "&Yes";
    QTest::newRow("C locale: English") << "C" << false << "&Quit" << missingEn << "&Yes";
}

// A German desktop sees every text exactly as written, Qt's buttons in
// German; any other language sees English throughout, with only the texts
// below left as they are.
void TestMain::interfaceLanguage()
{
    QFETCH(QString, desktop);
    QFETCH(bool, german);
    QFETCH(QString, quit);
    QFETCH(QString, message);
    QFETCH(QString, qtYes);
    m_window->Form_Load(QString());
    // Built before any language is set, so it lists the source texts.
    const QStringList written = ShownTexts(*m_window); // no translator: the source texts
    // Reset, so the next window is built under the language set below.
    m_window.reset();

    // Sets the interface language for the rest of the test.
    const InterfaceLanguage language{QLocale(desktop)};
    QCOMPARE(language.German(), german);
    QCOMPARE(InterfaceIsGerman(), german);
    Main window;
    window.Form_Load(QString());
    const QStringList shown = ShownTexts(window);
    QCOMPARE(window.Command1[Main::Quit]->text(), quit);
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    window.Command1[Main::Help]->click(); // the tests' folder holds no help
    QCOMPARE(MessageBox::LastText(), message);
    // Qt's own button texts follow the same language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), qtYes);
    if (german) {
        QCOMPARE(shown, written);
        return;
    }
    // Compared index by index: any text left as written must be one of the four the same list
    // allows.
    QCOMPARE(shown.size(), written.size());
    const QStringList same{QStringLiteral("Homeflag"), QStringLiteral("..."),
                           QStringLiteral("Autostart: "), QStringLiteral("OK")};
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == written[i] && !same.contains(shown[i]))
            QFAIL(qPrintable(QStringLiteral("not translated: ") + shown[i]));
    }
}

void TestMain::captionsFit_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::newRow("German") << "de_DE";
    QTest::newRow("English") << "en_US";
}

// The layout was drawn for the German captions: in either language every
// caption is shown whole, every line of text within its control.
void TestMain::captionsFit()
{
    // In either language every visible control's caption fits its room, and every control lies
    // inside its parent.
    QFETCH(QString, desktop);
    const InterfaceLanguage language{QLocale(desktop)};
    Main window;
    window.Form_Load(QString());
    window.Command1[Main::Info]->click();
    window.DnsNamesBtn->click();
    window.DnsDialog()->AddButton->click();
    QStringList cut;
    for (QWidget *root :
         {static_cast<QWidget *>(&window), static_cast<QWidget *>(window.InviteDialog()),
          window.About(), static_cast<QWidget *>(window.DnsDialog())}) {
        // Polished first, so fonts and style metrics are final.
        root->ensurePolished();
        for (QWidget *w : root->findChildren<QWidget *>()) {
            // A dialog inside another (the DNS name's form) is a window of
            // its own; its controls are looked at below.
            if (w->isHidden() || w->isWindow())
                continue;
            bool fits = true;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
                text = label->text();
                // A wrapped label needs the height its text takes at its width; any other label
                // needs its widest line within its contents.
                fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                         : TextWidth(label, text) <= label->contentsRect().width();
            } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
                // Where the style draws the caption, beside the indicator.
                text = static_cast<QAbstractButton *>(w)->text();
                QStyleOptionButton option;
                option.initFrom(w);
                option.text = text;
                const QRect room = w->style()->subElementRect(qobject_cast<QCheckBox *>(w)
                                                                  ? QStyle::SE_CheckBoxContents
                                                                  : QStyle::SE_RadioButtonContents,
                                                              &option, w);
                // For check boxes and option buttons, the room is the style's contents rectangle
                // beside the indicator.
                fits = TextWidth(w, text) <= room.width();
            } else if (auto *button = qobject_cast<QPushButton *>(w)) {
                text = button->text();
                const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
                // The style's button margin is added to the text.
                fits = TextWidth(button, text) + margin <= button->width();
            } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
                text = frame->title();
                fits = TextWidth(frame, text) <= frame->width();
            }
            // A widget outside its parent counts as cut as well.
            if (!fits || !w->parentWidget()->rect().contains(w->geometry()))
                cut << text;
        }
    }
    window.About()->close();
    // Lists every cut caption, separated by " | ".
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

// The two languages' texts for an inactive publisher, the active tip and a refused login.
void TestMain::publisherSpeaksTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("inactive"); // a timer's publication while the publisher is off
    QTest::addColumn<QString>("activeTip");
    QTest::addColumn<QString>("problem"); // a refused login, as the engine and the upload say it
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("nextTry");
    QTest::newRow("German") << "de_DE"
                            << "Automatisches IP-Publishing ist NICHT aktiviert"
                            << "Homeflag (aktiviert)"
                            << "FTP-Upload-Problem: "
                            << "Anmeldung abgelehnt (Benutzername oder Passwort falsch)"
                            << " – nächster Versuch um ";
    QTest::newRow("English") << "en_US"
                             << "Automatic IP publishing is NOT switched on"
                             << "Homeflag (active)"
                             << "FTP upload problem: "
                             << "Login refused (wrong user name or password)"
                             << " – next attempt at ";
}

// The texts the publisher composes, its own and those of the upload below
// it, come in the interface's language; on a German desktop byte for byte
// as written.
void TestMain::publisherSpeaksTheInterfaceLanguage()
{
    QFETCH(QString, desktop);
    QFETCH(QString, inactive);
    QFETCH(QString, activeTip);
    QFETCH(QString, problem);
    QFETCH(QString, refused);
    QFETCH(QString, nextTry);
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    // The window is built again after the language is set, so its texts are in that language.
    m_window.reset();
    const InterfaceLanguage language{QLocale(desktop)};
    m_window = std::make_unique<Main>();
    m_window->Form_Load(QString());
    // A publication while the publisher is off only shows the inactive text.
    m_window->Engine().PublishCurrentIp(false);
    QCOMPARE(m_window->StatusText(), inactive);

    FillFtpData(ftp.serverName());
    // A wrong password, so the real server refuses the login.
    m_window->FtpTB[3]->setText(QStringLiteral("falsch"));
    m_window->AccessTypOpt[0]->click();
    m_window->Engine().AddressSource = [] { return QStringLiteral("84.1.2.3"); };
    m_window->AppActiveChk->click();
    QCOMPARE(TrayIconTip()->section('\n', 0, 0), activeTip);
    QTest::mouseClick(m_window->Command1[Main::ManualUpdate], Qt::LeftButton);
    // The refusal comes back with the time of the next attempt.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->StatusText().startsWith(problem), 15000);
    const QString status = m_window->StatusText();
    QVERIFY2(status.contains(refused) && status.contains(nextTry), qPrintable(status));
    m_window.reset(); // its texts go with the translation
}

// English opens the English twin where it exists, and the German page otherwise.
void TestMain::helpInTheInterfaceLanguage_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("opened");
    const QStringList both{"hilfe/index.html", "hilfe/en/index.html"};
    QTest::newRow("German") << both << true << "hilfe/index.html";
    QTest::newRow("English") << both << false << "hilfe/en/index.html";
    QTest::newRow("English, no twin")
        << QStringList{"hilfe/index.html"} << false << "hilfe/index.html";
}

// The help opens in the interface's language where its pages are there.
void TestMain::helpInTheInterfaceLanguage()
{
    QFETCH(QStringList, pages);
    QFETCH(bool, german);
    QFETCH(QString, opened);
    const QString folder = m_home->filePath(QStringLiteral("Home flag/"));
    // Creates the empty pages and their folders.
    for (const QString &page : pages) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + page).path()));
        QFile file(folder + page);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const InterfaceLanguage language{QLocale(german ? "de_DE" : "en_US")};
    FakeOpener opener(true);
    m_window->ShowHelp(folder);
    QCOMPARE(opener.calls().size(), 1);
    QVERIFY2(opener.calls()[0].contains(folder + opened), qPrintable(opener.calls()[0]));
}

namespace {

// The main window's X11 id, shown or not; 0 while it does not exist.
quint64 MainWindowId(const Desktop &desktop)
{
    // By class too: Qt's client leader window carries the title as well. The
    // pattern ignores letter case.
    const QString ids =
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--name"),
                     QStringLiteral("--classname"), QStringLiteral("^homeflag$")});
    // The first id found, or 0 when none is listed.
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULongLong();
}

// Minimised as the window manager sees it: WM_STATE Iconic and
// _NET_WM_STATE_HIDDEN.
bool Iconic(const Desktop &desktop, quint64 window)
{
    // Asks the X server for the window's WM_STATE and _NET_WM_STATE properties.
    const QString state = desktop.run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                  QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_STATE")});
    return state.contains(QStringLiteral("window state: Iconic")) &&
           state.contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
}

// The program's icon window inside the XEmbed tray, or 0.
quint64 IconInTray(const Desktop &desktop)
{
    // The tray's own windows, by their class.
    const QString trays =
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"),
                                                QStringLiteral("trayer")});
    for (const QString &tray : trays.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString tree = desktop.run(QStringLiteral("xwininfo"),
                                         {QStringLiteral("-tree"), QStringLiteral("-id"), tray});
        // Takes the hex id from the first line of the tree whose class begins with "homeflag".
        static const QRegularExpression icon(
            QStringLiteral("(0x[0-9a-f]+) [^\\n]*\\(\"homeflag\" "));
        const QRegularExpressionMatch match = icon.match(tree);
        if (match.hasMatch())
            return match.captured(1).toULongLong(nullptr, 16);
    }
    return 0;
}

// Clicks the middle of an X11 window with the given button.
void ClickWindow(const Desktop &desktop, quint64 window, int button)
{
    // The window's absolute position and size.
    const QString info =
        desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto value = [&info](const char *name) {
        // A field not found gives 0.
        const QRegularExpression field(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return field.match(info).captured(1).toInt();
    };
    // The middle. Worked: an upper-left X of 100 and a width of 22 give 111.
    const int x = value("Absolute upper-left X") + value("Width") / 2;
    const int y = value("Absolute upper-left Y") + value("Height") / 2;
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                 QStringLiteral("click"), QString::number(button)});
}

// Watches that the main window is never shown normally while the test waits.
bool NeverShownFor(const Desktop &desktop, int ms)
{
    // Checks every 200 ms until the time is up; false at the first sight of the main window shown.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (desktop.visibleWindow(QStringLiteral("^Homeflag$")))
            return false;
        QTest::qWait(200);
    }
    return true;
}

// Reads the icon pictures of a StatusNotifierItem (a(iiay)): how many there
// are, or -1 when one has not width × height ARGB pixels.
int ReadPictures(const QDBusArgument &pictures)
{
    // Each entry holds a width, a height and 4 bytes per pixel. Worked: 22 × 22 needs 1936 bytes.
    // An empty array gives 0.
    int count = 0;
    bool whole = true;
    pictures.beginArray();
    while (!pictures.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        pictures.beginStructure();
        pictures >> width >> height >> pixels;
        pictures.endStructure();
        // One entry with a wrong byte count makes the whole result -1.
        whole = whole && width > 0 && pixels.size() == width * height * 4;
        ++count;
    }
    pictures.endArray();
    return whole ? count : -1;
}

// What the tests with the real program on a desktop need and this machine
// lacks, or empty.
QString MissingForDesktop(bool tray)
{
    // Joins the non-empty reasons with ", ".
    Desktop::Options options;
    options.tray = tray;
    QStringList missing{Desktop::MissingPrograms(options), SessionBus::MissingPrograms()};
    missing.removeAll(QString());
    return missing.join(QStringLiteral(", "));
}

// Waits for the icon's menu, a second window of the program beside its main
// window, and chooses the entry of this mnemonic.
void ChooseInMenu(const Desktop &desktop, const QString &key)
{
    // Counts the visible windows with the program's title.
    const auto windows = [&desktop] {
        return desktop
            .run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^Homeflag$")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .size();
    };
    // Two: the main window and the menu.
    QTRY_COMPARE_WITH_TIMEOUT(windows(), 2, 5000);
    // The mnemonic key goes to the menu.
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Ends the program as the session's end does; it must shut down in order.
void EndProgram(QProcess &program)
{
    // terminate() sends SIGTERM. An orderly end means a normal exit with code 0 within 10 seconds.
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

} // namespace

// The real program started as at log-on: /AUTOSTART with complete FTP data,
// on a desktop (window manager, no tray yet) and a session bus of its own,
// with its settings and runtime folder in the test's folder.
void TestMain::StartHidden(QProcess &program, Desktop &desktop, SessionBus &bus,
                           int trayWaitSeconds)
{
    // The desktop starts with default options and no tray.
    QCOMPARE(desktop.start({}), QString());
    QCOMPARE(bus.start(), QString());
    SaveCompleteFtpData();
    SaveAppSetting(QStringLiteral("TrayWaitSeconds"), trayWaitSeconds);
    const QString runtime = m_home->filePath("run");
    // The runtime folder is made readable and writable by its owner only.
    QVERIFY(QDir().mkdir(runtime,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = desktop.environment();
    env.insert("XDG_CONFIG_HOME", m_home->filePath("config"));
    env.insert("XDG_RUNTIME_DIR", runtime);
    // The program's settings, runtime and temporary folders all lie in the test's folder.
    env.insert("TMPDIR", m_home->path());
    // The program's private session bus.
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // A German desktop, whatever the machine's language: the tray tip is
    // compared as written.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert("LANG", "de_DE.UTF-8");
    program.setProcessEnvironment(env);
    // The program's output goes straight into the test's output.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("/AUTOSTART")});
    QVERIFY(program.waitForStarted());
    // The lock file is the sign that the program is up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SingleInstanceLockPath()), 10000);
}

// At log-on the panel with its XEmbed tray often starts after the program:
// the window stays hidden and the icon lands in the tray once it is there.
void TestMain::hiddenStartXEmbedTrayLater()
{
    // Skipped where the desktop's programs, the tray's included, are missing.
    if (const QString missing = MissingForDesktop(true); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing));
    Desktop desktop;
    SessionBus bus;
    QProcess program;
    StartHidden(program, desktop, bus, 6);
    // StartHidden's own failures only end the helper, so the test stops here.
    if (QTest::currentTestFailed())
        return;

    // While no tray exists, the window is never shown.
    QVERIFY(NeverShownFor(desktop, 2000));
    QCOMPARE(desktop.startTray(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(IconInTray(desktop), 10000);
    // The icon landed; even past the 6-second wait the window stays hidden.
    QVERIFY2(NeverShownFor(desktop, 6000), "shown after the wait"); // past the wait
    // The window was never even created.
    QCOMPARE(MainWindowId(desktop), 0u);                            // never even made

    // A click shows the window, the next hides it into the tray again; the
    // right button opens the menu, whose entry hides it too.
    ClickWindow(desktop, IconInTray(desktop), 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);
    ClickWindow(desktop, IconInTray(desktop), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);
    ClickWindow(desktop, IconInTray(desktop), 1);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);
    // The right button opens the menu.
    ClickWindow(desktop, IconInTray(desktop), 3);
    ChooseInMenu(desktop, QStringLiteral("a")); // "Fenster &ausblenden"
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);

    // The tray ends: the hidden window is not lost but minimised.
    desktop.stopTray();
    // Without the tray the hidden window is minimised, not lost.
    QTRY_VERIFY_WITH_TIMEOUT(Iconic(desktop, MainWindowId(desktop)), 5000);
    EndProgram(program);
}

// A panel whose tray is a StatusNotifierWatcher on the session bus, started
// after the program: the program registers its item and stays hidden.
void TestMain::hiddenStartStatusNotifierLater()
{
    if (const QString missing = MissingForDesktop(false); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing));
    Desktop desktop;
    SessionBus bus;
    QProcess program;
    StartHidden(program, desktop, bus, 6);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(NeverShownFor(desktop, 2000));
    // Starts the bus's tray watcher; it is skipped where it cannot run.
    if (const QString error = bus.startTrayWatcher(); !error.isEmpty())
        QSKIP(qPrintable(error)); // python3-dbus or python3-gi missing
    // The program registers one item with the watcher.
    QTRY_COMPARE_WITH_TIMEOUT(bus.registeredItems().size(), 1, 10000);
    QVERIFY2(NeverShownFor(desktop, 6000), "shown after the wait");

    // What the panel shows, and what its clicks do.
    QDBusConnection panel = QDBusConnection::connectToBus(bus.address(), QStringLiteral("panel"));
    QVERIFY(panel.isConnected());
    const QString item = bus.registeredItems().constFirst();
    // The item is registered as service and path: ":1.5/StatusNotifierItem" gives the service
    // ":1.5" and the path "/StatusNotifierItem".
    const QString service = item.left(item.indexOf(QLatin1Char('/')));
    const QString path = item.mid(service.size());
    const auto call = [&](const QString &interface, const QString &method,
                          const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        // Blocks for up to 5 seconds for the reply.
        return panel.call(message, QDBus::Block, 5000);
    };
    // A property of the item, read through the standard properties interface.
    const auto property = [&](const char *name) {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QStringLiteral("org.kde.StatusNotifierItem"), QLatin1String(name)});
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    };
    // The tip is a structure of icon name, pictures, title and text.
    const QDBusArgument tip = property("ToolTip").value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> iconName;
    // The tip's pictures are read to get past them; the count is not required.
    QVERIFY(ReadPictures(tip) >= 0);
    tip >> title >> text;
    tip.endStructure();
    QCOMPARE(title, QStringLiteral("Homeflag (aktiviert)"));
    // The item's icon has at least one whole picture.
    QVERIFY(ReadPictures(property("IconPixmap").value<QDBusArgument>()) > 0);

    const QString sni = QStringLiteral("org.kde.StatusNotifierItem");
    // Activate shows the window.
    call(sni, QStringLiteral("Activate"), {0, 0});
    QTRY_VERIFY_WITH_TIMEOUT(desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);
    // The right button: the menu where the panel says, its entry hides the window.
    call(sni, QStringLiteral("ContextMenu"), {40, 40});
    ChooseInMenu(desktop, QStringLiteral("a")); // "Fenster &ausblenden"
    QTRY_VERIFY_WITH_TIMEOUT(!desktop.visibleWindow(QStringLiteral("^Homeflag$")), 5000);
    // Not minimised: hidden into the tray.
    QVERIFY(!Iconic(desktop, MainWindowId(desktop)));       // hidden into the tray
    call(sni, QStringLiteral("SecondaryActivate"), {0, 0}); // middle button: nothing
    QVERIFY(NeverShownFor(desktop, 500));
    EndProgram(program);
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
}

// No tray comes at all: after the wait the window is minimised, in a way the
// window manager honours, and never shown normally.
void TestMain::hiddenStartNoTray()
{
    // After a wait of 2 seconds with no tray, the window is minimised and never shown.
    if (const QString missing = MissingForDesktop(false); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing));
    Desktop desktop;
    SessionBus bus;
    QProcess program;
    StartHidden(program, desktop, bus, 2);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(NeverShownFor(desktop, 1500));
    // The window exists and the window manager sees it minimised.
    QTRY_VERIFY_WITH_TIMEOUT(MainWindowId(desktop) && Iconic(desktop, MainWindowId(desktop)),
                             10000);
    QVERIFY(NeverShownFor(desktop, 1000)); // stays minimised
    EndProgram(program);
}

// A start into the tray holds the engine and the icon, not the window: the
// engine reads the stored settings, and what it shows meanwhile is there
// when the window is first shown, in place.
void TestMain::hiddenStartBuildsWindowWhenShown()
{
    // No Main of the test's own, so every top-level widget counted below belongs to the run.
    m_window.reset();
    SaveCompleteFtpData();
    // The place in twips: 675 and 450 are 45 and 30 pixels.
    SaveAppSetting(QStringLiteral("_Top"), 675);
    SaveAppSetting(QStringLiteral("_Left"), 450);
    SetTrayAvailableOverride(true);
    MainRun run;
    run.Start(QStringLiteral("/AUTOSTART"));
    // Started hidden into a tray, with no window built.
    QVERIFY(!run.ExistingWindow());
    // No top-level widget exists at all.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    QVERIFY(run.AppActiveState() != 0);
    // The engine has read the stored settings itself.
    QCOMPARE(run.FtpText(PublisherControls::ServerName), QStringLiteral("127.0.0.1:1"));
    QVERIFY(run.Tick.isActive());

    const QString status = QStringLiteral("Die aktuelle IP lautet 84.1.2.3, IP-Daten hochgeladen");
    run.SetStatusBarText(status);
    // The tip has the active state and the status.
    QCOMPARE(TrayIconTip(), QStringLiteral("Homeflag (aktiviert)\n") + status);
    QVERIFY(!run.ExistingWindow());

    // The first toggle builds the window and shows it.
    run.ToggleMainWindow(); // a click on the icon
    Main *window = run.ExistingWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible() && !window->isMinimized());
    // At the stored place.
    QCOMPARE(window->pos(), QPoint(30, 45));
    QCOMPARE(window->StatusText(), status);
    QCOMPARE(window->SBar->text(), status);
    // With the icon the run already shows.
    QCOMPARE(window->windowIcon().cacheKey(), run.StateIcon().cacheKey());
    QVERIFY(window->AppActiveChk->isChecked());
    QCOMPARE(window->FtpTB[PublisherControls::UserName]->text(), QStringLiteral("tester"));
    QVERIFY(window->UpdateTypOpt[1]->isChecked() && window->AccessTypOpt[1]->isChecked());

    // From now on the window is the one source, with its rules: an edit
    // stops publishing.
    window->FtpTB[PublisherControls::ServerName]->setText(QStringLiteral("127.0.0.1:2"));
    QCOMPARE(run.FtpText(PublisherControls::ServerName), QStringLiteral("127.0.0.1:2"));
    QCOMPARE(run.AppActiveState(), 0);
    run.ToggleMainWindow();
    QVERIFY(!window->isVisible());
    run.ToggleMainWindow();
    // The second toggle hides the window and the third shows the same one again.
    QCOMPARE(run.ExistingWindow(), window); // built once
    QVERIFY(window->isVisible());
    SetTrayAvailableOverride(std::nullopt);
}

// The icon's menu before the window exists: a publication now and the
// history, neither of which builds the window.
void TestMain::trayMenuBeforeWindow()
{
    // No window of the test, so only the run's widgets count.
    m_window.reset();
    SaveCompleteFtpData();
    SetTrayAvailableOverride(true);
    MainRun run;
    run.Start(QStringLiteral("/AUTOSTART"));
    QVERIFY(!run.ExistingWindow());
    QSignalSpy ended(&run.Engine(), &Publisher::PublicationEnded);

    run.ShowTrayMenu(QPoint(10, 10));
    QVERIFY(run.TrayMenu()->isVisible());
    // Entry 0 starts a publication. Its requests fail against closed ports, but it ends with a
    // result.
    run.TrayMenu()->actions().at(0)->trigger(); // "Man. &Update"
    run.TrayMenu()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 15000);
    const QString result = run.StatusText();
    QVERIFY(!result.isEmpty());
    // The tip carries the result; its first 40 characters are compared.
    QVERIFY(TrayIconTip()->contains(result.left(40)));

    // The history opens without building the window.
    run.TrayMenu()->actions().at(2)->trigger(); // "&Verlauf..."
    QVERIFY(run.History() && run.History()->isVisible());
    QCOMPARE(run.History()->StatusShown(), result);
    QVERIFY(!run.ExistingWindow());
    // The menu and the history are the only top-level widgets.
    QCOMPARE(QApplication::topLevelWidgets().size(), 2); // the menu and the history
    run.History()->close();

    // Entry 1 builds and shows the window, with the status already set.
    run.TrayMenu()->actions().at(1)->trigger(); // "Fenster &zeigen"
    QVERIFY(run.ExistingWindow() && run.ExistingWindow()->isVisible());
    QCOMPARE(run.ExistingWindow()->StatusText(), result);
    SetTrayAvailableOverride(std::nullopt);
}

// The real program started into the tray, which has not come: a second
// start knocks, and the window, never built so far, is built and shown.
void TestMain::secondStartShowsHiddenRun()
{
    if (const QString missing = MissingForDesktop(false); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing));
    Desktop desktop;
    SessionBus bus;
    QProcess program;
    // A wait of 300 seconds, so no tray and no minimising come during the test.
    StartHidden(program, desktop, bus, 300);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(NeverShownFor(desktop, 1000));
    // The window was never built.
    QCOMPARE(MainWindowId(desktop), 0u);

    QProcess second;
    // A second start with the same environment knocks at the first and exits with code 0.
    second.setProcessEnvironment(program.processEnvironment());
    second.start(QStringLiteral(HOMEFLAG_EXE), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(desktop.visibleWindow(QStringLiteral("^Homeflag$")), 10000);
    // The window is shown normally, not minimised.
    QVERIFY(!Iconic(desktop, MainWindowId(desktop)));
    EndProgram(program);
}

// Three signals that end a session.
void TestMain::endsOrderlyOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// The real program: the signals of a session's end run the orderly shut-down,
// which releases the single-instance lock.
void TestMain::endsOrderlyOnSignal()
{
    QFETCH(int, signal);
    const QString runtime = m_home->filePath("run");
    QVERIFY(QDir().mkpath(runtime));
    // The runtime folder is made readable and writable by its owner only.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    // Offscreen, so no desktop is needed.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HOMEFLAG_EXE), {});
    QVERIFY(program.waitForStarted());
    const QString lock = SingleInstanceLockPath();
    // The lock file is the sign that the program is up.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The orderly end removes the lock file.
    QVERIFY(!QFile::exists(lock));
}

// Qt's test entry point: it builds the application object and runs every private slot in
// declaration order.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
