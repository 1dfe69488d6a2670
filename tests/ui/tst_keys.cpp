// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keys as a user presses them: the window lives on a real X
// desktop (Xvfb with openbox), and the keys come from the X server.
#include "Desktop.h"
#include "FakeOpener.h"
#include "InterfaceLanguage.h"
#include "Main.h"
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

Desktop *g_desktop = nullptr;
QString g_xdotool;   // found before a test changes PATH
QString g_noDesktop; // why the tests run without one

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mnemonics_data();
    void mnemonics();

private:
    // Presses the keys on the desktop, in the active window.
    void Press(QWidget *window, const QString &keys);

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestKeys::init()
{
    if (!g_noDesktop.isEmpty())
        QSKIP(qPrintable(g_noDesktop));
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
}

void TestKeys::cleanup()
{
    MessageBox::ClearAnswers();
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("TMPDIR");
    m_home.reset();
}

void TestKeys::Press(QWidget *window, const QString &keys)
{
    // Run beside the event loop: the window keeps answering the X server.
    QProcess xdotool;
    xdotool.setProcessEnvironment(g_desktop->environment());
    xdotool.start(g_xdotool, {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                              QString::number(window->winId()), QStringLiteral("key"), keys});
    QTRY_VERIFY_WITH_TIMEOUT(xdotool.state() == QProcess::NotRunning, 10000);
    QVERIFY2(xdotool.exitCode() == 0, xdotool.readAllStandardError().constData());
}

void TestKeys::mnemonics_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("control"); // what the keys reach
    const QList<std::pair<QString, QString>> german{
        {"alt+p", "Publisher aktiv"},
        {"alt+f", "Passives FTP"},
        {"alt+o", "Normale Einwahl"},
        {"alt+n", "Über Netzwerk"},
        {"alt+w", "Nur einmal nach der Einwahl"},
        {"alt+t", "Timer"},
        {"alt+j", "Einladungen Ja"},
        {"alt+s", "Autostart Ja"},
        {"alt+u", "Man. Update"},
        {"alt+h", "Hilfe"},
        {"alt+i", "Info"},
        {"alt+e", "Ende"},
        {"alt+a", "Ausblenden"},
        {"alt+r", "Erweitert"},
    };
    const QList<std::pair<QString, QString>> english{
        {"alt+p", "Publisher aktiv"},
        {"alt+s", "Passives FTP"},
        {"alt+d", "Normale Einwahl"},
        {"alt+n", "Über Netzwerk"},
        {"alt+c", "Nur einmal nach der Einwahl"},
        {"alt+t", "Timer"},
        {"alt+y", "Einladungen Ja"},
        {"alt+o", "Autostart Ja"},
        {"alt+u", "Man. Update"},
        {"alt+l", "Hilfe"},
        {"alt+a", "Info"},
        {"alt+q", "Ende"},
        {"alt+h", "Ausblenden"},
        {"alt+v", "Erweitert"},
    };
    for (const auto &[keys, control] : german)
        QTest::addRow("de %s: %s", qPrintable(keys), qPrintable(control))
            << "de_DE" << keys << control;
    for (const auto &[keys, control] : english)
        QTest::addRow("en %s: %s", qPrintable(keys), qPrintable(control))
            << "en_US" << keys << control;
}

// Each mnemonic shown reaches its own control: a button is pressed, an
// option chosen, a check box switched, a caption's box takes the focus.
// A letter used twice would only move the focus between its controls.
void TestKeys::mnemonics()
{
    QFETCH(QString, language);
    QFETCH(QString, keys);
    QFETCH(QString, control);
    const InterfaceLanguage interface {
        QLocale(language)
    };
    FakeOpener opener(true); // "Hilfe" opens no real browser
    Main window;
    window.Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
    const QMap<QString, QAbstractButton *> controls{
        {"Publisher aktiv", window.AppActiveChk},
        {"Passives FTP", window.PassivChk},
        {"Normale Einwahl", window.AccessTypOpt[0]},
        {"Über Netzwerk", window.AccessTypOpt[1]},
        {"Nur einmal nach der Einwahl", window.UpdateTypOpt[0]},
        {"Timer", window.UpdateTypOpt[1]},
        {"Einladungen Ja", window.InviteViaEmailChk},
        {"Autostart Ja", window.AutoStartChk},
        {"Man. Update", window.Command1[Main::ManualUpdate]},
        {"Hilfe", window.Command1[Main::Help]},
        {"Info", window.Command1[Main::Info]},
        {"Ende", window.Command1[Main::Quit]},
        {"Ausblenden", window.Command1[Main::Hide]},
        {"Erweitert", window.AdvancedBtn},
    };
    QAbstractButton *target = controls.value(control);
    QVERIFY(target);
    // The one place whose caption carries the letter: the button itself, or
    // the caption before a box whose own caption has none.
    const bool byCaption = !target->text().contains(QLatin1Char('&'));
    QMap<QAbstractButton *, std::shared_ptr<QSignalSpy>> clicks;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        clicks.insert(button, std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked));
    const bool wasChecked = target->isChecked();
    MessageBox::SetNextAnswer(MsgAnswer::No); // the question of "Ende", any other box
    // A dialog a button opens modally ("Erweitert") is closed again at once.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(50);
    window.FtpTB[1]->setFocus();

    Press(&window, keys);
    if (byCaption) {
        QTRY_VERIFY(target->hasFocus());
        QCOMPARE(target->isChecked(), wasChecked);
    } else {
        QTRY_COMPARE(clicks.value(target)->size(), 1);
        if (qobject_cast<QRadioButton *>(target))
            QVERIFY(target->isChecked());
        else if (qobject_cast<QCheckBox *>(target))
            QCOMPARE(target->isChecked(), !wasChecked);
    }
    for (auto it = clicks.cbegin(); it != clicks.cend(); ++it) {
        if (it.key() != target)
            QVERIFY2(it.value()->isEmpty(), qPrintable(it.key()->text()));
    }
    QVERIFY(!window.Unloaded());
    if (window.About())
        window.About()->close();
}

int main(int argc, char *argv[])
{
    Desktop desktop;
    const Desktop::Options options;
    if (const QString missing = Desktop::MissingPrograms(options); !missing.isEmpty())
        g_noDesktop = QStringLiteral("not installed: ") + missing;
    else if (const QString error = desktop.start(options); !error.isEmpty())
        g_noDesktop = error;
    if (g_noDesktop.isEmpty()) {
        g_desktop = &desktop;
        g_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        qputenv("DISPLAY", desktop.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // Never the user's real keyring or session bus.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QApplication app(argc, argv);
    TestKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keys.moc"
