// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the settings by name: the decisions as tables, and
// the real program reading and writing what the window reads and writes.
#include "CommandLine.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "SettingNames.h"
#include "Settings.h"
#include "TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void setting_data();
    void setting();
    void shownAsTheWindowSavedIt();
    void passwordFromStandardInput();
    void refusedWhileRunning();
    void copyLeftByAnAbruptEnd_data();
    void copyLeftByAnAbruptEnd();
    void speaksTheSystemLanguage_data();
    void speaksTheSystemLanguage();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run Program(const QStringList &arguments, const QByteArray &input = {},
                const QProcessEnvironment &environment =
                    QProcessEnvironment::systemEnvironment()) const;
    QByteArray SettingsBytes() const;

    std::unique_ptr<TemporaryHome> m_home;
    QString m_wrapper;
};

void TestCommands::initTestCase()
{
    // Never the user's keyring: without a session bus the passwords stay in the file.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The texts compared below are the German ones.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
}

void TestCommands::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_wrapper = m_home->filePath(QStringLiteral("seite.html"));
    QFile wrapper(m_wrapper);
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("<a href=\"http://%IP%/\">daheim</a>\n");
}

void TestCommands::cleanup()
{
    m_home.reset();
}

TestCommands::Run TestCommands::Program(const QStringList &arguments, const QByteArray &input,
                                        const QProcessEnvironment &environment) const
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(HOMEFLAG_EXE), arguments);
    Run run;
    if (!program.waitForStarted())
        return run;
    program.write(input);
    program.closeWriteChannel();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

QByteArray TestCommands::SettingsBytes() const
{
    QFile file(m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCommands::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("trust");

    const auto row = [](const char *tag, const QStringList &arguments, RunMode mode,
                        const QString &name = {}, const QString &value = {}, bool trust = false) {
        QTest::newRow(tag) << arguments << int(mode) << name << value << trust;
    };
    // What started the window before starts it now.
    row("nothing", {}, RunMode::Desktop);
    row("/autostart, any case, blanks", {QStringLiteral(" /autostart ")}, RunMode::Desktop);
    row("--autostart", {QStringLiteral("--autostart")}, RunMode::Desktop);
    row("Qt's own option", {QStringLiteral("-platform"), QStringLiteral("offscreen")},
        RunMode::Desktop);
    // A session manager restarts the window so, and Qt takes "-style=...".
    row("Qt's options around /autostart",
        {QStringLiteral("-session"), QStringLiteral("1a2b"), QStringLiteral("/AUTOSTART"),
         QStringLiteral("-style=fusion")},
        RunMode::Desktop);
    row("-autostart", {QStringLiteral("-autostart")}, RunMode::Desktop);
    // One dash: the long option, never the window's.
    row("-headless", {QStringLiteral("-headless")}, RunMode::Headless);
    row("-help", {QStringLiteral("-help")}, RunMode::Help);
    row("-version", {QStringLiteral("-version")}, RunMode::Version);
    row("publish -trust", {QStringLiteral("publish"), QStringLiteral("-trust")}, RunMode::Publish,
        {}, {}, true);
    row("--headless", {QStringLiteral("--headless")}, RunMode::Headless);
    row("publish", {QStringLiteral("publish")}, RunMode::Publish);
    row("publish --trust", {QStringLiteral("publish"), QStringLiteral("--trust")}, RunMode::Publish,
        {}, {}, true);
    row("config show", {QStringLiteral("config"), QStringLiteral("show")}, RunMode::ConfigShow);
    row("config set",
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("user"),
         QStringLiteral("ich")},
        RunMode::ConfigSet, QStringLiteral("user"), QStringLiteral("ich"));
    row("value from standard input",
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("password"),
         QStringLiteral("-")},
        RunMode::ConfigSet, QStringLiteral("password"), QStringLiteral("-"));
    row("value that looks like an option, after --",
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("--"),
         QStringLiteral("invite-message"), QStringLiteral("-x-")},
        RunMode::ConfigSet, QStringLiteral("invite-message"), QStringLiteral("-x-"));
    row("--help", {QStringLiteral("--help")}, RunMode::Help);
    row("-h", {QStringLiteral("-h")}, RunMode::Help);
    row("--version", {QStringLiteral("--version")}, RunMode::Version);
    // Wrong usage
    row("unknown command", {QStringLiteral("pubish")}, RunMode::UsageError);
    row("unknown option", {QStringLiteral("--headles")}, RunMode::UsageError);
    row("publish with a word", {QStringLiteral("publish"), QStringLiteral("jetzt")},
        RunMode::UsageError);
    row("--trust without publish", {QStringLiteral("--headless"), QStringLiteral("--trust")},
        RunMode::UsageError);
    row("config set without value",
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("user")},
        RunMode::UsageError);
    row("config alone", {QStringLiteral("config")}, RunMode::UsageError);
    row("unknown option with one dash", {QStringLiteral("-x")}, RunMode::UsageError);
    row("a dash alone", {QStringLiteral("-")}, RunMode::UsageError);
    row("unknown option after Qt's",
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-x")},
        RunMode::UsageError);
    row("unknown option after /autostart", {QStringLiteral("/autostart"), QStringLiteral("-x")},
        RunMode::UsageError);
    row("-autostart with another option",
        {QStringLiteral("-autostart"), QStringLiteral("--headless")}, RunMode::UsageError);
}

void TestCommands::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, trust);
    const Invocation invocation = ParseCommandLine(arguments);
    QCOMPARE(int(invocation.mode), mode);
    QCOMPARE(invocation.name, name);
    QCOMPARE(invocation.value, value);
    QCOMPARE(invocation.trust, trust);
    QCOMPARE(invocation.error.isEmpty(), mode != int(RunMode::UsageError));
}

void TestCommands::setting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");  // empty: refused with status 2
    QTest::addColumn<QString>("stored"); // what the window's loader reads, as "field=value"

    QTest::newRow("server") << "server"
                            << "ftp.example.org"
                            << "ftp.example.org"
                            << "ftp0=ftp.example.org";
    QTest::newRow("server with scheme and port") << "server"
                                                 << "sftp://host.example:2222"
                                                 << "sftp://host.example:2222"
                                                 << "ftp0=sftp://host.example:2222";
    QTest::newRow("server with a path") << "server"
                                        << "ftps://host.example/web"
                                        << ""
                                        << "";
    QTest::newRow("directory, blanks trimmed") << "directory"
                                               << "  /htdocs  "
                                               << "/htdocs"
                                               << "ftp1=/htdocs";
    QTest::newRow("user") << "user"
                          << "ich"
                          << "ich"
                          << "ftp2=ich";
    QTest::newRow("password, hidden") << "password"
                                      << "geheim" << kHiddenPassword << "ftp3=geheim";
    QTest::newRow("wrapper") << "wrapper"
                             << "%WRAPPER%"
                             << "%WRAPPER%"
                             << "ftp4=%WRAPPER%";
    QTest::newRow("wrapper missing") << "wrapper"
                                     << "/nirgends/seite.html"
                                     << ""
                                     << "";
    QTest::newRow("remote name") << "remote-name"
                                 << "index.html"
                                 << "index.html"
                                 << "ftp5=index.html";
    QTest::newRow("interval") << "interval"
                              << "9999"
                              << "9999"
                              << "interval=599940";
    QTest::newRow("interval 0") << "interval"
                                << "0"
                                << ""
                                << "";
    QTest::newRow("interval 10000") << "interval"
                                    << "10000"
                                    << ""
                                    << "";
    QTest::newRow("interval not a number") << "interval"
                                           << "oft"
                                           << ""
                                           << "";
    QTest::newRow("access lan") << "access"
                                << "lan"
                                << "lan"
                                << "access=1";
    QTest::newRow("access other") << "access"
                                  << "wlan"
                                  << ""
                                  << "";
    QTest::newRow("update timer") << "update"
                                  << "TIMER"
                                  << "timer"
                                  << "update=1";
    QTest::newRow("passive") << "passive"
                             << "ja"
                             << "1"
                             << "passive=1";
    QTest::newRow("passive other") << "passive"
                                   << "vielleicht"
                                   << ""
                                   << "";
    QTest::newRow("active off") << "active"
                                << "0"
                                << "0"
                                << "";
    QTest::newRow("invite") << "invite"
                            << "1"
                            << "1"
                            << "invite=1";
    QTest::newRow("invite sender") << "invite-sender"
                                   << "ich@centermail.example"
                                   << "ich@centermail.example"
                                   << "invite0=ich@centermail.example";
    QTest::newRow("invite password, hidden") << "invite-password"
                                             << "pst" << kHiddenPassword << "invite1=pst";
    QTest::newRow("message with umlauts") << "invite-message"
                                          << "Neue IP: %ip% – grüß"
                                          << "Neue IP: %ip% – grüß"
                                          << "invite3=Neue IP: %ip% – grüß";
    QTest::newRow("mail server") << "invite-smtp"
                                 << "smtps://mail.example.org"
                                 << "smtps://mail.example.org"
                                 << "smtp=smtps://mail.example.org";
    QTest::newRow("mail server with a path") << "invite-smtp"
                                             << "smtp://mail.example.org/x"
                                             << ""
                                             << "";
    QTest::newRow("recipient, not an address") << "invite-recipients"
                                               << "du@example.org du"
                                               << ""
                                               << "";
    QTest::newRow("recipient with a header") << "invite-recipients"
                                             << "du@example.org\nBcc: x@example.org"
                                             << ""
                                             << "";
    QTest::newRow("TAB") << "user"
                         << "i\tch"
                         << ""
                         << "";
    QTest::newRow("unknown name") << "colour"
                                  << "blau"
                                  << ""
                                  << "";
}

// config set, then the window's loader and config show; a refused value
// writes nothing at all.
void TestCommands::setting()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    value.replace(QStringLiteral("%WRAPPER%"), m_wrapper);
    shown.replace(QStringLiteral("%WRAPPER%"), m_wrapper);
    stored.replace(QStringLiteral("%WRAPPER%"), m_wrapper);
    QCOMPARE(Program({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("user"),
                      QStringLiteral("vorher")})
                 .exitCode,
             0);
    const QByteArray before = SettingsBytes();

    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"), name, value});
    if (shown.isEmpty()) {
        QCOMPARE(set.exitCode, 2);
        QVERIFY(!set.err.isEmpty());
        QCOMPARE(SettingsBytes(), before);
        return;
    }
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));

    const StoredSettings loaded = LoadSettings();
    QCOMPARE(loaded.readProblem, QString());
    const QString field = stored.section(QLatin1Char('='), 0, 0);
    const QString expected = stored.section(QLatin1Char('='), 1);
    if (field.startsWith(QLatin1String("ftp")))
        QCOMPARE(loaded.ftp[field.mid(3).toInt()], expected);
    else if (field.startsWith(QLatin1String("invite")) && field.size() == 7)
        QCOMPARE(loaded.invite[field.mid(6).toInt()], expected);
    else if (field == QLatin1String("smtp"))
        QCOMPARE(loaded.inviteSmtp, expected);
    else if (field == QLatin1String("interval"))
        QCOMPARE(QString::number(loaded.intervalSeconds), expected);
    else if (field == QLatin1String("access"))
        QCOMPARE(QString::number(loaded.accessType), expected);
    else if (field == QLatin1String("update"))
        QCOMPARE(QString::number(loaded.updateType), expected);
    else if (field == QLatin1String("passive"))
        QCOMPARE(QString::number(loaded.passive), expected);
    else if (field == QLatin1String("invite"))
        QCOMPARE(QString::number(loaded.inviteChecked), expected);
    QCOMPARE(loaded.ftp[2], name == QLatin1String("user") ? value : QStringLiteral("vorher"));

    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, 0);
    QVERIFY2(show.out.split(QLatin1Char('\n')).contains(name + QLatin1Char('=') + shown),
             qPrintable(show.out));
}

// What the window stores at its end (PersistSettings) is what config show
// prints, every name once, the passwords never in clear.
void TestCommands::shownAsTheWindowSavedIt()
{
    StoredSettings window;
    window.ftp = {QStringLiteral("ftpes://ftp.example.org"),
                  QStringLiteral("web"),
                  QStringLiteral("ich"),
                  QStringLiteral("Passw0rt!"),
                  m_wrapper,
                  QStringLiteral("ip.html"),
                  QStringLiteral("15")};
    window.accessType = 1;
    window.updateType = 1;
    window.passive = 1;
    window.inviteChecked = 1;
    window.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    QVERIFY(SaveMainSettings(window));
    QVERIFY(
        SaveInviteSettings({QStringLiteral("ich@centermail.example"), QStringLiteral("MailGeheim"),
                            QStringLiteral("du@example.org"), QStringLiteral("Hallo %ip%")}));

    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, 0);
    const QStringList expected = {QStringLiteral("server=ftpes://ftp.example.org"),
                                  QStringLiteral("directory=web"),
                                  QStringLiteral("user=ich"),
                                  QStringLiteral("password=********"),
                                  QStringLiteral("wrapper=") + m_wrapper,
                                  QStringLiteral("remote-name=ip.html"),
                                  QStringLiteral("interval=15"),
                                  QStringLiteral("access=lan"),
                                  QStringLiteral("update=timer"),
                                  QStringLiteral("passive=1"),
                                  QStringLiteral("active=1"),
                                  QStringLiteral("invite=1"),
                                  QStringLiteral("invite-sender=ich@centermail.example"),
                                  QStringLiteral("invite-password=********"),
                                  QStringLiteral("invite-recipients=du@example.org"),
                                  QStringLiteral("invite-message=Hallo %ip%"),
                                  QStringLiteral("invite-smtp="),
                                  QString()};
    QCOMPARE(show.out.split(QLatin1Char('\n')), expected);
    QVERIFY(!show.out.contains(QStringLiteral("Passw0rt")) && !show.out.contains("MailGeheim"));
}

// "-" takes the password from standard input, so that it is in no process
// list and no shell history; it is stored as the window stores it.
void TestCommands::passwordFromStandardInput()
{
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("password"), QStringLiteral("-")},
                            "Kenn wort$1\n");
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    QCOMPARE(LoadSettings().ftp[3], QStringLiteral("Kenn wort$1"));
    QVERIFY(!set.out.contains(QStringLiteral("Kenn")) && !set.err.contains(QStringLiteral("Kenn")));
}

// While a Homeflag runs (window or service: the same lock), config set and a
// second service refuse with a message; show still works.
void TestCommands::refusedWhileRunning()
{
    QCOMPARE(Program({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("user"),
                      QStringLiteral("vorher")})
                 .exitCode,
             0);
    const QByteArray before = SettingsBytes();
    const std::unique_ptr<QLockFile> running = LockSingleInstance();
    QVERIFY(running);

    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("user"), QStringLiteral("nachher")});
    QCOMPARE(set.exitCode, 1);
    QVERIFY2(set.err.contains(QStringLiteral("läuft für diesen Benutzer bereits")),
             qPrintable(set.err));
    QCOMPARE(SettingsBytes(), before);

    const Run service = Program({QStringLiteral("--headless")});
    QCOMPARE(service.exitCode, 1);
    QVERIFY2(service.err.contains(QStringLiteral("läuft für diesen Benutzer bereits")),
             qPrintable(service.err));

    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, 0);
    QVERIFY(show.out.contains(QStringLiteral("user=vorher\n")));
}

void TestCommands::copyLeftByAnAbruptEnd_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("serverSilent");
    QTest::newRow("kill -9") << true << false;
    QTest::newRow("SIGTERM, the server silent") << false << true;
    QTest::newRow("SIGTERM") << false << false;
}

// A publication that ends in the middle of its upload: the half-uploaded
// copy is on record in the settings from before its transfer began. A signal
// removes it at once where the server answers; else, and after a kill, the
// next publication to that server removes it.
void TestCommands::copyLeftByAnAbruptEnd()
{
    QFETCH(bool, killed);
    QFETCH(bool, serverSilent);
    FtpServer::Options options;
    options.stallAfter = 64 * 1024;
    FtpServer ftp(options);
    QCOMPARE(ftp.start(), QString());
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    StoredSettings stored;
    stored.ftp = {ftp.serverName(),   QString(), options.user,
                  options.password,   m_wrapper, QStringLiteral("ip.html"),
                  QStringLiteral("5")};
    stored.accessType = 1;
    stored.passive = 1;
    QVERIFY(SaveMainSettings(stored));
    QVERIFY(SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString()));
    QFile wrapper(m_wrapper);
    QVERIFY(wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate));
    wrapper.write("%IP%" + QByteArray(8 * 1024 * 1024, 'x'));
    wrapper.close();

    QProcess program;
    program.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("publish")});
    const auto copies = [&ftp] { return ftp.files().filter(QRegularExpression("^KQ.*\\.tmp$")); };
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 20000);
    const QString copy = copies().first();
    QVERIFY2(SettingsBytes().contains(copy.toLatin1()), SettingsBytes().constData());
    if (serverSilent)
        ftp.suspend();
    if (killed)
        program.kill();
    else
        program.terminate();
    QVERIFY(program.waitForFinished(10000));
    ftp.resume();
    const bool left = killed || serverSilent;
    QCOMPARE(copies(), left ? QStringList{copy} : QStringList());
    QCOMPARE(SettingsBytes().contains(copy.toLatin1()), left);

    QVERIFY(wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate));
    wrapper.write("%IP%");
    wrapper.close();
    const Run next = Program({QStringLiteral("publish")});
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
    QCOMPARE(ftp.files(), QStringList{QStringLiteral("ip.html")});
    QCOMPARE(ftp.fileContent("ip.html"), QByteArray("84.1.2.3"));
    QVERIFY(!SettingsBytes().contains(copy.toLatin1()));
}

void TestCommands::speaksTheSystemLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // stdout where it starts so, else all of stderr

    const QStringList unknown{QStringLiteral("pubish")};
    const QStringList interval{QStringLiteral("config"), QStringLiteral("set"),
                               QStringLiteral("interval"), QStringLiteral("0")};
    const QStringList show{QStringLiteral("config"), QStringLiteral("show")};
    QTest::newRow("German help") << "de_DE.UTF-8" << "" << QStringList{QStringLiteral("--help")}
                                 << 0 << "Homeflag veröffentlicht die öffentliche IP-Adresse";
    QTest::newRow("English help") << "en_US.UTF-8" << "" << QStringList{QStringLiteral("--help")}
                                  << 0 << "Homeflag publishes this computer's public IP address";
    QTest::newRow("German usage") << "de_AT.UTF-8" << "" << unknown << 2
                                  << "homeflag: Unbekannter Befehl: pubish\n"
                                     "Hilfe: homeflag --help\n";
    QTest::newRow("German, one dash") << "de_DE.UTF-8"
                                      << "" << QStringList{QStringLiteral("-x")} << 2
                                      << "homeflag: Unbekannte Option: x\n"
                                         "Hilfe: homeflag --help\n";
    QTest::newRow("C is English") << "C" << "" << unknown << 2
                                  << "homeflag: Unknown command: pubish\n"
                                     "Help: homeflag --help\n";
    QTest::newRow("German refusal") << "de_DE.UTF-8" << "" << interval << 2
                                    << "Das Update-Intervall ist eine Zahl von 1 bis 9999 "
                                       "(Minuten).\n";
    QTest::newRow("French desktop, English refusal")
        << "fr_FR.UTF-8" << "" << interval << 2
        << "The update interval is a number from 1 to 9999 (minutes).\n";
    QTest::newRow("LC_ALL before LANG") << "de_DE.UTF-8" << "en_GB.UTF-8" << interval << 2
                                        << "The update interval is a number from 1 to 9999 "
                                           "(minutes).\n";
    QTest::newRow("English, unreadable settings")
        << "en_US.UTF-8" << "" << show << 1
        << "The settings file %SETTINGS% cannot be read (a folder is in its place).\n";
    QTest::newRow("German, unreadable settings")
        << "de_DE.UTF-8" << "" << show << 1
        << "Die Einstellungsdatei %SETTINGS% kann nicht gelesen werden (an ihrer Stelle steht "
           "ein Ordner).\n";
}

// The command line speaks German on a German system, English on any other;
// German exactly as written.
void TestCommands::speaksTheSystemLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString settings = m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf"));
    if (says.contains(QStringLiteral("%SETTINGS%"))) {
        QVERIFY(QDir().mkpath(settings));
        says.replace(QStringLiteral("%SETTINGS%"), settings);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), lang);
    if (!lcAll.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), lcAll);

    const Run run = Program(arguments, {}, environment);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0)
        QVERIFY2(run.out.startsWith(says), qPrintable(run.out));
    else
        QCOMPARE(run.err, says);
}

QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
