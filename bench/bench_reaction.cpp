// SPDX-License-Identifier: GPL-3.0-or-later
// Watch mode with dial-in access in a network namespace of its own: from
// `ip addr add` of a public-looking address on an adapter to the local FTP
// server's first command of the upload of that address, and to the DNS
// stub's DynDNS2 request for a DNS name, 20 times each; prints the medians
// against the target of 300 ms.
#include "AddressChanges.h"
#include "DnsStub.h"
#include "FakeControls.h"
#include "FtpServer.h"
#include "InetCtrl.h"
#include "Publisher.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr double kTargetMs = 300;
constexpr int kNoNamespace = 77;
const char kInside[] = "--inside";
const QString kAdapter = QStringLiteral("hf0");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qsizetype Logins(const FtpServer &server)
{
    return server.commands().filter(QStringLiteral("USER ")).size();
}

// Notes when a publication has learned its address and starts the upload.
class Controls : public FakeControls
{
public:
    QElapsedTimer *clock = nullptr;
    qint64 startingNs = -1;

    void SetStatusBarText(const QString &text) override
    {
        FakeControls::SetStatusBarText(text);
        // The address is learned: the upload or the DNS update starts.
        if (clock && startingNs < 0 && text.contains(QStringLiteral(" ... ")))
            startingNs = clock->nsecsElapsed();
    }
};

bool Ip(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

// Runs the event loop until the condition holds, looking every millisecond;
// false when the limit passed first.
bool WaitFor(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QElapsedTimer pause;
        pause.start();
        while (pause.nsecsElapsed() < 1000000 && !condition())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// One series of kRuns new addresses: requests() counts what reached the
// server, published() tells whether the address is there in the end.
int Series(const char *title, Controls &controls, Publisher &publisher,
           const std::function<qsizetype()> &requests,
           const std::function<bool(const QString &)> &published)
{
    // The window's timer, as the program runs it.
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, &publisher, &Publisher::Tick_Timer);
    tick.start();
    publisher.State.StartupComplete = true;

    std::vector<double> runs;
    std::vector<double> ipRuns;   // the ip command itself
    std::vector<double> starting; // to the start of the upload in the engine
    // Round 0 loads libcurl and is not counted.
    for (int run = 0; run <= kRuns; ++run) {
        const QString address = QStringLiteral("198.51.100.%1").arg(10 + run);
        const qsizetype before = requests();
        QElapsedTimer timer;
        timer.start();
        controls.clock = &timer;
        controls.startingNs = -1;
        if (!Ip({QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/24"),
                 QStringLiteral("dev"), kAdapter}))
            return 1;
        const double ipMs = timer.nsecsElapsed() / 1e6;
        if (!WaitFor([&] { return requests() > before; }, 10000)) {
            std::fprintf(stderr, "no request for %s\n", qPrintable(address));
            return 1;
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        if (run > 0) {
            runs.push_back(ms);
            ipRuns.push_back(ipMs);
            starting.push_back(controls.startingNs / 1e6);
        }
        controls.clock = nullptr;
        if (!WaitFor([&] { return !publisher.PublicationRunning(); }, 15000) ||
            !published(address)) {
            std::fprintf(stderr, "%s not published: %s\n", qPrintable(address),
                         qPrintable(controls.lastStatus()));
            return 1;
        }
        // Offline again before the next address comes.
        if (!Ip({QStringLiteral("addr"), QStringLiteral("del"), address + QStringLiteral("/24"),
                 QStringLiteral("dev"), kAdapter}) ||
            !WaitFor([&] { return publisher.State.LastSeenAddress.isEmpty(); }, 10000))
            return 1;
        WaitFor([] { return false; }, 300); // the burst of the removal has passed
    }

    const double median = Median(runs);
    std::printf("Reaction to a new adapter address in watch mode, dial-in access, %d runs\n"
                "(ip addr add to %s):\n",
                kRuns, title);
    std::printf("  median %.1f ms, fastest %.1f ms, slowest %.1f ms (target <= %.0f ms; "
                "a poll alone: up to 5000 ms) %s\n",
                median, *std::min_element(runs.begin(), runs.end()),
                *std::max_element(runs.begin(), runs.end()), kTargetMs,
                median <= kTargetMs ? "OK" : "MISSED");
    std::printf("  of it: the ip command %.1f ms, to the target's start in the engine %.1f ms "
                "(a new address told at once; other reports gathered for %d ms)\n",
                Median(ipRuns), Median(starting), AddressChangeNotifier::kBurstMs);
    return 0;
}

int Inside()
{
    FtpServer server;
    if (const QString error = server.start(); !error.isEmpty()) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir temp;
    const QString wrapper = temp.filePath(QStringLiteral("wrapper.html"));
    QFile file(wrapper);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("<a href=\"http://%IP%/\">");
    file.close();
    qputenv("XDG_STATE_HOME", QFile::encodeName(temp.filePath(QStringLiteral("state"))));
    InetCtrl inet;

    {
        Controls controls;
        controls.byTimer = false;
        controls.appActive = 1;
        controls.ftp = {server.serverName(),       QString(), server.options().user,
                        server.options().password, wrapper,   QStringLiteral("ip.html"),
                        QStringLiteral("5")};
        Publisher publisher(controls, inet);
        if (const int failed = Series(
                "the FTP server's first command of the upload", controls, publisher,
                [&server] { return Logins(server); },
                [&server](const QString &address) {
                    return server.fileContent("ip.html").contains(address.toLatin1());
                }))
            return failed;
    }

    // A DNS name alone, at the DynDNS2 stub over HTTPS.
    TestCertificates certs;
    if (const QString error = certs.create(); !error.isEmpty()) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 1;
    }
    const AuthorityInEnvironment authority(certs);
    DnsStub stub(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    if (!stub.setScript({{"dyndns2", QJsonObject{{"user", "bench"}, {"password", "secret"}}}}))
        return 1;
    if (const QString error = stub.start(); !error.isEmpty()) {
        std::fprintf(stderr, "DNS stub: %s\n", qPrintable(error));
        return 1;
    }
    DnsName name;
    name.provider = QStringLiteral("dyndns2");
    name.hostname = QStringLiteral("heim.example.org");
    name.user = QStringLiteral("bench");
    name.secret = QStringLiteral("secret");
    name.baseUrl = stub.url(QStringLiteral("/nic/update"));
    Controls controls;
    controls.byTimer = false;
    controls.appActive = 1;
    controls.names = {name};
    Publisher publisher(controls, inet);
    // A minute passes with every look at the clock: the one request a minute
    // of the update discipline never holds a run back.
    QDateTime now = QDateTime::currentDateTime();
    publisher.Clock = [&now] { return now = now.addSecs(60); };
    return Series(
        "the DNS stub's receipt of the DynDNS2 request", controls, publisher,
        [&stub] { return stub.requests().size(); },
        [&stub](const QString &address) {
            const QList<DnsStub::Request> requests = stub.requests();
            return !requests.isEmpty() &&
                   requests.last().target.endsWith(QStringLiteral("myip=") + address);
        });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kInside) == 0)
        return Inside();

    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
        std::printf("bench_reaction: unshare or ip is not installed, skipped\n");
        return 0;
    }
    // A dummy adapter where the kernel has the module, else an ifb one.
    const QString script =
        QStringLiteral("ip link set lo up || exit %1;"
                       "{ ip link add hf0 type dummy 2>/dev/null || ip link add hf0 type ifb; } "
                       "|| exit %1;"
                       "ip link set hf0 up || exit %1;"
                       "exec \"$0\" %2")
            .arg(kNoNamespace)
            .arg(QLatin1String(kInside));
    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                           script, QCoreApplication::applicationFilePath()});
    if (!inside.waitForFinished(300000)) {
        inside.kill();
        inside.waitForFinished();
        std::fprintf(stderr, "bench_reaction: did not end\n");
        return 1;
    }
    if (inside.exitCode() == kNoNamespace) {
        std::printf("bench_reaction: no network namespace here, skipped\n");
        return 0;
    }
    return inside.exitCode();
}
