// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's run, idle: complete FTP data, watch mode, dial-in
// access, started with "/AUTOSTART" so that publishing is on and the window
// hidden in the tray (which the offscreen platform lacks: the run is told
// there is one). "--built" makes the window at the start and hides it, as a
// start did before the window was built only when shown.
// Prints one "ready ..." line once it idles; ends on SIGTERM. Run by bench_idle.
#include "Main.h"
#include "MainRun.h"
#include "NI_Public.h"
#include "Settings.h"
#include "ShutdownSignals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // The program's own set-up, as app/DesktopMain.cpp does it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Homeflag"));
    QApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    const bool built = QApplication::arguments().contains(QStringLiteral("--built"));

    // Nothing is uploaded in watch mode unless the adapter address changes,
    // and a failed upload to this server is fine.
    const QString wrapper = QDir::temp().filePath(QStringLiteral("idle-wrapper.html"));
    {
        QFile file(wrapper);
        if (!file.open(QIODevice::WriteOnly) || file.write("<p>%IP%</p>\n") < 0)
            return 1;
    }
    StoredSettings stored;
    stored.ftp = {QStringLiteral("127.0.0.1:1"),
                  QString(),
                  QStringLiteral("tester"),
                  QStringLiteral("secret"),
                  wrapper,
                  QStringLiteral("ip.html"),
                  QStringLiteral("5")};
    stored.accessType = 0;
    stored.updateType = 0;
    if (!SaveMainSettings(stored))
        return 1;
    SetTrayAvailableOverride(true);

    std::unique_ptr<Main> window;
    std::unique_ptr<MainRun> ownRun;
    MainRun *run = nullptr;
    if (built) {
        window = std::make_unique<Main>();
        run = &window->Run();
    } else {
        ownRun = std::make_unique<MainRun>();
        run = ownRun.get();
    }
    WatchShutdownSignals([run] { run->RequestClose(Main::AppTaskManager); });
    run->Start(QStringLiteral("/AUTOSTART"));

    QTimer::singleShot(0, run, [run, built] {
        const bool publishing = run->AppActiveState() != 0;
        const bool watch = !run->UpdateByTimer();
        const bool dialIn = !run->LanAccess();
        const Main *shown = run->ExistingWindow();
        const bool hidden = !shown || !shown->isVisible();
        const int topLevels = int(QApplication::topLevelWidgets().size());
        const bool ready = publishing && watch && dialIn && hidden && (built || !shown);
        std::printf("%s publishing=%d watch=%d dial-in=%d window=%s top-level widgets=%d\n",
                    ready ? "ready" : "wrong state:", publishing, watch, dialIn,
                    !shown   ? "not built"
                    : hidden ? "built, hidden"
                             : "shown",
                    topLevels);
        std::fflush(stdout);
        if (!ready)
            QCoreApplication::exit(2);
    });
    const int result = QApplication::exec();
    QFile::remove(wrapper);
    return result;
}
