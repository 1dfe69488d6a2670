// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharacterSet.h"
#include "DesktopModule.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "Language.h"
#include "Main.h"
#include "MessageBox.h"
#include "ShutdownSignals.h"
#include "SystemInfo.h"

#include <QApplication>
#include <QSessionManager>

#include <type_traits>

// The program with its window, started by the program's main through
// RunDesktop.
extern "C" Q_DECL_EXPORT int homeflag_desktop_main(int argc, char **argv)
{
    static_assert(std::is_same_v<decltype(&homeflag_desktop_main), DesktopEntry>);
    QApplication app(argc, argv);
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
    // in order: the handler runs from the event loop, when the window exists.
    Main *window = nullptr;
    WatchShutdownSignals([&window] {
        if (window)
            window->RequestClose(Main::AppTaskManager);
        else // a second copy's message: nothing to save, end at once
            QCoreApplication::exit(0);
    });

    // One instance per user, with a window or without.
    const std::unique_ptr<QLockFile> lock = LockSingleInstance();
    if (!lock) {
        MessageBox::Show(nullptr,
                         QCoreApplication::translate("DesktopMain", "%1 wird bereits ausgeführt.")
                             .arg(kProductName),
                         MsgIcon::Exclamation, MsgButtons::Ok);
        return 0;
    }
    ProtectAppSettings();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    Main mainWindow;
    window = &mainWindow;
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &mainWindow,
        [&mainWindow](QSessionManager &) { mainWindow.RequestClose(Main::AppWindows); });
    mainWindow.Form_Load(args.join(QLatin1Char(' ')));
    // A signal may have ended the start-up already.
    const int result = mainWindow.Unloaded() ? 0 : QApplication::exec();
    window = nullptr;
    return result;
}
