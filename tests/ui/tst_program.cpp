// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, started and ended as its user does: on a real X desktop
// with a window manager where placement and window decorations matter.
#include "Desktop.h"
#include "InstanceLock.h"
#include "Main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// _MOTIF_WM_HINTS bits (Motif's MwmUtil.h), which Qt sets from the window
// flags and most window managers follow for the title bar's buttons.
constexpr uint kHintFunctions = 1;
constexpr uint kHintDecorations = 2;
constexpr uint kAll = 1;
constexpr uint kFunctionMinimise = 8;
constexpr uint kFunctionMaximise = 16;
constexpr uint kDecorationMinimise = 0x20;
constexpr uint kDecorationMaximise = 0x40;

struct Buttons
{
    bool minimise = true;
    bool maximise = true;
};

// What a window asks its window manager for.
Buttons AskedButtons(const Desktop &desktop, quint64 window)
{
    const QString hints =
        desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                              QStringLiteral("_MOTIF_WM_HINTS")});
    const QStringList fields =
        hints.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (fields.size() < 3)
        return {}; // no hints: everything
    const auto field = [&fields](int i) { return fields[i].trimmed().toUInt(nullptr, 16); };
    const uint flags = field(0);
    const uint functions = field(1);
    const uint decorations = field(2);
    // With the "all" bit, the bits named are those taken away.
    const auto has = [](bool given, uint set, uint bit) {
        if (!given)
            return true;
        return (set & kAll) ? !(set & bit) : bool(set & bit);
    };
    return {has(flags & kHintFunctions, functions, kFunctionMinimise) &&
                has(flags & kHintDecorations, decorations, kDecorationMinimise),
            has(flags & kHintFunctions, functions, kFunctionMaximise) &&
                has(flags & kHintDecorations, decorations, kDecorationMaximise)};
}

// The frame once the window manager has settled it: the same twice running.
QRect SettledFrame(const Desktop &desktop, quint64 window)
{
    QRect last;
    for (int i = 0; i < 40; ++i) {
        const QRect now = desktop.frameGeometry(window);
        if (now.isValid() && now == last)
            return now;
        last = now;
        QThread::msleep(150);
    }
    return {};
}

// Waits for a visible window whose title matches; 0 when none came.
quint64 WaitForWindow(const Desktop &desktop, const QString &title)
{
    for (int i = 0; i < 100; ++i) {
        if (const quint64 id = desktop.visibleWindow(title))
            return id;
        QThread::msleep(100);
    }
    return 0;
}

// Sets a file's modification time without creating it, unlike QFile.
bool SetFileAge(const QString &path, qint64 ageMs)
{
    const qint64 when = QDateTime::currentMSecsSinceEpoch() - ageMs;
    const timespec times[2] = {{when / 1000, (when % 1000) * 1000000},
                               {when / 1000, (when % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The machine's environment on a German desktop, whatever the machine's own
// language: the tests compare the texts as written.
QProcessEnvironment GermanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    return env;
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keepsItsPlace_data();
    void keepsItsPlace();
    void dialogsKeepTheirPlace();
    void speaksTheDesktopLanguage_data();
    void speaksTheDesktopLanguage();
    void secondStartShowsWindow_data();
    void secondStartShowsWindow();
    void secondCopyEndsOnSignal_data();
    void secondCopyEndsOnSignal();
    void endsOnSignalDuringSettingsMessage();
    void leftoverSettingsLock_data();
    void leftoverSettingsLock();
    void settingsOwnerOnlyAtStart();

private:
    // Starts the program with this test's settings and runtime folders, on
    // the desktop when one is given, else offscreen.
    bool Launch(QProcess &program, const Desktop *desktop, const QStringList &variables = {},
                const QStringList &arguments = {});
    // Ends it as a session's end or kill(1) does; false when it did not end
    // in order within a few seconds.
    static bool End(QProcess &program, int signal = SIGTERM);
    bool WriteSettings(const QByteArray &lines);
    QString SettingsFile() const
    {
        return m_home->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf"));
    }
    QString StoredPlace() const;
    void StartDesktop(Desktop &desktop, const Desktop::Options &options = {});

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestProgram::initTestCase()
{
    // Never the user's real keyring or session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void TestProgram::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
}

void TestProgram::cleanup()
{
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("TMPDIR");
    m_home.reset();
}

void TestProgram::StartDesktop(Desktop &desktop, const Desktop::Options &options)
{
    if (const QString missing = Desktop::MissingPrograms(options); !missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("not installed: ") + missing));
    QCOMPARE(desktop.start(options), QString());
}

bool TestProgram::Launch(QProcess &program, const Desktop *desktop, const QStringList &variables,
                         const QStringList &arguments)
{
    const QString runtime = m_home->filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = GermanEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (desktop)
        env = desktop->environment(env);
    for (const QString &variable : variables)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(HOMEFLAG_EXE), arguments);
    if (!program.waitForStarted())
        return false;
    // The single-instance lock: from here on its signal handling is in place.
    for (int i = 0; i < 100; ++i) {
        if (QFile::exists(SingleInstanceLockPath()))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool TestProgram::End(QProcess &program, int signal)
{
    ::kill(static_cast<pid_t>(program.processId()), signal);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

bool TestProgram::WriteSettings(const QByteArray &lines)
{
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QFile file(SettingsFile());
    return file.open(QIODevice::WriteOnly) && file.write("[Homeflag]\n" + lines) > 0;
}

QString TestProgram::StoredPlace() const
{
    QFile file(SettingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList place;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("_Top=") || line.startsWith("_Left="))
            place << QString::fromLatin1(line);
    }
    place.sort();
    return place.join(QLatin1Char(' '));
}

void TestProgram::keepsItsPlace_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QPoint>("frame"); // where the frame's corner must be; (-1, -1): centred
    QTest::addColumn<QSize>("screen");
    const QSize screen(1280, 800);
    QTest::newRow("first start, then ten more")
        << QByteArray() << QString() << 11 << QPoint(-1, -1) << screen;
    QTest::newRow("stored top-left corner")
        << QByteArray("_Top=0\n_Left=0\n") << QString() << 2 << QPoint(0, 0) << screen;
    QTest::newRow("place stored by an older version")
        << QByteArray("_Top=2340\n_Left=5535\n") << QString() << 2 << QPoint(369, 156) << screen;
    QTest::newRow("screen too small for the window at scale 2")
        << QByteArray() << QStringLiteral("2") << 2 << QPoint(-1, -1) << screen;
    QTest::newRow("1024x600 at scale 2")
        << QByteArray() << QStringLiteral("2") << 2 << QPoint(-1, -1) << QSize(1024, 600);
}

// Each start shows the window where the last one ended, frame and all.
void TestProgram::keepsItsPlace()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, scale);
    QFETCH(int, starts);
    QFETCH(QPoint, frame);
    QFETCH(QSize, screen);
    Desktop desktop;
    Desktop::Options options;
    options.screen = screen;
    StartDesktop(desktop, options);
    if (!stored.isEmpty())
        QVERIFY(WriteSettings(stored));
    const QStringList variables =
        scale.isEmpty() ? QStringList() : QStringList{QStringLiteral("QT_SCALE_FACTOR=") + scale};

    QRect first;
    QString firstStored;
    for (int start = 1; start <= starts; ++start) {
        QProcess program;
        QVERIFY(Launch(program, &desktop, variables));
        const quint64 window = WaitForWindow(desktop, QStringLiteral("^Homeflag$"));
        const QRect now = SettledFrame(desktop, window);
        QVERIFY(End(program));
        QVERIFY(now.isValid());
        if (start == 1) {
            first = now;
            firstStored = StoredPlace();
            if (frame != QPoint(-1, -1))
                QCOMPARE(now.topLeft(), frame);
            // The whole window on the screen, its buttons and status line
            // too, at any scale.
            QVERIFY2(QRect(QPoint(0, 0), screen).contains(now),
                     qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                    .arg(now.x())
                                    .arg(now.y())
                                    .arg(now.width())
                                    .arg(now.height())));
            continue;
        }
        // A scale the program chose to fit the screen is fractional: its
        // device pixels round, by one at most.
        const int slack = scale.isEmpty() ? 0 : 1;
        const bool same = qAbs(now.x() - first.x()) <= slack &&
                          qAbs(now.y() - first.y()) <= slack && now.size() == first.size();
        QVERIFY2(same, qPrintable(QStringLiteral("start %1: %2,%3 instead of %4,%5")
                                      .arg(start)
                                      .arg(now.x())
                                      .arg(now.y())
                                      .arg(first.x())
                                      .arg(first.y())));
        if (scale.isEmpty())
            QCOMPARE(StoredPlace(), firstStored);
    }
    if (scale.isEmpty())
        QCOMPARE(firstStored,
                 QStringLiteral("_Left=%1 _Top=%2").arg(first.x() * 15).arg(first.y() * 15));
}

// The invitation dialog opens at one place however often it is opened; the
// fixed-size windows ask for no maximise button, the dialogs for no minimise
// button either.
void TestProgram::dialogsKeepTheirPlace()
{
    Desktop desktop;
    StartDesktop(desktop);
    QVERIFY(WriteSettings("Invite=1\n")); // enables the invitation dialog's button
    QProcess program;
    QVERIFY(Launch(program, &desktop));
    const quint64 window = WaitForWindow(desktop, QStringLiteral("^Homeflag$"));
    SettledFrame(desktop, window);

    const Buttons main = AskedButtons(desktop, window);
    QVERIFY(main.minimise);
    QVERIFY(!main.maximise);
    // The window manager's own judgement of a window of fixed size.
    const QString actions =
        desktop.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                              QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QStringLiteral("MAXIMIZE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QStringLiteral("RESIZE")), qPrintable(actions));

    // Where the button lies: the same layout, built here.
    Main layout;
    QPushButton *button = layout.Command1[Main::InviteSettings];
    const QPoint click = button->mapTo(&layout, button->rect().center());
    QRect firstPlace;
    for (int opened = 1; opened <= 3; ++opened) {
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--window"),
                     QString::number(window), QString::number(click.x()),
                     QString::number(click.y()), QStringLiteral("click"), QStringLiteral("1")});
        const quint64 dialog = WaitForWindow(desktop, QStringLiteral("Einladungseinstellungen$"));
        QVERIFY(dialog);
        const QRect place = SettledFrame(desktop, dialog);
        if (opened == 1) {
            firstPlace = place;
            const Buttons asked = AskedButtons(desktop, dialog);
            QVERIFY(!asked.minimise && !asked.maximise);
        }
        QCOMPARE(place, firstPlace);
        desktop.run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                     QString::number(dialog), QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_COMPARE(desktop.visibleWindow(QStringLiteral("Einladungseinstellungen$")), quint64(0));
    }

    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                 QString::number(window), QStringLiteral("key"), QStringLiteral("alt+i")});
    const quint64 about = WaitForWindow(desktop, QStringLiteral("^Info über Homeflag$"));
    QVERIFY(about);
    const Buttons asked = AskedButtons(desktop, about);
    QVERIFY(!asked.minimise && !asked.maximise);
    QVERIFY(End(program));
}

void TestProgram::speaksTheDesktopLanguage_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("key"); // the mnemonic of "Info"
    QTest::addColumn<QString>("about");
    QTest::newRow("German") << QStringList{"LANG=de_DE.UTF-8"} << "alt+i"
                            << "^Info über Homeflag$";
    QTest::newRow("English") << QStringList{"LANG=en_US.UTF-8"} << "alt+a"
                             << "^About Homeflag$";
    QTest::newRow("LC_ALL before LANG")
        << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=en_GB.UTF-8"} << "alt+a"
        << "^About Homeflag$";
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LANG=en_US.UTF-8", "LC_MESSAGES=de_AT.UTF-8"} << "alt+i"
        << "^Info über Homeflag$";
}

// The program picks its language from the desktop's as it starts: its
// captions and mnemonics and its windows' titles follow it.
void TestProgram::speaksTheDesktopLanguage()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, key);
    QFETCH(QString, about);
    Desktop desktop;
    StartDesktop(desktop);
    QProcess program;
    QVERIFY(Launch(program, &desktop, variables));
    const quint64 window = WaitForWindow(desktop, QStringLiteral("^Homeflag$"));
    QVERIFY(window);
    SettledFrame(desktop, window);
    desktop.run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                 QString::number(window), QStringLiteral("key"), key});
    QVERIFY(WaitForWindow(desktop, about));
    QVERIFY(End(program));
}

void TestProgram::secondCopyEndsOnSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
}

void TestProgram::secondStartShowsWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("shown");
    QTest::newRow("from the menu: the window comes") << QStringList() << true;
    QTest::newRow("at log-on: nothing") << QStringList{"--autostart"} << false;
    QTest::newRow("/AUTOSTART: nothing") << QStringList{"/AUTOSTART"} << false;
}

// A second start brings the running copy's window back from the task bar
// and ends by itself; a second start at log-on ends without a word.
void TestProgram::secondStartShowsWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, shown);
    Desktop desktop;
    StartDesktop(desktop);
    QProcess running;
    QVERIFY(Launch(running, &desktop));
    const quint64 window = WaitForWindow(desktop, QStringLiteral("^Homeflag$"));
    QVERIFY(window);
    SettledFrame(desktop, window);
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"),
                                            QStringLiteral("--sync"), QString::number(window)});
    QTRY_COMPARE(desktop.visibleWindow(QStringLiteral("^Homeflag$")), quint64(0));

    QProcess second;
    second.setProcessEnvironment(running.processEnvironment());
    second.start(QStringLiteral(HOMEFLAG_EXE), arguments);
    // A message box would keep it running until it is answered.
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);
    if (shown)
        QCOMPARE(WaitForWindow(desktop, QStringLiteral("^Homeflag$")), window);
    else
        QCOMPARE(desktop.visibleWindow(QStringLiteral("^Homeflag$")), quint64(0));
    QCOMPARE(running.state(), QProcess::Running);
    QVERIFY(End(running));
}

// A second copy that shows "Homeflag wird bereits ausgeführt." (the running
// one does not answer) still ends at once on a signal; the running one is
// not touched.
void TestProgram::secondCopyEndsOnSignal()
{
    QFETCH(int, signal);
    Desktop desktop;
    StartDesktop(desktop);
    QProcess running;
    QVERIFY(Launch(running, nullptr)); // offscreen: the message is the desktop's only window
    ::kill(static_cast<pid_t>(running.processId()), SIGSTOP); // hangs: never answers
    QProcess second;
    second.setProcessEnvironment(desktop.environment([this] {
        QProcessEnvironment env = GermanEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("run")));
        return env;
    }()));
    second.start(QStringLiteral(HOMEFLAG_EXE), {});
    const quint64 box = WaitForWindow(desktop, QStringLiteral("^Homeflag$"));
    QVERIFY(box);
    const Buttons asked = AskedButtons(desktop, box);
    QVERIFY(!asked.minimise && !asked.maximise);

    QVERIFY(End(second, signal));
    ::kill(static_cast<pid_t>(running.processId()), SIGCONT);
    QCOMPARE(running.state(), QProcess::Running);
    QVERIFY(End(running));
}

// A settings file that cannot be read is reported at start; a signal that
// comes while that message waits still ends the program in order, and the
// failed save goes to standard error.
void TestProgram::endsOnSignalDuringSettingsMessage()
{
    QVERIFY(QDir().mkpath(SettingsFile())); // a folder where the file belongs
    QProcess program;
    QVERIFY(Launch(program, nullptr));
    QVERIFY(End(program));
    QVERIFY(QFileInfo(SettingsFile()).isDir());
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(
        errors.contains(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden: ") +
                        SettingsFile()),
        qPrintable(errors));
}

void TestProgram::leftoverSettingsLock_data()
{
    QTest::addColumn<bool>("ownProcessId");
    QTest::addColumn<qint64>("ageMs"); // kept while the program ends
    // A sandbox gives the program the same process id at every start.
    QTest::newRow("its process id now the program's own") << true << qint64(0);
    QTest::newRow("empty: its writer killed at once") << false << qint64(5000);
}

// A lock that QSettings left beside the settings file when its run was
// killed: the next end takes it over instead of waiting for it to age. The
// test keeps it from aging, so waiting would never end.
void TestProgram::leftoverSettingsLock()
{
    QFETCH(bool, ownProcessId);
    QFETCH(qint64, ageMs);
    QProcess program;
    QVERIFY(Launch(program, nullptr));
    const QString lock = SettingsFile() + QStringLiteral(".lock");
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    QFile file(lock);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (ownProcessId) {
        // As QLockFile writes it: process id, program, host, machine, boot.
        file.write(QByteArray::number(program.processId()) + "\nhomeflag\n" +
                   QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() +
                   '\n' + QSysInfo::bootUniqueId() + '\n');
    }
    file.close();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    for (int i = 0; i < 100 && program.state() != QProcess::NotRunning; ++i) {
        SetFileAge(lock, ageMs);
        program.waitForFinished(200);
    }
    QVERIFY2(program.state() == QProcess::NotRunning, "still waiting for the settings lock");
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(lock));
    QFile settings(SettingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(settings.readAll().contains("\nSpeed="));
}

// A settings file that others may read is the user's alone as soon as the
// window runs, not only after its first save at the end.
void TestProgram::settingsOwnerOnlyAtStart()
{
    QVERIFY(WriteSettings("Passiv=1\n"));
    const QByteArray name = QFile::encodeName(SettingsFile());
    QVERIFY(::chmod(name.constData(), 0644) == 0);
    QProcess program;
    QVERIFY(Launch(program, nullptr));
    const auto mode = [&name] {
        struct stat st = {};
        return ::stat(name.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QTRY_COMPARE(mode(), 0600);
    QVERIFY(End(program));
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
