// SPDX-License-Identifier: GPL-3.0-or-later
// How well the window answers during a publication: the main window (offscreen)
// publishes a page to a local FTP server that reads about 8 KiB/s, so that the
// upload takes about eight seconds, while a 10 ms timer on the GUI thread notes
// the gaps between its runs. Prints the longest and the typical gap.
#include "FtpServer.h"
#include "KQSAMMLUNG.h"
#include "Main.h"
#include "MessageBox.h"
#include "NI_Public.h"
#include "TemporaryHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTickMs = 10;
constexpr double kTargetMs = 50;
constexpr qint64 kPageBytes = 64 * 1024;
constexpr qint64 kReadLimit = 8 * 1024; // bytes per second: about eight seconds

} // namespace

int main(int argc, char *argv[])
{
    // Before anything reads a setting: the user's own settings stay untouched.
    TemporaryHome temp;
    if (!temp.isValid())
        return 1;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    FtpServer ftp(FtpServer::Options{.readLimit = kReadLimit});
    if (const QString error = ftp.start(); !error.isEmpty()) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    const QString wrapper = temp.filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    if (!file.open(QIODevice::WriteOnly) || file.write("%IP%" + QByteArray(kPageBytes, 'x')) < 0)
        return 1;
    file.close();

    SetTrayAvailableOverride(true);
    Main window;
    window.Form_Load(QString());
    window.AccessTypOpt[0]->click();
    window.FtpTB[0]->setText(ftp.serverName());
    window.FtpTB[2]->setText(ftp.options().user);
    window.FtpTB[3]->setText(ftp.options().password);
    window.FtpTB[4]->setText(wrapper);
    window.FtpTB[5]->setText(QStringLiteral("ip.html"));
    window.Engine().AddressSource = [] { return QStringLiteral("203.0.113.7"); };

    std::vector<double> gaps;
    QElapsedTimer clock;
    QElapsedTimer total;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
    });
    QObject::connect(&window.Engine(), &Publisher::PublicationEnded, &app, &QApplication::quit);
    QTimer::singleShot(60000, &app, &QApplication::quit);

    clock.start();
    total.start();
    tick.start(kTickMs);
    window.Command1[Main::ManualUpdate]->click();
    app.exec();
    const double seconds = total.elapsed() / 1000.0;
    tick.stop();

    if (!window.StatusText().contains(QStringLiteral("hochgeladen"))) {
        std::fprintf(stderr, "the publication failed: %s\n", qPrintable(window.StatusText()));
        return 1;
    }
    std::sort(gaps.begin(), gaps.end());
    const double longest = gaps.empty() ? seconds * 1000 : gaps.back();
    const double median = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    std::printf("GUI thread during a throttled upload of %lld bytes (%.1f s), %d ms timer, %zu "
                "runs\n",
                static_cast<long long>(kPageBytes), seconds, kTickMs, gaps.size());
    std::printf("  longest gap: %.1f ms, median %.1f ms (target <= %.0f ms) %s\n", longest, median,
                kTargetMs, longest <= kTargetMs ? "OK" : "MISSED");
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    window.RequestClose(Main::AppTaskManager);
    return 0;
}
