// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"
#include "FileDialog.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InfoFormFreeware.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "MailInviteDlg.h"
#include "Main.h"
#include "MessageBox.h"
#include "NI_Private.h"
#include "NI_Public.h"
#include "Settings.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

class TestMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void publishesEndToEnd();
    void editingStopsPublisher_data();
    void editingStopsPublisher();
    void intervalCheck_data();
    void intervalCheck();
    void intervalNotCheckedDuringStartup();
    void tabsBecomeBlanks();
    void trimsBlanksOnLeaving();
    void optionsClearStatus();
    void inviteButtonFollowsCheck();
    void exitButton();
    void exitWhileRequestRuns();
    void closeBoxHides_data();
    void closeBoxHides();
    void trayEvents_data();
    void trayEvents();
    void trayTip();
    void settingsFirstStart();
    void settingsLoad_data();
    void settingsLoad();
    void settingsRoundTrip();
    void inviteDialog();
    void inviteDialogCloseDiscards();
    void statusBarClick();
    void autostart_data();
    void autostart();
    void autostartCheckBox();
    void wrapperFileChoice();
    void offerOnLeaving_data();
    void offerOnLeaving();
    void bannerChoice_data();
    void bannerChoice();
    void windowPlacement();
    void settingsUnreadable_data();
    void settingsUnreadable();
    void helpMissing();
    void aboutDialog();
    void endsOrderlyOnSignal_data();
    void endsOrderlyOnSignal();

private:
    void FillFtpData(const QString &server, const QString &remoteName = QStringLiteral("ip.html"));
    void Leave(QLineEdit *box);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<Main> m_window;
};

void TestMain::initTestCase()
{
    // Never the user's real keyring: the secret store stays out of these tests.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestMain::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath("config")));
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
    m_window = std::make_unique<Main>();
}

void TestMain::cleanup()
{
    MessageBox::ClearAnswers();
    m_window.reset();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("TMPDIR");
    m_home.reset();
}

void TestMain::FillFtpData(const QString &server, const QString &remoteName)
{
    const QString wrapper = m_home->filePath("wrapper.html");
    QFile file(wrapper);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<meta http-equiv=\"refresh\" content=\"0; URL=http://%ip%:8080/\">\r\n");
    m_window->FtpTB[0]->setText(server);
    m_window->FtpTB[2]->setText(QStringLiteral("tester"));
    m_window->FtpTB[3]->setText(QStringLiteral("secret"));
    m_window->FtpTB[4]->setText(wrapper);
    m_window->FtpTB[5]->setText(remoteName);
}

// Moves the focus to another box, as the user does with the mouse.
void TestMain::Leave(QLineEdit *box)
{
    QLineEdit *other = box == m_window->FtpTB[0] ? m_window->FtpTB[1] : m_window->FtpTB[0];
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
}

void TestMain::publishesEndToEnd()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer http;
    QCOMPARE(http.start(), QString());
    http.setReply({200, "203.0.113.7\n"});
    SaveAppSetting(QStringLiteral("IpReportUrl"), http.url().toString());
    m_window->Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    m_window->AccessTypOpt[1]->click();
    QTest::keyClicks(m_window->FtpTB[0], ftp.serverName());
    QTest::keyClicks(m_window->FtpTB[2], QStringLiteral("tester"));
    QTest::keyClicks(m_window->FtpTB[3], QStringLiteral("secret"));
    QTest::keyClicks(m_window->FtpTB[4], m_home->filePath("wrapper.html"));
    QTest::keyClicks(m_window->FtpTB[5], QStringLiteral("index.html"));
    QFile wrapper(m_home->filePath("wrapper.html"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("<a href=\"http://%IP%/\">Heim</a>\r\n");
    wrapper.close();

    QSignalSpy states(m_window.get(), &Main::PublisherStateShown);
    QTest::mouseClick(m_window->Command1[4], Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->StatusText().contains(QStringLiteral("hochgeladen")), 15000);

    QVERIFY2(m_window->StatusText().startsWith(
                 QStringLiteral("Die aktuelle IP lautet 203.0.113.7, IP-Daten hochgeladen [")),
             qPrintable(m_window->StatusText()));
    QCOMPARE(ftp.fileContent("index.html"),
             QByteArray("<a href=\"http://203.0.113.7/\">Heim</a>\n"));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[0][1].toString(), QStringLiteral("Homeflag (IP im Update)"));
    QCOMPARE(states[1][1].toString(), QStringLiteral("Homeflag (deaktiviert)"));
    QCOMPARE(http.requests().size(), 1);
}

void TestMain::editingStopsPublisher_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < 7; ++i)
        QTest::newRow(qPrintable(QStringLiteral("FtpTB(%1)").arg(i))) << i;
}

void TestMain::editingStopsPublisher()
{
    QFETCH(int, index);
    QSignalSpy states(m_window.get(), &Main::PublisherStateShown);
    m_window->AppActiveChk->setCheckState(Qt::Checked);
    QTest::keyClick(m_window->FtpTB[index], Qt::Key_1);
    QCOMPARE(m_window->AppActiveChk->checkState(), Qt::Unchecked);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states[0][0].toInt(), 2);
    QCOMPARE(states[1][0].toInt(), 1);
}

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

void TestMain::intervalCheck()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, shown);
    m_window->Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[6];
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, typed);
    m_window->SetStatusBarText(QStringLiteral("alt"));

    Leave(box);

    QTRY_COMPARE(box->hasFocus(), !accepted);
    QCOMPARE(box->text(), shown);
    QCOMPARE(m_window->StatusText(),
             accepted ? QString() : QStringLiteral("Bitte korrigieren Sie den Update-Intervall."));
    QCOMPARE(m_window->Engine().State.IntervalSeconds, 60); // kept until the next start
}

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

void TestMain::tabsBecomeBlanks()
{
    m_window->FtpTB[0]->insert(QStringLiteral("ftp\t.example.org"));
    QCOMPARE(m_window->FtpTB[0]->text(), QStringLiteral("ftp .example.org"));
    QTest::keyClicks(m_window->FtpTB[6], QStringLiteral("\t"));
    QVERIFY(!m_window->FtpTB[6]->text().contains(QLatin1Char('\t')));
}

void TestMain::trimsBlanksOnLeaving()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QLineEdit *box = m_window->FtpTB[1];
    box->setFocus();
    box->setText(QStringLiteral("  web\u00A0 "));
    m_window->AppActiveChk->setCheckState(Qt::Checked);
    Leave(box);
    QCOMPARE(box->text(), QStringLiteral("web\u00A0"));            // blanks only
    QCOMPARE(m_window->AppActiveChk->checkState(), Qt::Unchecked); // a trim is a change
}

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

void TestMain::inviteButtonFollowsCheck()
{
    QVERIFY(!m_window->Command1[6]->isEnabled());
    m_window->InviteViaEmailChk->click();
    QVERIFY(m_window->Command1[6]->isEnabled());
    m_window->InviteViaEmailChk->click();
    QVERIFY(!m_window->Command1[6]->isEnabled());
}

void TestMain::exitButton()
{
    m_window->Form_Load(QString());
    MessageBox::SetNextAnswer(MsgAnswer::No);
    m_window->Command1[1]->click();
    QCOMPARE(
        MessageBox::LastText(),
        QStringLiteral("Wenn Sie Homeflag jetzt beenden, können Ihre Internetverbindungen\r"
                       "nicht mehr überwacht werden!\r\rSoll Homeflag wirklich beendet werden?"));
    QVERIFY(!m_window->Unloaded());
    QVERIFY(m_window->isVisible());

    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[1]->click();
    QVERIFY(m_window->Unloaded());
    QVERIFY(!m_window->Tick.isActive());
}

void TestMain::exitWhileRequestRuns()
{
    HttpServer http;
    QCOMPARE(http.start(), QString());
    http.setReply({200, "203.0.113.7", 30});
    m_window->Form_Load(QString());
    m_window->Inet().Execute(http.url());
    QVERIFY(m_window->Inet().StillExecuting());

    // "Ende", Yes, then No to the question about the running request.
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    MessageBox::SetNextAnswer(MsgAnswer::No);
    m_window->Command1[1]->click();
    QVERIFY(!m_window->Unloaded());

    // The end of the session asks the same question.
    MessageBox::SetNextAnswer(MsgAnswer::No);
    QVERIFY(!m_window->RequestClose(Main::AppWindows));
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?"));
    QVERIFY(m_window->Inet().StillExecuting());

    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    QVERIFY(m_window->RequestClose(Main::AppTaskManager));
    QVERIFY(m_window->Unloaded());
    QVERIFY(!m_window->Inet().StillExecuting());
}

void TestMain::closeBoxHides_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with tray") << true;
    QTest::newRow("no tray: minimised") << false;
}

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
    QVERIFY(m_window->Tick.isActive());
    m_window->Command1[0]->click(); // "Ausblenden" does the same
    QCOMPARE(m_window->isVisible(), !tray);
    SetTrayAvailableOverride(std::nullopt);
}

void TestMain::statusBarClick()
{
    m_window->show();
    m_window->SetStatusBarText(QStringLiteral("FTP-Upload-Problem: ein sehr langer Text"));
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    QTest::mouseClick(m_window->SBar, Qt::RightButton);
    QCOMPARE(MessageBox::LastText(), QStringLiteral("FTP-Upload-Problem: ein sehr langer Text"));
}

void TestMain::autostart_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<bool>("publishing");
    QTest::newRow("lower case with blanks") << "  /autostart "
                                            << "ip.html" << true;
    QTest::newRow("long form") << "--autostart"
                               << "ip.html" << true;
    QTest::newRow("remote name missing") << "/AUTOSTART"
                                         << "" << false;
    QTest::newRow("further word") << "/AUTOSTART now"
                                  << "ip.html" << false;
    QTest::newRow("nothing") << ""
                             << "ip.html" << false;
}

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
    QCOMPARE(m_window->AppActiveChk->isChecked(), publishing);
    // Without a tray the window is minimised instead of hidden.
    QCOMPARE(m_window->isVisible() && !m_window->isMinimized(), !publishing);
    QCOMPARE(states.size(), publishing ? 1 : 0);
    QVERIFY(m_window->Tick.isActive());
    QVERIFY(m_window->Engine().State.StartupComplete);
}

void TestMain::trayEvents_data()
{
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<bool>("shownAfter"); // the window starts hidden
    QTest::newRow("left press") << QList<int>{QSystemTrayIcon::Trigger} << true;
    QTest::newRow("right press") << QList<int>{QSystemTrayIcon::Context} << true;
    QTest::newRow("two presses") << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::Context}
                                 << false;
    QTest::newRow("double-click: two toggles")
        << QList<int>{QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick} << false;
    QTest::newRow("middle button, unknown")
        << QList<int>{QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown} << false;
}

void TestMain::trayEvents()
{
    QFETCH(QList<int>, reasons);
    QFETCH(bool, shownAfter);
    SetTrayAvailableOverride(true);
    m_window->Form_Load(QStringLiteral("/AUTOSTART")); // no FTP data: stays visible
    m_window->HideMainWindow();
    QVERIFY(!m_window->isVisible());
    for (const int reason : reasons)
        TrayWindowProc(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(m_window->isVisible(), shownAfter);
    SetTrayAvailableOverride(std::nullopt);
}

void TestMain::trayTip()
{
    QCOMPARE(TrayTip(QString(70, QLatin1Char('x'))), QString(63, QLatin1Char('x')));
    QCOMPARE(TrayTip(QStringLiteral("Homeflag (aktiviert)")),
             QStringLiteral("Homeflag (aktiviert)"));
    m_window->Form_Load(QString());
    QVERIFY(TrayIcon());
    QCOMPARE(TrayIcon()->toolTip(), QStringLiteral("Homeflag"));
    m_window->AppActiveChk->click();
    QCOMPARE(TrayIcon()->toolTip(), QStringLiteral("Homeflag (aktiviert)"));
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[1]->click();
    QVERIFY(!TrayIcon()); // removed at shut-down
}

void TestMain::settingsFirstStart()
{
    m_window->Form_Load(QString());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(m_window->FtpTB[i]->text(), QString());
    QCOMPARE(m_window->FtpTB[6]->text(), QStringLiteral("1"));
    QVERIFY(m_window->AccessTypOpt[0]->isChecked());
    QVERIFY(m_window->UpdateTypOpt[0]->isChecked());
    QVERIFY(!m_window->PassivChk->isChecked() && !m_window->InviteViaEmailChk->isChecked());
    QVERIFY(!m_window->Command1[6]->isEnabled());
    const QString id = m_window->Engine().State.InstallationId;
    QCOMPARE(id.size(), 24);
    QVERIFY(id.startsWith(QStringLiteral("KQ")));

    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[1]->click();
    const QString file = m_home->filePath("config/Quillsoft Software/Homeflag.conf");
    QVERIFY(QFile::exists(file));
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::Permissions());
    for (const char *key : {"FTP", "Speed", "Invite", "AccessType", "UpdateType", "Passiv"})
        QVERIFY2(
            !GetAppSetting(QString::fromLatin1(key), QStringLiteral("fehlt")).startsWith("fehlt"),
            key);
    QCOMPARE(GetAppSetting(QStringLiteral("InviteData"), QStringLiteral("fehlt")),
             QStringLiteral("fehlt"));
    QCOMPARE(ScrambleText(GetAppSetting(QStringLiteral("Speed"), QString()), 0), id);
}

void TestMain::settingsLoad_data()
{
    QTest::addColumn<QString>("ftp"); // the joined text before scrambling
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("boxes"); // FtpTB(0) to FtpTB(6) after the load
    QTest::addColumn<bool>("lan");
    QTest::addColumn<bool>("timer");
    QTest::addColumn<int>("seconds");

    const QStringList filled{"ftp.example.org", "web", "ich", "pw", "/w.html", "ip.html"};
    QTest::newRow("seven pieces, no final TAB")
        << "ftp.example.org\tweb\tich\tpw\t/w.html\tip.html\t12.5"
        << "3"
        << "2" << (filled + QStringList{"12"}) << true << false << 720;
    QTest::newRow("five TABs") << "a\tb\tc\td\te\tf"
                               << "1"
                               << "1" << QStringList{"", "", "", "", "", "", "1"} << true << true
                               << 60;
    QTest::newRow("interval 13.5") << filled.join('\t') + "\t13.5\t"
                                   << "0"
                                   << "1" << (filled + QStringList{"14"}) << false << true << 840;
    QTest::newRow("interval 9999")
        << filled.join('\t') + "\t9999\t"
        << "0"
        << "0" << (filled + QStringList{"9999"}) << false << false << 599940;
    QTest::newRow("interval 10000") << filled.join('\t') + "\t10000\t"
                                    << "0"
                                    << "0" << (filled + QStringList{"1"}) << false << false << 60;
    QTest::newRow("interval abc") << filled.join('\t') + "\tabc\t"
                                  << "x"
                                  << "" << (filled + QStringList{"1"}) << false << false << 60;
    QTest::newRow("interval 0") << filled.join('\t') + "\t0\t"
                                << "0"
                                << "0" << (filled + QStringList{"1"}) << false << false << 60;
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
    SaveAppSetting(QStringLiteral("FTP"), ScrambleText(ftp, -1));
    SaveAppSetting(QStringLiteral("AccessType"), access);
    SaveAppSetting(QStringLiteral("UpdateType"), update);
    m_window->Form_Load(QString());
    for (int i = 0; i < 7; ++i)
        QCOMPARE(m_window->FtpTB[i]->text(), boxes[i]);
    QCOMPARE(m_window->AccessTypOpt[1]->isChecked(), lan);
    QCOMPARE(m_window->UpdateTypOpt[1]->isChecked(), timer);
    QCOMPARE(m_window->Engine().State.IntervalSeconds, seconds);
    QVERIFY(!m_window->AppActiveChk->isChecked()); // never stored, off at every start
}

// Typed once, back after a restart; blanks go from the stored copy only.
void TestMain::settingsRoundTrip()
{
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
    m_window->Command1[1]->click();
    QCOMPARE(m_window->FtpTB[0]->text(), QStringLiteral(" ftp.example.org "));

    Main second;
    second.Form_Load(QString());
    QCOMPARE(second.FtpTB[0]->text(), QStringLiteral("ftp.example.org"));
    QCOMPARE(second.FtpTB[1]->text(), QStringLiteral("web"));
    QCOMPARE(second.FtpTB[2]->text(), QStringLiteral("ich"));
    QCOMPARE(second.FtpTB[3]->text(), QStringLiteral("Pass wort"));
    QCOMPARE(second.FtpTB[6]->text(), QStringLiteral("7"));
    QCOMPARE(second.Engine().State.IntervalSeconds, 420);
    QVERIFY(second.AccessTypOpt[1]->isChecked() && second.UpdateTypOpt[1]->isChecked());
    QVERIFY(second.PassivChk->isChecked() && second.InviteViaEmailChk->isChecked());
    QVERIFY(second.Command1[6]->isEnabled());
    QCOMPARE(second.Engine().State.InstallationId, id);
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    second.Command1[1]->click();
}

void TestMain::inviteDialog()
{
    m_window->Form_Load(QString());
    MailInviteDlg *dialog = m_window->InviteDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Homeflag - Einladungseinstellungen"));
    QCOMPARE(dialog->inviteTB[1]->echoMode(), QLineEdit::Password);
    for (QLineEdit *box : {dialog->inviteTB[1], m_window->FtpTB[3]})
        QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box),
                 int('*'));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    QTest::keyClicks(dialog->inviteTB[0], QString(120, QLatin1Char('a')));
    QCOMPARE(dialog->inviteTB[0]->text().size(), 100);
    dialog->inviteTB[2]->setText(QStringLiteral(" x@example.org\ty@example.org "));
    QCOMPARE(dialog->inviteTB[2]->text(), QStringLiteral(" x@example.org y@example.org "));
    dialog->messageTB->setPlainText(QString(310, QLatin1Char('m')));
    QCOMPARE(dialog->messageTB->toPlainText().size(), 300);
    dialog->messageTB->setPlainText(QStringLiteral("Hallo\nNeu: %IP%\t!"));
    QCOMPARE(dialog->Text(3), QStringLiteral("Hallo\nNeu: %IP% !"));
    dialog->inviteTB[1]->setText(QStringLiteral("geheim"));

    QVERIFY(GetAppSetting(QStringLiteral("InviteData"), QString()).isEmpty());
    dialog->OKButton->click();
    QVERIFY(!dialog->isVisible());
    const QStringList fields =
        ScrambleText(GetAppSetting(QStringLiteral("InviteData"), QString()), 0).split('\t');
    QCOMPARE(fields.value(0), QString(100, QLatin1Char('a')));
    QCOMPARE(fields.value(2), QStringLiteral("x@example.org y@example.org"));
    QCOMPARE(fields.value(3), QStringLiteral("Hallo\nNeu: %IP% !"));
    QCOMPARE(m_window->InviteText(2), QStringLiteral(" x@example.org y@example.org "));
}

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
    QCOMPARE(m_window->InviteText(0), QStringLiteral("bestaetigt@example.org"));
}

void TestMain::autostartCheckBox()
{
    const QString entry = m_home->filePath("config/autostart/Homeflag.desktop");
    m_window->Form_Load(QString());
    QVERIFY(!m_window->AutoStartChk->isChecked());
    QVERIFY(!QFile::exists(entry)); // the first start writes nothing

    m_window->AutoStartChk->click();
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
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
    QCOMPARE(QFile(entry).size(), before.size());
    QVERIFY(old.readAll() == before);
}

void TestMain::wrapperFileChoice()
{
    m_window->Form_Load(QString());
    m_window->AppActiveChk->setCheckState(Qt::Checked);

    FileDialog::SetNextResult(QString()); // cancelled
    m_window->Command1[5]->click();
    const FileDialog::Request request = FileDialog::LastRequest();
    QCOMPARE(request.title, QStringLiteral("IP-Wrapper-Datei auswählen"));
    QCOMPARE(request.filters.size(), 5);
    QCOMPARE(request.filters[0], (QPair<QString, QString>{"Alle (*.*)", "*.*"}));
    QCOMPARE(request.filters[3], (QPair<QString, QString>{"PHP (.php, .php3, .php4)", "*.php*"}));
    QCOMPARE(request.selectedFilter, 1);
    QCOMPARE(request.initialFolder, AppFolder() + QStringLiteral("Musterdateien"));
    QVERIFY(request.presetFile.isEmpty());
    QVERIFY(m_window->AppActiveChk->isChecked()); // nothing changed
    QVERIFY(m_window->FtpTB[4]->text().isEmpty());

    FileDialog::SetNextResult(QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[5]->click();
    QCOMPARE(m_window->FtpTB[4]->text(), QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
    QCOMPARE(m_window->FtpTB[5]->text(), QStringLiteral("seite.html"));
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Soll der Name der lokalen Wrapper-Datei (seite.html)\rfür die "
                            "hochzuladende Datei übernommen werden?\r\r(Achten Sie bitte auf "
                            "Gross-/Kleinschreibung)"));

    FileDialog::SetNextResult(QString());
    m_window->Command1[5]->click();
    QCOMPARE(FileDialog::LastRequest().presetFile,
             QStringLiteral("/home/ich/Daten/seite(beispiel).html"));
}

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
    if (started)
        m_window->Form_Load(QString());
    else
        m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->FtpTB[5]->setText(remoteName);
    m_window->FtpTB[4]->setFocus();
    QTest::keyClicks(m_window->FtpTB[4], QStringLiteral("/d/seite (kopie)x.htm"));
    MessageBox::SetNextAnswer(MsgAnswer::No);
    Leave(m_window->FtpTB[4]);
    QCOMPARE(MessageBox::PendingAnswers(), asked ? 0 : 1);
    if (asked)
        QVERIFY(MessageBox::LastText().startsWith(
            QStringLiteral("Soll der Name der lokalen Wrapper-Datei (seite .htm)\r")));
    QCOMPARE(m_window->FtpTB[5]->text(), remoteName); // No changes nothing
}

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
    QFile program(m_home->filePath("homeflag"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    QVERIFY(program.setFileTime(QDateTime::currentDateTime().addDays(-age),
                                QFileDevice::FileModificationTime));
    program.close();
    const QRect bannerPlace = m_window->Image1->geometry();
    m_window->ChooseBanner(program.fileName());
    QCOMPARE(m_window->Image1->isVisibleTo(m_window.get()), maker);
    QCOMPARE(m_window->Image2->isVisibleTo(m_window.get()), !maker);
    if (!maker)
        QCOMPARE(m_window->Image2->geometry(), bannerPlace);
}

void TestMain::windowPlacement()
{
    m_window->Form_Load(QString());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred before it is shown, when only its inner size is known.
    QCOMPARE(m_window->pos(), QPoint((screen.width() - m_window->width()) / 2,
                                     (screen.height() - m_window->height()) / 2));
    m_window->move(30, 45);
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    m_window->Command1[1]->click();
    QCOMPARE(GetAppSetting(QStringLiteral("_Top"), -1), QStringLiteral("675"));
    QCOMPARE(GetAppSetting(QStringLiteral("_Left"), -1), QStringLiteral("450"));
    {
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

    SaveAppSetting(QStringLiteral("_Left"), screen.width() * 15); // off the screen: centred
    Main third;
    third.Form_Load(QString());
    QCOMPARE(third.pos().x(), (screen.width() - third.width()) / 2);
}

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
    QVERIFY(QDir().mkpath(path)); // a folder where the file belongs

    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Form_Load(QString());
    QCOMPARE(MessageBox::PendingAnswers(), 0);
    QVERIFY2(MessageBox::LastText().startsWith(QStringLiteral("Die Einstellungsdatei\r") + path +
                                               QStringLiteral("\rkann nicht gelesen werden (")),
             qPrintable(MessageBox::LastText()));
    QVERIFY(m_window->Tick.isActive()); // the program runs on with empty fields

    const QString failed =
        QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\r") + path + '\r';
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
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
    QCOMPARE(MessageBox::PendingAnswers(), box ? 1 : 2);
    if (box)
        QVERIFY(MessageBox::LastText().startsWith(failed));
    QVERIFY(QFileInfo(path).isDir());
}

void TestMain::helpMissing()
{
    // The tests' folder holds no help pages.
    MessageBox::SetNextAnswer(MsgAnswer::Ok);
    m_window->Command1[3]->click();
    QCOMPARE(MessageBox::LastText(),
             QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."));
}

void TestMain::aboutDialog()
{
    const QString first = AboutText(AppVersionStrFor(2, 5, 13, 256), 2031).split(QChar(13)).first();
    QCOMPARE(first,
             QStringLiteral("Homeflag (V2.5) – Verbindet Ihren Heim-Web-Server mit dem Internet"));
    QVERIFY(AboutText(AppVersionStrFor(2, 5, 120, 256), 2031)
                .startsWith(QStringLiteral("Homeflag (V2.5a) – ")));
    const QStringList paragraphs =
        AboutText(QStringLiteral(" (V2.5)"), 2031).split(QStringLiteral("\r\r"));
    QCOMPARE(paragraphs.size(), 3);
    QVERIFY(paragraphs[1].endsWith(QStringLiteral("–2031 Quillsoft Software")) ||
            paragraphs[1].endsWith(QStringLiteral("2031")));
    QVERIFY(paragraphs[2].endsWith(QStringLiteral("Web-Site unter www.quillsoft.example")));
    QVERIFY(UpdateQuery().startsWith(
        QStringLiteral("www.quillsoft.example/?find_update&app=homeflag&ver=2.5.13&win=")));
    QVERIFY(SupportMail().startsWith(QStringLiteral(
        "mailto:support@quillsoft.example?subject=Ihre Software Homeflag (V2.5) unter Windows ")));

    QStringList opened;
    SetShellOpenHook([&opened](const QString &target, int16_t) { opened << target; });
    m_window->Command1[2]->click();
    auto *about = qobject_cast<InfoFormFreeware *>(m_window->About());
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("Info über Homeflag"));
    QVERIFY(!about->isModal());
    about->Btn[0]->click();
    about->Btn[1]->click();
    QCOMPARE(opened, (QStringList{UpdateQuery(), SupportMail()}));
    about->Btn[2]->click();
    QTRY_VERIFY(!m_window->About()); // deleted; the next "Info" makes a new one
    SetShellOpenHook({});
}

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
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HOMEFLAG_EXE), {});
    QVERIFY(program.waitForStarted());
    const QString lock = runtime + QStringLiteral("/homeflag.lock");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 10000);
    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(lock));
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"
