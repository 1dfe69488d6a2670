// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads a 1 KiB page 50 times through FtpUploadSingleFile and 50 times with
// the curl tool to the same local server; prints both medians and the ratio,
// and what the worker thread of FtpUpload adds to an upload.
#include "FtpServer.h"
#include "SimpleFtpMod.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 50;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FtpServer server;
    if (const QString error = server.start(); !error.isEmpty()) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir local;
    const QString page = local.filePath(QStringLiteral("page.html"));
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QByteArray(1024, 'x'));
    file.close();

    std::vector<double> ours;
    for (int i = 0; i < kRounds; ++i) {
        QString status;
        QElapsedTimer timer;
        timer.start();
        const int16_t result = FtpUploadSingleFile(server.serverName(), QStringLiteral("tester"),
                                                   QStringLiteral("secret"), 0, -1, page, QString(),
                                                   QStringLiteral("ip.html"), status);
        ours.push_back(timer.nsecsElapsed() / 1e6);
        if (result != 0) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(status));
            return 1;
        }
    }

    // The same through the worker thread, its end delivered by the event loop.
    std::vector<double> threaded;
    FtpUpload upload;
    for (int i = 0; i < kRounds; ++i) {
        QEventLoop loop;
        int16_t result = -1;
        const auto done =
            QObject::connect(&upload, &FtpUpload::finished, &loop, [&](int16_t r, const QString &) {
                result = r;
                loop.quit();
            });
        QElapsedTimer timer;
        timer.start();
        FtpJob job;
        job.serverName = server.serverName();
        job.userName = QStringLiteral("tester");
        job.password = QStringLiteral("secret");
        job.activeMode = false;
        job.localFile = page;
        job.remoteFileName = QStringLiteral("ip.html");
        upload.start(job);
        loop.exec();
        threaded.push_back(timer.nsecsElapsed() / 1e6);
        QObject::disconnect(done);
        if (result != 0) {
            std::fprintf(stderr, "threaded upload failed\n");
            return 1;
        }
    }

    std::vector<double> theirs;
    for (int i = 0; i < kRounds; ++i) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-T"), page, QStringLiteral("--user"),
                    QStringLiteral("tester:secret"), QStringLiteral("-w"),
                    QStringLiteral("%{time_total}"),
                    QStringLiteral("ftp://%1/plain.html").arg(server.serverName())});
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return 1;
        }
        theirs.push_back(curl.readAllStandardOutput().trimmed().toDouble() * 1000.0);
    }

    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("FTP upload of 1 KiB, %d rounds, median\n", kRounds);
    std::printf("  FtpUploadSingleFile (with rename): %8.3f ms\n", a);
    std::printf("  curl time_total (plain upload):    %8.3f ms\n", b);
    std::printf("  FtpUpload (worker thread):         %8.3f ms\n", Median(threaded));
    std::printf("  ratio: %.2f (target <= 1.30) %s\n", a / b, a / b <= 1.3 ? "OK" : "MISSED");
    return 0;
}
