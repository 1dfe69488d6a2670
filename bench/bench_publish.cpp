// SPDX-License-Identifier: GPL-3.0-or-later
// "homeflag publish" as a cron job or a dispatcher hook runs it: process start
// to exit, in LAN mode (GET of the address from a local HTTP server, the page,
// an FTP upload to a local server), 20 times, against the same GET and upload
// by two curl processes; prints both medians, the ratio and OK or MISSED.
#include "FtpServer.h"
#include "HttpServer.h"
#include "PageGen.h"
#include "Settings.h"
#include "TemporaryHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 20;
const QByteArray kAddress = "203.0.113.9";

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Wall time of one process from its start to its exit, in ms; negative when it failed.
double ProcessMs(const QString &program, const QStringList &args)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything reads a setting: the user's own settings stay untouched,
    // and no secret store is asked.
    TemporaryHome temp;
    if (!temp.isValid())
        return 1;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const char *proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                              "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        qunsetenv(proxy);
    QCoreApplication app(argc, argv);

    HttpServer::Reply reply{200, kAddress};
    reply.sendLength = false;
    HttpServer http(reply);
    FtpServer ftp(FtpServer::Options{.perm = QStringLiteral("elradfmwM")});
    for (const QString &error : {http.start(), ftp.start()}) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "server: %s\n", qPrintable(error));
            return 1;
        }
    }

    const QByteArray wrapperText = [] {
        QByteArray text = "<a href=\"http://%IP%/\">Heim</a>\n";
        return text + QByteArray(1024 - text.size(), 'x');
    }();
    const QByteArray page = FillPageText(wrapperText, kAddress);
    const QString wrapper = temp.filePath(QStringLiteral("wrapper.html"));
    const QString plain = temp.filePath(QStringLiteral("plain.html"));
    for (const auto &[path, content] : {std::pair{wrapper, wrapperText}, std::pair{plain, page}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
    }
    StoredSettings settings;
    settings.ftp = {ftp.serverName(),       QString(), ftp.options().user,
                    ftp.options().password, wrapper,   QStringLiteral("ip.html"),
                    QStringLiteral("5")};
    settings.accessType = 1;
    settings.passive = 1; // as curl by default
    settings.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    if (!SaveMainSettings(settings))
        return 1;
    {
        QSettings stored(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("Quillsoft Software"), QStringLiteral("Homeflag"));
        stored.setValue(QStringLiteral("Homeflag/IpReportUrl"), http.url().toString());
        stored.setValue(QStringLiteral("Homeflag/AddressSource"), QStringLiteral("services"));
    }

    const QStringList curlGet{QStringLiteral("-s"), QStringLiteral("-o"),
                              QStringLiteral("/dev/null"), http.url().toString()};
    const QStringList curlPut{QStringLiteral("-s"),
                              QStringLiteral("-T"),
                              plain,
                              QStringLiteral("--user"),
                              ftp.options().user + QLatin1Char(':') + ftp.options().password,
                              QStringLiteral("ftp://%1/plain.html").arg(ftp.serverName())};
    // Rounds alternate, so that a passing load on the machine hits both alike.
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < kRounds; ++i) {
        const double publish = ProcessMs(QStringLiteral(HOMEFLAG_EXE), {QStringLiteral("publish")});
        const double get = ProcessMs(QStringLiteral("curl"), curlGet);
        const double put = ProcessMs(QStringLiteral("curl"), curlPut);
        if (publish < 0 || get < 0 || put < 0)
            return 1;
        ours.push_back(publish);
        theirs.push_back(get + put);
    }
    if (ftp.fileContent("ip.html") != page || ftp.fileContent("plain.html") != page) {
        std::fprintf(stderr, "the uploaded pages are not the expected ones\n");
        return 1;
    }
    const double a = Median(ours);
    const double b = Median(theirs);
    std::printf("One publication as a separate process (LAN mode: GET of the address, page, FTP "
                "upload of %lld bytes),\n%d rounds, median wall time from process start to "
                "exit:\n",
                static_cast<long long>(page.size()), kRounds);
    std::printf("  homeflag publish:                 %8.3f ms\n", a);
    std::printf("  curl GET + curl -T (2 processes): %8.3f ms\n", b);
    std::printf("  ratio: %.2f (target <= 1.50) %s\n", a / b, a / b <= 1.5 ? "OK" : "MISSED");
    return 0;
}
