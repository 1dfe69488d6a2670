// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharacterSet.h"
#include "DesktopModule.h"
#include "InstanceDoor.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "Language.h"
#include "Main.h"
#include "MainRun.h"
#include "MessageBox.h"
#include "PlacementRules.h"
#include "ShutdownSignals.h"
#include "SystemInfo.h"
#include "Twips.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSessionManager>

#include <memory>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// Carries the desktop's own QT_SCALE_FACTOR ("-": none) across the restart.
constexpr char kGivenScale[] = "HOMEFLAG_GIVEN_SCALE_FACTOR";

// Where the screen is too small for the window at the desktop's scale (a
// scale of 2 on 1280×800), the program draws at a smaller scale, so that the
// whole window with its buttons and status line is on the screen. Qt takes
// the scale only as the first application of the process is made, and not
// twice in one process: the program starts itself again with it, once.
std::unique_ptr<QApplication> MakeApplication(int &argc, char **argv)
{
    std::vector<QByteArray> arguments(argv, argv + argc); // Qt takes its own out of argv
    auto app = std::make_unique<QApplication>(argc, argv);
    if (qEnvironmentVariableIsSet(kGivenScale)) {
        // The programs it starts (the browser) get the desktop's own scale.
        const QByteArray given = qgetenv(kGivenScale);
        if (given == "-")
            qunsetenv("QT_SCALE_FACTOR");
        else
            qputenv("QT_SCALE_FACTOR", given);
        qunsetenv(kGivenScale);
        return app;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return app;
    // The window as drawn, with room for its growth where the style puts a
    // frame's caption above its line, a title bar and a frame.
    const QSize frame = Twips(0, 0, 8100, 6720).size() + QSize(24, 80);
    const double shrink = ShrinkToFit(frame, screen->availableSize());
    if (shrink >= 1.0)
        return app;
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray given = qgetenv("QT_SCALE_FACTOR");
    const double scale = given.toDouble() > 0 ? given.toDouble() : 1.0;
    qputenv(kGivenScale, given.isEmpty() ? QByteArray("-") : given);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale * shrink, 'f', 3));
    std::vector<char *> pointers;
    for (QByteArray &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    ::execv(program.constData(), pointers.data());
    // Not restarted: on at the scale there is.
    qunsetenv(kGivenScale);
    if (given.isEmpty())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", given);
    return app;
}

} // namespace

// The program with its window, started by the program's main through
// RunDesktop.
extern "C" Q_DECL_EXPORT int homeflag_desktop_main(int argc, char **argv)
{
    static_assert(std::is_same_v<decltype(&homeflag_desktop_main), DesktopEntry>);
    std::unique_ptr<QApplication> app = MakeApplication(argc, argv);
    UseUtf8CharacterSet();
    QApplication::setApplicationName(QStringLiteral("Homeflag"));
    QApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));
    // Lets Wayland compositors match the window to its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quillsoft.Homeflag"));
    // The window hides into the tray; only "Ende" and the session end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // German on a German desktop, Qt's own buttons and dialogs included;
    // English everywhere else.
    const InterfaceLanguage language(DesktopLanguage());

    // Watched from the start, so that an early signal also ends the program
    // in order: the handler runs from the event loop, when the run exists.
    MainRun *run = nullptr;
    WatchShutdownSignals([&run] {
        if (run)
            run->RequestClose(Main::AppTaskManager);
        else // a second copy's message: nothing to save, end at once
            QCoreApplication::exit(0);
    });

    QStringList args = QApplication::arguments();
    args.removeFirst();
    // One instance per user, with a window or without. A second start brings
    // the running window forward; a second start at log-on says nothing.
    const std::unique_ptr<QLockFile> lock = LockSingleInstance();
    if (!lock) {
        if (Main::IsAutostartCommand(args.join(QLatin1Char(' '))) || AskRunningInstanceForWindow())
            return 0;
        MessageBox::Show(nullptr,
                         QCoreApplication::translate("DesktopMain", "%1 wird bereits ausgeführt.")
                             .arg(kProductName),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        return 0;
    }
    ProtectAppSettings();

    // The window is built only when it is shown: a start into the tray
    // holds the engine and the icon alone.
    MainRun mainRun;
    run = &mainRun;
    InstanceDoor door;
    QObject::connect(&door, &InstanceDoor::WindowWanted, &mainRun,
                     [&mainRun] { mainRun.BringForward(); });
    QObject::connect(app.get(), &QGuiApplication::commitDataRequest, &mainRun,
                     [&mainRun](QSessionManager &) { mainRun.RequestClose(Main::AppWindows); });
    mainRun.Start(args.join(QLatin1Char(' ')));
    door.Open(); // once the run is ready for it
    // A signal may have ended the start-up already.
    const int result = mainRun.Unloaded() ? 0 : QApplication::exec();
    run = nullptr;
    return result;
}
