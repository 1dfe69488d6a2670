// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the settings by name: the decisions as tables, and
// the real program reading and writing what the window reads and writes.
#include "CommandLine.h"
#include "DnsStub.h"
#include "FtpServer.h"
#include "History.h"
#include "HttpServer.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "LogLine.h"
#include "SettingNames.h"
#include "Settings.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void lockHolder_data();
    void lockHolder();
    void setting_data();
    void setting();
    void shownAsTheWindowSavedIt();
    void senderCheckedWithServer_data();
    void senderCheckedWithServer();
    void passwordFromStandardInput_data();
    void passwordFromStandardInput();
    void passwordOnCommandLine_data();
    void passwordOnCommandLine();
    void settingsModeAtStart_data();
    void settingsModeAtStart();
    void notDumpable_data();
    void notDumpable();
    void damagedFile_data();
    void damagedFile();
    void settingsNoFile();
    void saveFailures_data();
    void saveFailures();
    void refusedWhileRunning();
    void dnsNames();
    void dnsInvalidArguments_data();
    void dnsInvalidArguments();
    void waitsForAnotherConfigSet();
    void leftoverInstanceLock_data();
    void leftoverInstanceLock();
    void copyLeftByAnAbruptEnd_data();
    void copyLeftByAnAbruptEnd();
    void speaksTheSystemLanguage_data();
    void speaksTheSystemLanguage();
    void historyAfterPublish();
    void dohUrlSwitchedOff();
    void statusExitCode_data();
    void statusExitCode();
    void logLine_data();
    void logLine();
    void serviceLog_data();
    void serviceLog();
    void withoutDesktop_data();
    void withoutDesktop();

private:
    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run Program(
        const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) const;
    QByteArray SettingsBytes() const;
    QByteArray StateBytes() const; // the DNS names' state file
    QString SettingsPath() const;
    // A shell script in a user and mount namespace of its own, the program
    // as $H; exit status 77 where namespaces are not allowed.
    Run InNamespace(const QString &script) const;
    // "homeflag --headless" started and past its first log line.
    bool StartService(QProcess &service) const;

    std::unique_ptr<TemporaryHome> m_home;
    QString m_wrapper;
    TestCertificates m_certs;
    std::optional<AuthorityInEnvironment> m_authority; // for the programs started
};

void TestCommands::initTestCase()
{
    // Never the user's keyring: without a session bus the passwords stay in the file.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The texts compared below are the German ones.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    QCOMPARE(m_certs.create(), QString());
    m_authority.emplace(m_certs);
}

void TestCommands::init()
{
    m_home = std::make_unique<TemporaryHome>();
    QVERIFY(m_home->isValid());
    m_wrapper = m_home->filePath(QStringLiteral("seite.html"));
    QFile wrapper(m_wrapper);
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("<a href=\"http://%IP%/\">daheim</a>\n");
    QFile cjk(m_home->filePath(QStringLiteral("seite-中.html")));
    QVERIFY(cjk.open(QIODevice::WriteOnly));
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
    QFile file(SettingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestCommands::StateBytes() const
{
    QFile file(m_home->filePath(QStringLiteral("state/homeflag/dns-state.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString TestCommands::SettingsPath() const
{
    return m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf"));
}

TestCommands::Run TestCommands::InNamespace(const QString &script) const
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return {77, {}, {}};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("H"), QStringLiteral(HOMEFLAG_EXE));
    QProcess shell;
    shell.setProcessEnvironment(environment);
    // Mounts made there stay there.
    shell.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("--propagation"), QStringLiteral("private"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script});
    Run run;
    if (!shell.waitForStarted() || !shell.waitForFinished(30000)) {
        shell.kill();
        shell.waitForFinished();
        return run;
    }
    run.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    run.out = QString::fromUtf8(shell.readAllStandardOutput());
    run.err = QString::fromUtf8(shell.readAllStandardError());
    // unshare itself fails where the kernel allows no user namespace.
    if (run.exitCode == 1 && run.err.startsWith(QStringLiteral("unshare:")))
        run.exitCode = 77;
    return run;
}

bool TestCommands::StartService(QProcess &service) const
{
    service.setReadChannel(QProcess::StandardError);
    service.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("--headless")});
    if (!service.waitForStarted())
        return false;
    QByteArray log;
    while (!log.contains("Homeflag läuft ohne Fenster") && service.waitForReadyRead(10000))
        log += service.readAllStandardError();
    return log.contains("Homeflag läuft ohne Fenster");
}

void TestCommands::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QString>("fingerprint");

    const auto row = [](const char *tag, const QStringList &arguments, RunMode mode,
                        const QString &name = {}, const QString &value = {}, bool trust = false,
                        const QString &fingerprint = {}) {
        QTest::newRow(tag) << arguments << int(mode) << name << value << trust << fingerprint;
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
    row("publish --trust=fingerprint",
        {QStringLiteral("publish"), QStringLiteral("--trust=SHA256:abc+/DEF")}, RunMode::Publish,
        {}, {}, true, QStringLiteral("SHA256:abc+/DEF"));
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
    row("dns list", {"dns", "list"}, RunMode::DnsList);
    row("dns add with options",
        {"dns", "add", "noip", "heim.ddns.net", "--records", "both", "--user", "ich", "--secret",
         "-"},
        RunMode::DnsAdd, QStringLiteral("heim.ddns.net"));
    row("dns test", {"dns", "test", "heim.ddns.net"}, RunMode::DnsTest,
        QStringLiteral("heim.ddns.net"));
    row("history", {"history"}, RunMode::History);
    row("history --json -n 5", {"history", "--json", "-n", "5"}, RunMode::History);
    row("status --json", {"status", "--json"}, RunMode::Status);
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
    row("--trust= without a fingerprint", {QStringLiteral("publish"), QStringLiteral("--trust=")},
        RunMode::UsageError);
    row("--trust=fingerprint without publish",
        {QStringLiteral("config"), QStringLiteral("show"), QStringLiteral("--trust=AB")},
        RunMode::UsageError);
    row("config set without value",
        {QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("user")},
        RunMode::UsageError);
    row("config alone", {QStringLiteral("config")}, RunMode::UsageError);
    row("dns add without a name", {"dns", "add", "noip"}, RunMode::UsageError);
    row("a secret among the arguments",
        {"dns", "add", "noip", "heim.ddns.net", "--secret", "geheim"}, RunMode::UsageError);
    row("an option of dns add elsewhere", {"dns", "list", "--user", "ich"}, RunMode::UsageError);
    row("-n for status", {"status", "-n", "3"}, RunMode::UsageError);
    row("-n not a number", {"history", "-n", "viele"}, RunMode::UsageError);
    row("--json elsewhere", {"config", "show", "--json"}, RunMode::UsageError);
    row("status with a word", {"status", "jetzt"}, RunMode::UsageError);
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
    QFETCH(QString, fingerprint);
    const Invocation invocation = ParseCommandLine(arguments);
    QCOMPARE(int(invocation.mode), mode);
    QCOMPARE(invocation.name, name);
    QCOMPARE(invocation.value, value);
    QCOMPARE(invocation.trust, trust);
    QCOMPARE(invocation.trustFingerprint, fingerprint);
    QCOMPARE(invocation.error.isEmpty(), mode != int(RunMode::UsageError));
}

void TestCommands::lockHolder_data()
{
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<int>("mode"); // -1: no Homeflag
    QTest::newRow("window") << QStringList{"/usr/lib/x86_64-linux-gnu/homeflag/homeflag"}
                            << int(RunMode::Desktop);
    QTest::newRow("autostarted window")
        << QStringList{"homeflag", "/AUTOSTART"} << int(RunMode::Desktop);
    QTest::newRow("service") << QStringList{"/usr/bin/homeflag", "--headless"}
                             << int(RunMode::Headless);
    QTest::newRow("config set") << QStringList{"homeflag", "config", "set", "password", "-"}
                                << int(RunMode::ConfigSet);
    QTest::newRow("another program") << QStringList{"/usr/bin/python3", "homeflag"} << -1;
    QTest::newRow("unknown") << QStringList() << -1;
}

// What holds the single-instance lock, from the holder's command line.
void TestCommands::lockHolder()
{
    QFETCH(QStringList, commandLine);
    QFETCH(int, mode);
    const std::optional<RunMode> found = HomeflagRunMode(commandLine);
    QCOMPARE(found ? int(*found) : -1, mode);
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
    // What the file cannot hold, or every upload would refuse, is refused
    // rather than stored changed.
    QTest::newRow("password in Cyrillic") << "password"
                                          << "пароль"
                                          << ""
                                          << "";
    QTest::newRow("wrapper with a CJK name") << "wrapper"
                                             << "%CJK%"
                                             << ""
                                             << "";
    QTest::newRow("line break") << "user"
                                << "ich\nserver=x"
                                << ""
                                << "";
    QTest::newRow("message over two lines") << "invite-message"
                                            << "Hallo,\nneue IP: %IP%"
                                            << "Hallo,\\nneue IP: %IP%"
                                            << "invite3=Hallo,\nneue IP: %IP%";
    QTest::newRow("message with CR") << "invite-message"
                                     << "Hallo,\r\nneu"
                                     << ""
                                     << "";
    QTest::newRow("notifications off") << "notifications"
                                       << "aus"
                                       << "0"
                                       << "notifications=0";
    QTest::newRow("hook with arguments") << "hook"
                                         << "/usr/local/bin/melde \"neue Adresse\" -v"
                                         << "/usr/local/bin/melde \"neue Adresse\" -v"
                                         << "hook=/usr/local/bin/melde \"neue Adresse\" -v";
    QTest::newRow("hook with an open quote") << "hook"
                                             << "/usr/local/bin/melde \"neue"
                                             << ""
                                             << "";
    QTest::newRow("page URL") << "page-url"
                              << "https://example.org/heim.html"
                              << "https://example.org/heim.html"
                              << "pageurl=https://example.org/heim.html";
    QTest::newRow("page URL over FTP") << "page-url"
                                       << "ftp://example.org/heim.html"
                                       << ""
                                       << "";
    QTest::newRow("page URL with a password") << "page-url"
                                              << "https://ich:geheim@example.org/heim.html"
                                              << ""
                                              << "";
    QTest::newRow("own resolver") << "doh-url"
                                  << "https://dns.example.net/dns-query"
                                  << "https://dns.example.net/dns-query"
                                  << "dohurl=https://dns.example.net/dns-query";
    QTest::newRow("resolver over plain HTTP") << "doh-url"
                                              << "http://dns.example.net/dns-query"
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
    value.replace(QStringLiteral("%CJK%"), m_home->filePath(QStringLiteral("seite-中.html")));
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
    else if (field == QLatin1String("notifications"))
        QCOMPARE(QString::number(int(loaded.notifications)), expected);
    else if (field == QLatin1String("hook"))
        QCOMPARE(loaded.hook, expected);
    else if (field == QLatin1String("pageurl"))
        QCOMPARE(loaded.pageUrl, expected);
    else if (field == QLatin1String("dohurl"))
        QCOMPARE(loaded.dohUrl, expected);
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
                                  QStringLiteral("address-source=auto"),
                                  QStringLiteral("update=timer"),
                                  QStringLiteral("passive=1"),
                                  QStringLiteral("active=1"),
                                  QStringLiteral("invite=1"),
                                  QStringLiteral("invite-sender=ich@centermail.example"),
                                  QStringLiteral("invite-password=********"),
                                  QStringLiteral("invite-recipients=du@example.org"),
                                  QStringLiteral("invite-message=Hallo %ip%"),
                                  QStringLiteral("invite-smtp="),
                                  QStringLiteral("notifications=1"),
                                  QStringLiteral("hook="),
                                  QStringLiteral("page-url="),
                                  QStringLiteral("doh-url=https://cloudflare-dns.com/dns-query"),
                                  QString()};
    QCOMPARE(show.out.split(QLatin1Char('\n')), expected);
    QVERIFY(!show.out.contains(QStringLiteral("Passw0rt")) && !show.out.contains("MailGeheim"));
}

void TestCommands::senderCheckedWithServer_data()
{
    QTest::addColumn<QString>("sender"); // stored before
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("accepted");
    const QString server = QStringLiteral("smtps://mail.example.org");
    QTest::newRow("address") << "ich@example.org" << server << true;
    QTest::newRow("no sender yet") << "" << server << true;
    QTest::newRow("a name for the notification service") << "ich" << server << false;
    QTest::newRow("line feed at the end") << "ich@example.org\n" << server << false;
    QTest::newRow("server removed") << "ich"
                                    << "" << true;
}

// invite-smtp after invite-sender: with a server the stored sender becomes
// the login and MAIL FROM, so it is checked as the dialog's OK checks both.
void TestCommands::senderCheckedWithServer()
{
    QFETCH(QString, sender);
    QFETCH(QString, server);
    QFETCH(bool, accepted);
    StoredSettings settings;
    settings.invite[0] = sender;
    bool active = true;
    QString reason;
    QCOMPARE(ApplySetting(settings, active, QStringLiteral("invite-smtp"), server, &reason),
             accepted);
    QCOMPARE(settings.inviteSmtp, accepted ? server : QString());
    if (!accepted)
        QVERIFY2(reason.contains(QStringLiteral("invite-sender")), qPrintable(reason));
}

void TestCommands::passwordFromStandardInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("stored"); // empty: refused
    QTest::newRow("blank and dollar") << QByteArray("Kenn wort$1\n") << "Kenn wort$1";
    QTest::newRow("NUL") << QByteArray("Kenn\0wort\n", 10) << "";
    QTest::newRow("Cyrillic") << QByteArray("пароль\n") << "";
}

// "-" takes the password from standard input, so that it is in no process
// list and no shell history; it is stored as the window stores it, or
// refused as the window refuses it.
void TestCommands::passwordFromStandardInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, stored);
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("password"), QStringLiteral("-")},
                            input);
    QVERIFY(!set.out.contains(QStringLiteral("Kenn")) && !set.err.contains(QStringLiteral("Kenn")));
    if (stored.isEmpty()) {
        QCOMPARE(set.exitCode, 2);
        QVERIFY(SettingsBytes().isEmpty());
        return;
    }
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    QCOMPARE(LoadSettings().ftp[3], stored);
}

void TestCommands::passwordOnCommandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("warned");
    QTest::newRow("FTP password") << "password"
                                  << "Kennwort1" << QByteArray() << true;
    QTest::newRow("mail password") << "invite-password"
                                   << "Kennwort1" << QByteArray() << true;
    QTest::newRow("from standard input") << "password"
                                         << "-" << QByteArray("Kennwort1\n") << false;
    QTest::newRow("emptied") << "password"
                             << "" << QByteArray() << false;
}

// A password as a word on the command line is still stored, with a warning
// that names the safer way; the warning never repeats the password.
void TestCommands::passwordOnCommandLine()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, input);
    QFETCH(bool, warned);
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"), name, value}, input);
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));
    QCOMPARE(set.err.contains(QStringLiteral("homeflag config set %1 -").arg(name)), warned);
    QVERIFY(!set.err.contains(QStringLiteral("Kennwort1")));
    const StoredSettings stored = LoadSettings();
    const QString expected = value.isEmpty() ? QString() : QStringLiteral("Kennwort1");
    QCOMPARE(name == QLatin1String("password") ? stored.ftp[3] : stored.invite[1], expected);
}

void TestCommands::settingsModeAtStart_data()
{
    QTest::addColumn<QStringList>("arguments"); // empty: the service
    QTest::addColumn<QString>("kind");          // what stands at the settings path
    QTest::addColumn<int>("mode");              // of the settings, or the link's target, after
    const QStringList publish{QStringLiteral("publish")};
    const QStringList show{QStringLiteral("config"), QStringLiteral("show")};
    const QStringList refusedSet{QStringLiteral("config"), QStringLiteral("set"),
                                 QStringLiteral("interval"), QStringLiteral("0")};
    QTest::newRow("publish") << publish << "file" << 0600;
    QTest::newRow("service") << QStringList() << "file" << 0600;
    QTest::newRow("config set, value refused") << refusedSet << "file" << 0600;
    QTest::newRow("config show only reads") << show << "file" << 0644;
    QTest::newRow("publish, through a link") << publish << "link" << 0600;
    QTest::newRow("publish, a link to a FIFO") << publish << "fifo" << 0644;
}

// A settings file that others can read is made the owner's alone at the
// start of every run that may write it, as a save would; one that is only
// read stays as it is, and only a regular file is ever changed.
void TestCommands::settingsModeAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, kind);
    QFETCH(int, mode);
    // Complete apart from the FTP data, so that nothing is published nor saved.
    const QByteArray content =
        "[Homeflag]\nAktiv=0\nSpeed=" +
        ScrambleText(QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV"), 1).toLatin1() + '\n';
    QVERIFY(QDir().mkpath(QFileInfo(SettingsPath()).path()));
    const QString target = kind == QLatin1String("file")
                               ? SettingsPath()
                               : m_home->filePath(QStringLiteral("anderswo.conf"));
    const QByteArray targetName = QFile::encodeName(target);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(targetName.constData(), 0644) == 0);
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(::chmod(targetName.constData(), 0644) == 0);
    if (target != SettingsPath())
        QVERIFY(QFile::link(target, SettingsPath()));

    if (arguments.isEmpty()) {
        QProcess service;
        QVERIFY(StartService(service));
        service.kill();
        service.waitForFinished();
    } else {
        QVERIFY(Program(arguments).exitCode >= 0);
    }
    struct stat st = {};
    QVERIFY(::stat(targetName.constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(QFileInfo(SettingsPath()).isSymLink(), target != SettingsPath());
    if (kind != QLatin1String("fifo"))
        QCOMPARE(SettingsBytes(), content);
}

void TestCommands::notDumpable_data()
{
    QTest::addColumn<QString>("program"); // empty: homeflag --headless
    QTest::addColumn<bool>("dumpable");
    QTest::newRow("the service") << "" << false;
    // Shows that the owner tells the difference here.
    QTest::newRow("a program that does not ask") << "sleep" << true;
}

// The service holds the passwords: no core dump, no other process of the
// user may read its memory. The kernel shows it in the owner of the files in
// /proc/PID, which is root (of the user namespace) instead of the process's
// user and group.
void TestCommands::notDumpable()
{
    QFETCH(QString, program);
    QFETCH(bool, dumpable);
    QProcess process;
    // Root's processes belong to root anyway: a group of their own tells.
    const gid_t group = ::getegid() == 0 ? 65534 : ::getegid();
    if (::getegid() == 0)
        process.setChildProcessModifier([] {
            if (::setgid(65534) != 0)
                ::_exit(126);
        });
    if (program.isEmpty()) {
        QVERIFY(StartService(process));
    } else {
        process.start(program, {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
    }
    struct stat st = {};
    const QByteArray status = "/proc/" + QByteArray::number(process.processId()) + "/status";
    const bool looked = ::stat(status.constData(), &st) == 0;
    process.kill();
    process.waitForFinished();
    QVERIFY(looked);
    QCOMPARE(st.st_uid == ::geteuid() && st.st_gid == group, dumpable);
}

void TestCommands::damagedFile_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("unreadable"); // the key that cannot be read, if any
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("setExit");

    // Read by QSettings with a warning once; none of them is a failure.
    QTest::newRow("byte order mark") << "bom"
                                     << ""
                                     << "passive"
                                     << "0" << 0;
    QTest::newRow("stray line at the top") << "stray"
                                           << ""
                                           << "passive"
                                           << "0" << 0;
    QTest::newRow("garbage with a quote at the top") << "garbage"
                                                     << ""
                                                     << "server"
                                                     << "x.example" << 0;
    // Named, never written over; another value is saved beside it.
    QTest::newRow("open quote, another name") << "quote"
                                              << "AccessType"
                                              << "passive"
                                              << "0" << 0;
    QTest::newRow("open quote, its own name") << "quote"
                                              << "AccessType"
                                              << "access"
                                              << "lan" << 0;
    QTest::newRow("hex digit missing, another name") << "digit"
                                                     << "FTP"
                                                     << "passive"
                                                     << "0" << 0;
    // A field of the spoilt entry: writing it would empty the others.
    QTest::newRow("hex digit missing, a field of it") << "digit"
                                                      << "FTP"
                                                      << "server"
                                                      << "x.example" << 1;
}

// A settings file spoilt by hand: what can be read is read, what cannot is
// named and kept as it is, with every line that is not Homeflag's.
void TestCommands::damagedFile()
{
    QFETCH(QString, damage);
    QFETCH(QString, unreadable);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, setExit);
    const QByteArray ftp =
        ScrambleText(QStringLiteral("ftp.example.org\tweb\tich\tgeheim\t\tip.html\t5\t"), 1)
            .toLatin1();
    QByteArray prefix;
    QByteArray access = "AccessType=0";
    QByteArray ftpLine = "FTP=" + ftp;
    if (damage == QLatin1String("bom"))
        prefix = "\xEF\xBB\xBF";
    else if (damage == QLatin1String("stray"))
        prefix = "Homeflag-Einstellungen\n";
    else if (damage == QLatin1String("garbage"))
        prefix = "\x01\xFF\"unterbrochen\n";
    else if (damage == QLatin1String("quote"))
        access = "AccessType=\"0";
    else
        ftpLine.chop(1);
    const QByteArray foreign = "IpReportUrl=http://127.0.0.1:1/ ; von Hand";
    const QByteArray before = prefix + "[Homeflag]\n" + access + "\n" + ftpLine + "\n" + foreign +
                              "\nPassiv=1\nAktiv=0\n";
    QVERIFY(QDir().mkpath(QFileInfo(SettingsPath()).path()));
    QFile file(SettingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();

    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, unreadable.isEmpty() ? 0 : 1);
    const QStringList lines = show.out.split(QLatin1Char('\n'));
    if (unreadable.isEmpty()) {
        QCOMPARE(show.err, QString());
        QVERIFY2(lines.contains(QStringLiteral("server=ftp.example.org")), qPrintable(show.out));
    } else {
        QVERIFY2(show.err.startsWith(QStringLiteral("Der Eintrag %1 (").arg(unreadable)),
                 qPrintable(show.err));
        QVERIFY(show.err.contains(SettingsPath()));
        // Left out rather than shown empty.
        for (const QString &hidden : SettingsInKey(unreadable))
            QVERIFY2(std::none_of(lines.begin(), lines.end(),
                                  [&](const QString &line) {
                                      return line.startsWith(hidden + QLatin1Char('='));
                                  }),
                     qPrintable(show.out));
        QVERIFY(lines.contains(QStringLiteral("passive=1")));

        // The service says so in its log, and runs on.
        QProcess service;
        service.setReadChannel(QProcess::StandardError);
        service.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("--headless")});
        QVERIFY(service.waitForStarted());
        QString log;
        while (!log.contains(QStringLiteral("Automatisches IP-Publishing")) &&
               service.waitForReadyRead(10000))
            log += QString::fromUtf8(service.readAllStandardError());
        service.kill();
        service.waitForFinished();
        QVERIFY2(log.contains(QStringLiteral(" Der Eintrag %1 (").arg(unreadable)),
                 qPrintable(log));
        QVERIFY(SettingsBytes().split('\n').contains(unreadable == QLatin1String("FTP") ? ftpLine
                                                                                        : access));
    }

    const QByteArray beforeSet = SettingsBytes();
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"), name, value});
    QCOMPARE(set.exitCode, setExit);
    const QByteArray after = SettingsBytes();
    if (setExit != 0) {
        QVERIFY2(set.err.contains(QStringLiteral("Der Eintrag FTP (")), qPrintable(set.err));
        QCOMPARE(after, beforeSet);
        return;
    }
    QVERIFY2(!set.err.contains(QStringLiteral("gespeichert")), qPrintable(set.err));
    QVERIFY(after.startsWith(prefix + "[Homeflag]\n"));
    const QList<QByteArray> afterLines = after.split('\n');
    QVERIFY(afterLines.contains(foreign));
    const bool replaced = StoredKeyOfSetting(name) == unreadable;
    if (unreadable == QLatin1String("AccessType"))
        QCOMPARE(afterLines.contains(access), !replaced);
    if (unreadable == QLatin1String("FTP"))
        QVERIFY(afterLines.contains(ftpLine));
    const Run again = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(again.exitCode, unreadable.isEmpty() || replaced ? 0 : 1);
    QVERIFY2(again.out.contains(name + QLatin1Char('=') + value + QLatin1Char('\n')),
             qPrintable(again.out));
}

// Where the settings file is a FIFO nothing waits for a writer; where it is a
// link, the link stays and its target gets the values, owner only.
void TestCommands::settingsNoFile()
{
    QVERIFY(QDir().mkpath(QFileInfo(SettingsPath()).path()));
    const QByteArray fifo = QFile::encodeName(SettingsPath());
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, 1);
    QVERIFY2(show.err.contains(QStringLiteral("benannte Pipe (FIFO)")), qPrintable(show.err));
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("user"), QStringLiteral("ich")});
    QCOMPARE(set.exitCode, 1);
    struct stat st = {};
    QVERIFY(::stat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QVERIFY(QFile::remove(SettingsPath()));

    const QString target = m_home->filePath(QStringLiteral("dotfiles/homeflag.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(QFile::link(target, SettingsPath()));
    for (const char *user : {"ich", "du"}) {
        const Run linked = Program({QStringLiteral("config"), QStringLiteral("set"),
                                    QStringLiteral("user"), QLatin1String(user)});
        QVERIFY2(linked.exitCode == 0, qPrintable(linked.err));
    }
    QCOMPARE(QFileInfo(SettingsPath()).symLinkTarget(), target);
    QCOMPARE(LoadSettings().ftp[2], QStringLiteral("du"));
    QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void TestCommands::saveFailures_data()
{
    QTest::addColumn<QString>("setUp"); // run before "config set user nachher"
    QTest::addColumn<QString>("reason");
    const QString folder = QStringLiteral("mkdir -p \"$XDG_CONFIG_HOME\" && ");
    const QString before = QStringLiteral("\"$H\" config set user vorher || exit 90; ");
    QTest::newRow("disk full")
        << folder + "mount -t tmpfs -o size=64k tmpfs \"$XDG_CONFIG_HOME\" || exit 77; " + before +
               "dd if=/dev/zero of=\"$XDG_CONFIG_HOME/fill\" bs=4k 2>/dev/null; "
        << "kein Platz mehr auf dem Datenträger";
    QTest::newRow("read-only file system")
        << folder + before +
               "mount --bind \"$XDG_CONFIG_HOME\" \"$XDG_CONFIG_HOME\" && mount -o "
               "remount,bind,ro \"$XDG_CONFIG_HOME\" || exit 77; "
        << "das Dateisystem ist nur lesbar eingehängt";
    // A link to /dev/null keeps a program from storing settings; the device
    // here is bound into the test's folder, so that nothing can replace the
    // machine's own.
    QTest::newRow("link to a device")
        << folder + before +
               "touch \"$XDG_CONFIG_HOME/null\" && mount --bind /dev/null "
               "\"$XDG_CONFIG_HOME/null\" || exit 77; f=\"$XDG_CONFIG_HOME/Quillsoft "
               "Software/Homeflag.conf\"; rm \"$f\" && ln -s ../null \"$f\" || exit 91; "
        << "an ihrer Stelle steht ein Gerät statt einer Datei; sie verweist auf ";
}

// A save that fails names its cause and changes nothing; a device is neither
// read nor replaced.
void TestCommands::saveFailures()
{
    QFETCH(QString, setUp);
    QFETCH(QString, reason);
    const Run run = InNamespace(
        setUp +
        QStringLiteral("\"$H\" config set user nachher; rc=$?; "
                       "f=\"$XDG_CONFIG_HOME/Quillsoft Software/Homeflag.conf\"; "
                       "if [ -L \"$f\" ]; then [ -c \"$f\" ] || exit 92; "
                       "else \"$H\" config show 2>/dev/null | grep -qx user=vorher || exit 93; fi; "
                       "exit $rc"));
    if (run.exitCode == 77)
        QSKIP("needs a user and mount namespace of its own (unshare -rm)");
    QVERIFY2(run.exitCode == 1, qPrintable(QString::number(run.exitCode) + run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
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
    // Started without the session's runtime folder (sudo -u, cron): the same lock.
    QProcessEnvironment noRuntime = QProcessEnvironment::systemEnvironment();
    noRuntime.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const QStringList &arguments :
         {QStringList{"config", "set", "user", "nachher"}, QStringList{"--headless"}}) {
        const Run refused = Program(arguments, {}, noRuntime);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("läuft für diesen Benutzer bereits")),
                 qPrintable(refused.err));
    }

    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QCOMPARE(show.exitCode, 0);
    QVERIFY(show.out.contains(QStringLiteral("user=vorher\n")));

    // The DNS names too; only their list works meanwhile.
    for (const QStringList &dns :
         {QStringList{"dns", "add", "duckdns", "heim.duckdns.org", "--secret", "-"},
          QStringList{"dns", "remove", "heim.duckdns.org"},
          QStringList{"dns", "test", "heim.duckdns.org"}}) {
        const Run refused = Program(dns, "token\n");
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("läuft für diesen Benutzer bereits")),
                 qPrintable(refused.err));
    }
    QCOMPARE(SettingsBytes(), before);
    QCOMPARE(Program({"dns", "list"}).exitCode, 0);
}

// A name added with its secret from standard input: the secret is in no
// output, not in config show and not in clear in the file; dns test sends
// one update with the address a publication would learn (here from the
// IP-report service) and records the provider's reply; a refused one ends
// with 1; removed, the name is gone with its line.
void TestCommands::dnsNames()
{
    DnsStub stub(m_certs.certFile(TestCertificates::Signed),
                 m_certs.keyFile(TestCertificates::Signed));
    QVERIFY(stub.setScript({{"dyndns2", QJsonObject{{"user", "heim@example.org"},
                                                    {"password", "geheim-1"},
                                                    {"reply", "good"}}}}));
    QCOMPARE(stub.start(), QString());
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    QVERIFY(SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString()));
    QVERIFY(SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services")));
    // The preset's public URL replaced by the stub, as a user may do by hand.
    QVERIFY(SaveAppSetting(QStringLiteral("DnsUrl_noip"), stub.url("/nic/update").toString()));
    QCOMPARE(Program({"config", "set", "access", "lan"}).exitCode, 0);

    Run add = Program(
        {"dns", "add", "noip", "Heim.Example.org.", "--user", "heim@example.org", "--secret", "-"},
        "geheim-1\n");
    QVERIFY2(add.exitCode == 0, qPrintable(add.err));
    // A wrong secret for a second name, to see a refusal.
    add = Program({"dns", "add", "dyndns2", "zwei.example.org", "--records", "a", "--user",
                   "heim@example.org", "--server", stub.url("/nic/update").toString(), "--secret",
                   "-"},
                  "falsch-2\n");
    QVERIFY2(add.exitCode == 0, qPrintable(add.err));

    const Run list = Program({"dns", "list"});
    QCOMPARE(list.exitCode, 0);
    for (const char *shown :
         {"heim.example.org\n", "Anbieter: noip (No-IP)", "Einträge: a\n",
          "Benutzer: heim@example.org", "zwei.example.org\n", "Letztes Ergebnis: noch keines"})
        QVERIFY2(list.out.contains(QString::fromUtf8(shown)), qPrintable(list.out + shown));
    const Run show = Program({"config", "show"});
    QCOMPARE(show.exitCode, 0);
    for (const QString &text :
         {list.out, list.err, show.out, show.err, QString::fromUtf8(SettingsBytes())}) {
        QVERIFY2(!text.contains(QStringLiteral("geheim-1")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("falsch-2")), qPrintable(text));
    }

    const Run test = Program({"dns", "test", "heim.example.org"});
    QVERIFY2(test.exitCode == 0, qPrintable(test.out + test.err));
    QVERIFY2(test.out.contains(QStringLiteral("heim.example.org: sende A 84.1.2.3 an No-IP")),
             qPrintable(test.out));
    QVERIFY2(test.out.contains(QStringLiteral("heim.example.org: aktualisiert")),
             qPrintable(test.out));
    QList<DnsStub::Request> requests = stub.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, "/nic/update?hostname=heim.example.org&myip=84.1.2.3");
    QCOMPARE(requests[0].authorization,
             "Basic " + QString::fromLatin1(QByteArray("heim@example.org:geheim-1").toBase64()));

    const Run refused = Program({"dns", "test", "zwei.example.org"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.out.contains(QStringLiteral("zwei.example.org: Anmeldung abgelehnt "
                                                 "(badauth)")),
             qPrintable(refused.out));
    QVERIFY(!refused.out.contains(QStringLiteral("falsch-2")));
    QCOMPARE(stub.requests().size(), 2);
    // The state holds the outcome, never the secret.
    QVERIFY(StateBytes().contains("heim.example.org"));
    QVERIFY(!StateBytes().contains("geheim-1"));
    const Run after = Program({"dns", "list"});
    QVERIFY2(after.out.contains(QStringLiteral("Letztes Ergebnis: aktualisiert (")),
             qPrintable(after.out));
    QVERIFY2(after.out.contains(QStringLiteral("Letztes Ergebnis: Anmeldung abgelehnt")),
             qPrintable(after.out));

    for (const char *name : {"heim.example.org", "zwei.example.org"})
        QCOMPARE(Program({"dns", "remove", name}).exitCode, 0);
    QCOMPARE(Program({"dns", "list"}).out, QStringLiteral("Keine DNS-Namen eingetragen.\n"));
    QVERIFY(!SettingsBytes().contains("DnsName_"));
    QVERIFY(!StateBytes().contains("heim.example.org"));
}

void TestCommands::dnsInvalidArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("told"); // a part of the reason
    const auto row = [&](const char *tag, const QStringList &arguments, const QString &told,
                         const QByteArray &input = QByteArray("geheim\n")) {
        QTest::newRow(tag) << arguments << input << told;
    };
    const QStringList add{"dns", "add"};
    row("unknown provider", add + QStringList{"nope", "h.example.org", "--secret", "-"},
        "Unbekannter Anbieter \"nope\"");
    row("no DNS name", add + QStringList{"duckdns", "heim_1.duckdns.org", "--secret", "-"},
        "ist kein DNS-Name");
    row("a name without its domain", add + QStringList{"duckdns", "heim", "--secret", "-"},
        "den ganzen Namen");
    row("own server without --server",
        add + QStringList{"dyndns2", "h.example.org", "--user", "u", "--secret", "-"},
        "--server https://");
    row("server over http",
        add + QStringList{"dyndns2", "h.example.org", "--user", "u", "--server",
                          "http://127.0.0.1/nic/update", "--secret", "-"},
        "https-Adresse");
    row("server with a password in it",
        add + QStringList{"dyndns2", "h.example.org", "--user", "u", "--server",
                          "https://u:geheim@dyn.example.org/", "--secret", "-"},
        "https-Adresse");
    row("records not a, aaaa or both",
        add + QStringList{"duckdns", "h.duckdns.org", "--records", "mx", "--secret", "-"},
        "a, aaaa oder both");
    row("DynDNS2 without a user", add + QStringList{"noip", "h.ddns.net", "--secret", "-"},
        "--user NAME");
    row("token service with a user",
        add + QStringList{"cloudflare", "h.example.com", "--user", "u", "--secret", "-"},
        "braucht keinen Benutzernamen");
    row("--allow-create beside DynDNS2",
        add + QStringList{"noip", "h.ddns.net", "--user", "u", "--allow-create", "--secret", "-"},
        "nur für Cloudflare");
    row("--both-in-myip beside a preset",
        add + QStringList{"noip", "h.ddns.net", "--user", "u", "--both-in-myip", "--secret", "-"},
        "eigenen DynDNS2-Server");
    row("AAAA where the service takes IPv4 only",
        add + QStringList{"dynv6", "h.dynv6.net", "--user", "u", "--records", "both", "--secret",
                          "-"},
        "nur IPv4-Adressen");
    row("a new name without --secret", add + QStringList{"duckdns", "h.duckdns.org"}, "--secret -");
    row("no secret on standard input",
        add + QStringList{"duckdns", "h.duckdns.org", "--secret", "-"}, "kein Passwort", "\n");
    row("secret among the arguments",
        add + QStringList{"duckdns", "h.duckdns.org", "--secret", "geheim"}, "--secret nimmt nur");
    row("remove of a name not there", {"dns", "remove", "h.duckdns.org"}, "nicht eingetragen");
    row("test of a name not there", {"dns", "test", "h.duckdns.org"}, "nicht eingetragen");
    row("dns alone", {"dns"}, "Aufruf: homeflag dns list");
}

// Every wrong call ends with 2 and the reason, stores nothing and never
// repeats the secret.
void TestCommands::dnsInvalidArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, told);
    const Run run = Program(arguments, input);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
    QVERIFY(!run.out.contains(QStringLiteral("geheim")) &&
            !run.err.contains(QStringLiteral("geheim")));
    QVERIFY(!SettingsBytes().contains("DnsName_"));
}

// A second "config set" waits for the first to finish and then stores its
// value too; one that waits longer than a few seconds names the first.
void TestCommands::waitsForAnotherConfigSet()
{
    QProcess first;
    first.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("config"), QStringLiteral("set"),
                                               QStringLiteral("password"), QStringLiteral("-")});
    QVERIFY(first.waitForStarted());
    // Holds the lock while it waits for the password.
    QLockFile lock(SingleInstanceLockPath());
    qint64 holder = 0;
    for (int i = 0; i < 100 && holder != first.processId(); ++i) {
        QTest::qWait(50);
        QString host;
        QString application;
        if (!lock.getLockInfo(&holder, &host, &application))
            holder = 0;
    }
    QCOMPARE(holder, first.processId());

    const Run refused = Program({QStringLiteral("config"), QStringLiteral("set"),
                                 QStringLiteral("user"), QStringLiteral("zweiter")});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(
        refused.err.startsWith(QStringLiteral("Ein anderes \"homeflag config set\" (Prozess %1)")
                                   .arg(first.processId())),
        qPrintable(refused.err));

    QProcess third;
    third.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("config"), QStringLiteral("set"),
                                               QStringLiteral("user"), QStringLiteral("dritter")});
    QVERIFY(third.waitForStarted());
    first.write("geheim\n");
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(third.waitForFinished(10000));
    QVERIFY2(third.exitCode() == 0, third.readAllStandardError().constData());
    const StoredSettings stored = LoadSettings();
    QCOMPARE(stored.ftp[2], QStringLiteral("dritter"));
    QCOMPARE(stored.ftp[3], QStringLiteral("geheim"));
}

void TestCommands::leftoverInstanceLock_data()
{
    QTest::addColumn<QByteArray>("content"); // %PID%: a process that runs, this test
    QTest::addColumn<qint64>("ageMs");
    QTest::newRow("empty, its writer killed") << QByteArray() << qint64(5000);
    QTest::newRow("written by another program") << QByteArray("gesperrt\n") << qint64(5000);
    // A sandbox gives a new run the process ids of the last one.
    QTest::newRow("naming a process that runs")
        << QByteArray("%PID%\ntst_commands\n") + QSysInfo::machineHostName().toUtf8() + '\n' +
               QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n'
        << qint64(0);
}

// A single-instance lock file that no process holds is taken over by the
// service and by config set, whatever it says.
void TestCommands::leftoverInstanceLock()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, ageMs);
    content.replace("%PID%", QByteArray::number(QCoreApplication::applicationPid()));
    const QString path = SingleInstanceLockPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const auto leave = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const qint64 when = QDateTime::currentMSecsSinceEpoch() - ageMs;
        const timespec times[2] = {{when / 1000, (when % 1000) * 1000000},
                                   {when / 1000, (when % 1000) * 1000000}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    };

    leave();
    const Run set = Program({QStringLiteral("config"), QStringLiteral("set"),
                             QStringLiteral("active"), QStringLiteral("0")});
    QVERIFY2(set.exitCode == 0, qPrintable(set.err));

    leave();
    QProcess service;
    service.setReadChannel(QProcess::StandardError);
    service.start(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("--headless")});
    QVERIFY(service.waitForStarted());
    QByteArray log;
    while (!log.contains("Homeflag läuft ohne Fenster") && service.waitForReadyRead(10000))
        log += service.readAllStandardError();
    QVERIFY2(log.contains("Homeflag läuft ohne Fenster"), log.constData());
    // Past the lock; how it ends is another test's concern.
    service.kill();
    service.waitForFinished();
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
    QVERIFY(SaveAppSetting(QStringLiteral("AddressSource"), QStringLiteral("services")));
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
    QTest::newRow("German help") << "de_DE.UTF-8"
                                 << "" << QStringList{QStringLiteral("--help")} << 0
                                 << "Homeflag veröffentlicht die öffentliche IP-Adresse";
    QTest::newRow("English help") << "en_US.UTF-8"
                                  << "" << QStringList{QStringLiteral("--help")} << 0
                                  << "Homeflag publishes this computer's public IP address";
    QTest::newRow("German usage") << "de_AT.UTF-8"
                                  << "" << unknown << 2
                                  << "homeflag: Unbekannter Befehl: pubish\n"
                                     "Hilfe: homeflag --help\n";
    QTest::newRow("German, one dash") << "de_DE.UTF-8"
                                      << "" << QStringList{QStringLiteral("-x")} << 2
                                      << "homeflag: Unbekannte Option: x\n"
                                         "Hilfe: homeflag --help\n";
    QTest::newRow("C is English") << "C" << "" << unknown << 2
                                  << "homeflag: Unknown command: pubish\n"
                                     "Help: homeflag --help\n";
    QTest::newRow("German refusal") << "de_DE.UTF-8"
                                    << "" << interval << 2
                                    << "Das Update-Intervall ist eine Zahl von 1 bis 9999 "
                                       "(Minuten).\n";
    QTest::newRow("French desktop, English refusal")
        << "fr_FR.UTF-8"
        << "" << interval << 2 << "The update interval is a number from 1 to 9999 (minutes).\n";
    QTest::newRow("LC_ALL before LANG") << "de_DE.UTF-8"
                                        << "en_GB.UTF-8" << interval << 2
                                        << "The update interval is a number from 1 to 9999 "
                                           "(minutes).\n";
    QTest::newRow("English, unreadable settings")
        << "en_US.UTF-8"
        << "" << show << 1
        << "The settings file %SETTINGS% cannot be read (a folder is in its place).\n";
    QTest::newRow("German, unreadable settings")
        << "de_DE.UTF-8"
        << "" << show << 1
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
    const QString settings =
        m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf"));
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
// A real publication on record: "history --json" parses, newest first,
// with its address and result; the lines name them too.
void TestCommands::historyAfterPublish()
{
    FtpServer ftp;
    QCOMPARE(ftp.start(), QString());
    HttpServer service({200, "84.1.2.3"});
    QCOMPARE(service.start(), QString());
    StoredSettings stored;
    stored.ftp = {ftp.serverName(),       QString(), ftp.options().user,
                  ftp.options().password, m_wrapper, QStringLiteral("ip.html"),
                  QStringLiteral("5")};
    stored.accessType = 1;
    stored.passive = 1;
    QVERIFY(SaveMainSettings(stored));
    QVERIFY(SaveAppSetting(QStringLiteral("IpReportUrl"), service.url().toString()));
    const Run published = Program({QStringLiteral("publish")});
    QVERIFY2(published.exitCode == 0, qPrintable(published.err));
    QCOMPARE(Program({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("server"),
                      QStringLiteral("127.0.0.1:1")})
                 .exitCode,
             0);
    QCOMPARE(Program({QStringLiteral("publish")}).exitCode, 1);

    const Run json = Program({QStringLiteral("history"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error{};
    const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(entries.size(), 2);
    const QJsonObject failed = entries[0].toObject();
    const QJsonObject first = entries[1].toObject();
    QCOMPARE(first.value("ipv4").toString(), QStringLiteral("84.1.2.3"));
    QCOMPARE(first.value("event").toString(), QStringLiteral("changed"));
    QCOMPARE(first.value("trigger").toString(), QStringLiteral("manual"));
    QCOMPARE(first.value("targets").toArray()[0].toObject().value("result").toString(),
             QStringLiteral("ok"));
    QCOMPARE(failed.value("event").toString(), QStringLiteral("failed"));
    QVERIFY(!json.out.contains(ftp.options().password));

    const Run lines =
        Program({QStringLiteral("history"), QStringLiteral("-n"), QStringLiteral("1")});
    QCOMPARE(lines.exitCode, 0);
    QCOMPARE(lines.out.count(QLatin1Char('\n')), 1);
    QVERIFY2(lines.out.contains(QStringLiteral("fehlgeschlagen")), qPrintable(lines.out));
    const Run status = Program({QStringLiteral("status")});
    QCOMPARE(status.exitCode, 1);
    QVERIFY2(status.out.contains(QStringLiteral("84.1.2.3")), qPrintable(status.out));
}

// The resolver is Cloudflare's until the user names another or none: an
// empty value stays empty, it does not fall back to the default.
void TestCommands::dohUrlSwitchedOff()
{
    QCOMPARE(LoadSettings().dohUrl, QStringLiteral("https://cloudflare-dns.com/dns-query"));
    QCOMPARE(
        Program({QStringLiteral("config"), QStringLiteral("set"), QStringLiteral("doh-url"), {}})
            .exitCode,
        0);
    QCOMPARE(LoadSettings().dohUrl, QString());
    const Run show = Program({QStringLiteral("config"), QStringLiteral("show")});
    QVERIFY2(show.out.split(QLatin1Char('\n')).contains(QStringLiteral("doh-url=")),
             qPrintable(show.out));
}

void TestCommands::statusExitCode_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("check"); // of the page, where a page URL is set
    QTest::addColumn<QString>("names"); // the DNS name's lookup, then a later one
    QTest::addColumn<int>("exitCode");

    QTest::newRow("fresh success") << 2 << false << ""
                                   << "" << 0;
    QTest::newRow("failure") << 2 << true << ""
                             << "" << 1;
    QTest::newRow("stale") << 60 << false << ""
                           << "" << 1;
    QTest::newRow("page checked") << 2 << false << "verified"
                                  << "" << 0;
    QTest::newRow("page differs") << 2 << false << "mismatch"
                                  << "" << 1;
    QTest::newRow("page differed, then checked again") << 2 << false << "mismatch verified"
                                                       << "" << 0;
    QTest::newRow("name checked") << 2 << false << ""
                                  << "verified" << 0;
    QTest::newRow("name differs") << 2 << false << "verified"
                                  << "mismatch" << 1;
    QTest::newRow("resolver not reachable") << 2 << false << ""
                                            << "unreachable" << 1;
    QTest::newRow("name differed, then checked again") << 2 << false << "verified"
                                                       << "mismatch verified" << 0;
}

// "status" judges what the running program wrote, every 5 minutes by the
// timer; nothing on record is no success either.
void TestCommands::statusExitCode()
{
    QFETCH(int, minutesAgo);
    QFETCH(bool, failed);
    QFETCH(QString, check);
    QFETCH(QString, names);
    QFETCH(int, exitCode);
    StoredSettings stored;
    stored.ftp[6] = QStringLiteral("5");
    stored.updateType = 1;
    QVERIFY(SaveMainSettings(stored));
    QCOMPARE(Program({QStringLiteral("status")}).exitCode, 1);
    if (!check.isEmpty()) {
        stored.pageUrl = QStringLiteral("https://example.org/heim.html");
        QVERIFY(SaveAdvancedSettings(stored));
    }
    const QString path = m_home->filePath(QStringLiteral("state/homeflag/history.jsonl"));
    HistoryEntry entry;
    entry.record.time = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    entry.record.ipv4 = QStringLiteral("84.1.2.3");
    entry.record.succeeded = !failed;
    entry.record.targets = {{QStringLiteral("page"),
                             failed ? PublicationRecord::TargetOutcome::Result::Failed
                                    : PublicationRecord::TargetOutcome::Result::Ok,
                             QString()}};
    const auto checkOf = [](const QString &word) {
        return word == QLatin1String("verified")   ? PageCheck::Verified
               : word == QLatin1String("mismatch") ? PageCheck::Mismatch
                                                   : PageCheck::Unreachable;
    };
    const QString host = QStringLiteral("heim.example.org");
    const QStringList checks = check.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList nameChecks = names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!checks.isEmpty())
        entry.check = checkOf(checks.first());
    if (!nameChecks.isEmpty())
        entry.names = {{host, checkOf(nameChecks.first()), QString()}};
    QVERIFY(AppendHistory(path, entry));
    // The second look is at what was not right only.
    if (checks.size() > 1 || nameChecks.size() > 1) {
        HistoryEntry later;
        later.kind = HistoryEntry::Kind::Check;
        later.record.time = entry.record.time.addSecs(60);
        if (checks.size() > 1)
            later.check = checkOf(checks.last());
        if (nameChecks.size() > 1)
            later.names = {{host, checkOf(nameChecks.last()), QString()}};
        QVERIFY(AppendHistory(path, later));
    }

    const Run status = Program({QStringLiteral("status")});
    QCOMPARE(status.exitCode, exitCode);
    QVERIFY2(status.out.contains(QStringLiteral("84.1.2.3")), qPrintable(status.out));
    if (!nameChecks.isEmpty())
        QVERIFY2(status.out.contains(QStringLiteral("  heim.example.org: ") +
                                     NameCheckText(checkOf(nameChecks.last()))),
                 qPrintable(status.out));
    const Run json = Program({QStringLiteral("status"), QStringLiteral("--json")});
    QCOMPARE(json.exitCode, exitCode);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(object.value("ok").toBool(), exitCode == 0);
    QVERIFY(!object.value("reason").toString().isEmpty());
    if (!nameChecks.isEmpty())
        QCOMPARE(object.value("names")[0]["check"].toString(), nameChecks.last());
}

// A line of the service's log: into the journal with the priority it reads
// and without a time stamp of its own, elsewhere dated.
void TestCommands::logLine_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("toJournal");
    QTest::addColumn<QString>("line");

    QTest::newRow("journal, info") << int(StatusKind::Info) << true << "<6>Text";
    QTest::newRow("journal, warning") << int(StatusKind::Warning) << true << "<4>Text";
    QTest::newRow("journal, error") << int(StatusKind::Error) << true << "<3>Text";
    QTest::newRow("terminal, info") << int(StatusKind::Info) << false << "2026-03-01 07:08:09 Text";
    QTest::newRow("terminal, error")
        << int(StatusKind::Error) << false << "2026-03-01 07:08:09 Text";
}

void TestCommands::logLine()
{
    QFETCH(int, kind);
    QFETCH(bool, toJournal);
    QFETCH(QString, line);
    const QDateTime now(QDate(2026, 3, 1), QTime(7, 8, 9));
    QCOMPARE(LogLine(QStringLiteral("Text"), StatusKind(kind), toJournal, now), line);
}

// The service without any settings, once with standard error as the
// journal's stream (JOURNAL_STREAM naming it, as systemd sets it) and once
// with it redirected elsewhere: it says what to set, as a warning.
void TestCommands::serviceLog_data()
{
    QTest::addColumn<bool>("journal");
    QTest::newRow("journal") << true;
    QTest::newRow("stream named, but standard error elsewhere") << false;
}

void TestCommands::serviceLog()
{
    QFETCH(bool, journal);
    QProcess service;
    service.setReadChannel(QProcess::StandardError);
    // The stream's device and inode from the shell that hands it on; the
    // other row names standard output's instead.
    const QString fd = journal ? QStringLiteral("2") : QStringLiteral("1");
    service.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/%1) "
                                  "exec \"$0\" --headless")
                       .arg(fd),
                   QStringLiteral(HOMEFLAG_EXE)});
    QVERIFY(service.waitForStarted());
    QByteArray log;
    while (!log.contains("config set active 1") && service.waitForReadyRead(10000))
        log += service.readAllStandardError();
    service.terminate();
    QVERIFY(service.waitForFinished(10000));
    log += service.readAllStandardError();
    const QStringList lines = QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() >= 3, log.constData());
    const QString dated = QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    const QString start = journal ? QStringLiteral("^<6>") : dated;
    const QString missing = journal ? QStringLiteral("^<4>") : dated;
    QVERIFY2(lines.first().contains(QRegularExpression(start + "Homeflag läuft ohne Fenster")),
             log.constData());
    const auto told = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.contains(QStringLiteral("noch nicht eingerichtet"));
    });
    QVERIFY2(told != lines.cend(), log.constData());
    QVERIFY2(told->contains(QRegularExpression(
                 missing + "Homeflag ist noch nicht eingerichtet, es fehlt: server, user, "
                           "wrapper, remote-name\\. Einstellen mit \"homeflag config set")),
             qPrintable(*told));
    QCOMPARE(lines.filter(QStringLiteral("noch nicht eingerichtet")).size(), 1);
    QVERIFY2(lines.last().contains(QRegularExpression(start + "Homeflag beendet")),
             log.constData());
}

// The window's run where no window can be had ends with a message and status
// 1, never with Qt's abort: without a display, with one that is gone, and
// where only the program is installed, not the window's module beside it.
void TestCommands::withoutDesktop_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // empty: none set
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("moduleThere");
    QTest::addColumn<QString>("says");

    QTest::newRow("no display") << QStringList() << ""
                                << "de_DE.UTF-8" << true << "homeflag: Kein Desktop gefunden: ";
    QTest::newRow("log-on start, display gone")
        << QStringList{QStringLiteral("--autostart")} << ":4711"
        << "de_DE.UTF-8" << true << "homeflag: Kein Desktop gefunden: ";
    QTest::newRow("English") << QStringList() << ""
                             << "en_GB.UTF-8" << true << "homeflag: No desktop found: ";
    QTest::newRow("window's package missing")
        << QStringList() << ":4711"
        << "de_DE.UTF-8" << false
        << "homeflag: Der Desktop-Teil von Homeflag ist nicht installiert";
    QTest::newRow("window's package missing, English")
        << QStringList() << ":4711"
        << "en_US.UTF-8" << false << "homeflag: The desktop part of Homeflag is not installed";
}

void TestCommands::withoutDesktop()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, lang);
    QFETCH(bool, moduleThere);
    QFETCH(QString, says);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("LANG"), lang);
    QString program = QStringLiteral(HOMEFLAG_EXE);
    if (!moduleThere) { // the program alone, as the server's package installs it
        program = m_home->filePath(QStringLiteral("homeflag"));
        QVERIFY(QFile::copy(QStringLiteral(HOMEFLAG_EXE), program));
    }
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    QVERIFY(run.waitForFinished(10000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 1, qPrintable(QString::number(run.exitCode()) + err));
    QVERIFY2(err.startsWith(says), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("homeflag --headless")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Reinstalling")), qPrintable(err));
}

#include "tst_commands.moc"
