// SPDX-License-Identifier: GPL-3.0-or-later
// One publication cycle in LAN mode (GET of the address from a local HTTP
// server, page generation, FTP upload to a local FTP server) 50 times through
// the Publisher, and the same GET plus upload 50 times with the curl tool;
// prints both medians, the ratio and where the time of a cycle goes.
#include "FakeControls.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InetCtrl.h"
#include "PageGen.h"
#include "Publisher.h"
#include "ServiceEndpoints.h"
#include "TemporaryHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr int kRounds = 50;
constexpr int kCycleLimitMs = 30000;
const QString kAddress = QStringLiteral("203.0.113.7");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The tests' plain controls; a status text that ends a cycle (uploaded, or
// any failure) also stops the waiting event loop. Notes when the phases of a
// cycle begin.
class Controls : public FakeControls
{
public:
    QEventLoop *loop = nullptr;
    QElapsedTimer *clock = nullptr;
    qint64 learnedNs = 0;  // the address has arrived
    qint64 updatingNs = 0; // the "updating" display: page file and upload begin
    qint64 updatedNs = 0;  // and end

    void SetStatusBarText(const QString &text) override
    {
        FakeControls::SetStatusBarText(text);
        // "... starte FTP-Upload ..." comes first and does not end the cycle.
        if (text.contains(QStringLiteral("starte FTP-Upload"))) {
            if (clock)
                learnedNs = clock->nsecsElapsed();
        } else if (loop) {
            loop->quit();
        }
    }
    void ShowStateImage(StateImage image, const QString &tip) override
    {
        FakeControls::ShowStateImage(image, tip);
        if (clock)
            (image == StateImage::Updating ? updatingNs : updatedNs) = clock->nsecsElapsed();
    }
    MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgAnswer answer) override
    {
        if (loop)
            loop->quit();
        return FakeControls::MessageBox(text, icon, buttons, answer);
    }
    void Beep() override
    {
        FakeControls::Beep();
        if (loop)
            loop->quit();
    }
};

// One entry per round, in ms.
struct Phases
{
    std::vector<double> total;
    std::vector<double> get;    // until the address had arrived
    std::vector<double> upload; // page file and FTP upload
};

// One publication cycle; false after printing why when it did not upload.
bool RunCycle(Publisher &publisher, Controls &controls, Phases &phases)
{
    controls.statusTexts.clear();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    controls.loop = &loop;
    controls.clock = &clock;
    controls.learnedNs = controls.updatingNs = controls.updatedNs = 0;
    clock.start();
    publisher.PublishCurrentIp(true);
    // A cycle that failed at once (incomplete data) started no request.
    if (publisher.PublicationRunning()) {
        limit.start(kCycleLimitMs);
        loop.exec();
    }
    phases.total.push_back(clock.nsecsElapsed() / 1e6);
    phases.get.push_back(controls.learnedNs / 1e6);
    phases.upload.push_back((controls.updatedNs - controls.updatingNs) / 1e6);
    controls.loop = nullptr;
    controls.clock = nullptr;
    if (controls.lastStatus().startsWith(QStringLiteral("Die aktuelle IP lautet ") + kAddress +
                                         QStringLiteral(", IP-Daten hochgeladen")))
        return true;
    std::fprintf(stderr, "cycle failed: %s %s\n", qPrintable(controls.lastStatus()),
                 qPrintable(controls.messages.join(QLatin1Char(' '))));
    return false;
}

// Runs curl with args and returns its time_total in ms, or a negative value.
double CurlMs(const QStringList &args)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), args);
    if (!curl.waitForFinished(30000) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything reads a setting: the user's own settings stay untouched.
    TemporaryHome temp;
    if (!temp.isValid())
        return 1;
    QCoreApplication app(argc, argv);

    // "Connection: close": every GET on a fresh connection, like curl's, and
    // like the program's own GETs minutes apart (Qt drops an idle connection
    // after two minutes).
    HttpServer::Reply reply{200, kAddress.toLatin1()};
    reply.sendLength = false;
    HttpServer http(reply);
    if (const QString error = http.start(); !error.isEmpty()) {
        std::fprintf(stderr, "HTTP server: %s\n", qPrintable(error));
        return 1;
    }
    // A server that lets its user set permission bits, as web hosts do: the
    // upload learns the page's bits and gives them to the renamed copy.
    FtpServer ftp(FtpServer::Options{.perm = QStringLiteral("elradfmwM")});
    if (const QString error = ftp.start(); !error.isEmpty()) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Quillsoft Software"), QStringLiteral("Homeflag"));
        settings.setValue(QStringLiteral("Homeflag/IpReportUrl"), http.url().toString());
    }
    if (IpReportUrls() != QList<QUrl>{http.url()}) {
        std::fprintf(stderr, "the IP-report URL setting did not take\n");
        return 1;
    }

    // 1 KiB with one placeholder; curl uploads the page made from it, so the
    // same bytes go over the wire.
    const QByteArray wrapperText = [] {
        QByteArray text = "<a href=\"http://%IP%/\">Heim</a>\n";
        return text + QByteArray(1024 - text.size(), 'x');
    }();
    const QByteArray page = FillPageText(wrapperText, kAddress.toLatin1());
    const QString wrapper = temp.filePath(QStringLiteral("wrapper.html"));
    const QString plain = temp.filePath(QStringLiteral("plain.html"));
    for (const auto &[path, content] : {std::pair{wrapper, wrapperText}, std::pair{plain, page}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return 1;
    }

    Controls controls;
    controls.ftp[PublisherControls::ServerName] = ftp.serverName();
    controls.ftp[PublisherControls::UserName] = ftp.options().user;
    controls.ftp[PublisherControls::Password] = ftp.options().password;
    controls.ftp[PublisherControls::WrapperFile] = wrapper;
    controls.ftp[PublisherControls::RemoteName] = QStringLiteral("ip.html");
    controls.ftp[PublisherControls::IntervalMinutes] = QStringLiteral("5");
    controls.appActive = Qt::Checked;
    controls.lan = true;
    controls.passive = Qt::Checked; // passive, as curl by default
    InetCtrl inet;
    Publisher publisher(controls, inet);

    // Rounds alternate between ours and curl, so that a passing load on the
    // machine hits both alike.
    const QString format = QStringLiteral("%{time_total}");
    const QStringList curlGet{
        QStringLiteral("-s"), QStringLiteral("-w"),        format,
        QStringLiteral("-o"), QStringLiteral("/dev/null"), http.url().toString(),
    };
    const QStringList curlPut{
        QStringLiteral("-s"),
        QStringLiteral("-T"),
        plain,
        QStringLiteral("--user"),
        ftp.options().user + QLatin1Char(':') + ftp.options().password,
        QStringLiteral("-w"),
        format,
        QStringLiteral("ftp://%1/plain.html").arg(ftp.serverName()),
    };
    Phases ours;
    Phases theirs;
    std::vector<double> pageFiles;
    for (int i = 0; i < kRounds; ++i) {
        if (!RunCycle(publisher, controls, ours))
            return 1;
        // The page file alone, as the cycle makes and deletes it.
        QElapsedTimer timer;
        timer.start();
        {
            PageFile file;
            QString error;
            if (!file.Create(page, &error)) {
                std::fprintf(stderr, "page file: %s\n", qPrintable(error));
                return 1;
            }
        }
        pageFiles.push_back(timer.nsecsElapsed() / 1e6);
        const double get = CurlMs(curlGet);
        const double put = CurlMs(curlPut);
        if (get < 0 || put < 0)
            return 1;
        theirs.total.push_back(get + put);
        theirs.get.push_back(get);
        theirs.upload.push_back(put);
    }
    if (ftp.fileContent("ip.html") != page) {
        std::fprintf(stderr, "the uploaded page is not the expected one\n");
        return 1;
    }

    // The same cycles with the HTTP connection kept alive, as back-to-back
    // GETs get it.
    reply.sendLength = true;
    if (!http.setReply(reply))
        return 1;
    Phases alive;
    for (int i = 0; i < kRounds; ++i) {
        if (!RunCycle(publisher, controls, alive))
            return 1;
    }

    const double a = Median(ours.total);
    const double b = Median(theirs.total);
    std::printf("Publication cycle in LAN mode (GET of the address, page, FTP upload of %lld "
                "bytes), %d rounds, median wall time;\n"
                "each GET on a new connection (the server closes it), as curl's\n",
                static_cast<long long>(page.size()), kRounds);
    std::printf("  Publisher, PublishCurrentIp(true):  %8.3f ms  (GET %.3f, page file and upload "
                "with rename %.3f)\n",
                a, Median(ours.get), Median(ours.upload));
    std::printf("  curl GET + curl plain upload:       %8.3f ms  (GET %.3f, upload %.3f; "
                "time_total each)\n",
                b, Median(theirs.get), Median(theirs.upload));
    std::printf("  ratio: %.2f (target <= 1.30) %s\n", a / b, a / b <= 1.3 ? "OK" : "MISSED");
    std::printf("  of ours: page file alone (create, write, delete) %.3f ms\n", Median(pageFiles));
    std::printf("  ours with the HTTP connection kept alive: %.3f ms  (GET %.3f; about 40 ms "
                "here means the\n    server wrote header and body apart with Nagle on and "
                "waited for our delayed ACK)\n",
                Median(alive.total), Median(alive.get));
    return 0;
}
