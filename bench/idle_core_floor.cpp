// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a Qt program without a window: QCoreApplication, a network
// access manager, the settings file read once and a one-second timer with a
// trivial slot. Prints "ready" once it idles; ends on SIGTERM. Run by
// bench_idle beside "homeflag --headless".
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("Quillsoft Software"), QStringLiteral("Homeflag"));
    settings.value(QStringLiteral("Homeflag/FTP"));

    quint64 ticks = 0;
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &app, [&ticks] { ++ticks; });
    timer.start();

    QTimer::singleShot(0, &app, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
