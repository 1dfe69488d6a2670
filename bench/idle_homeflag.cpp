// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window, idle: complete FTP data, watch mode, dial-in access,
// started with "/AUTOSTART" so that publishing is on and the window hidden.
// Prints one "ready ..." line once it idles; ends on SIGTERM. Run by bench_idle.
#include "Main.h"
#include "ShutdownSignals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

namespace {

// Nothing is uploaded in watch mode unless the adapter address changes, and
// a failed upload to this server is fine.
void FillControls(Main &window, const QString &wrapper)
{
    window.FtpTB[PublisherControls::ServerName]->setText(QStringLiteral("127.0.0.1:1"));
    window.FtpTB[PublisherControls::UserName]->setText(QStringLiteral("tester"));
    window.FtpTB[PublisherControls::Password]->setText(QStringLiteral("secret"));
    window.FtpTB[PublisherControls::WrapperFile]->setText(wrapper);
    window.FtpTB[PublisherControls::RemoteName]->setText(QStringLiteral("ip.html"));
    window.UpdateTypOpt[0]->setChecked(true);
    window.AccessTypOpt[0]->setChecked(true);
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own set-up, as app/main.cpp does it.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Homeflag"));
    QApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    const QString wrapper = QDir::temp().filePath(QStringLiteral("idle-wrapper.html"));
    {
        QFile file(wrapper);
        if (!file.open(QIODevice::WriteOnly) || file.write("<p>%IP%</p>\n") < 0)
            return 1;
    }

    Main window;
    WatchShutdownSignals([&window] { window.RequestClose(Main::AppTaskManager); });
    FillControls(window, wrapper);
    window.Form_Load(QStringLiteral("/AUTOSTART"));
    // Where stored settings are loaded at start-up, the empty store has just
    // replaced the boxes: fill them again and do what "/AUTOSTART" does.
    if (window.FtpText(PublisherControls::ServerName) != QStringLiteral("127.0.0.1:1")) {
        FillControls(window, wrapper);
        window.AppActiveChk->setCheckState(Qt::Checked);
        window.hide();
    }
    // Without a tray (as under "offscreen") the program minimises instead of
    // hiding; the offscreen platform keeps painting a minimised window, which
    // a desktop does not, so it is hidden here.
    const char *howHidden = "hidden";
    if (window.isVisible()) {
        howHidden = window.isMinimized() ? "hidden (the program had minimised it)"
                                         : "hidden (the program had left it shown)";
        window.hide();
    }

    QTimer::singleShot(0, &window, [&window, howHidden] {
        const bool publishing = window.AppActiveState() != 0;
        const bool watch = !window.UpdateByTimer();
        const bool dialIn = !window.LanAccess();
        const bool ready = publishing && watch && dialIn && !window.isVisible();
        std::printf("%s publishing=%d watch=%d dial-in=%d window=%s\n",
                    ready ? "ready" : "wrong state:", publishing, watch, dialIn,
                    window.isVisible() ? "shown" : howHidden);
        std::fflush(stdout);
        if (!ready)
            QCoreApplication::exit(2);
    });
    const int result = QApplication::exec();
    QFile::remove(wrapper);
    return result;
}
