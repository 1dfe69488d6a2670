// SPDX-License-Identifier: GPL-3.0-or-later
// The address from a fake home router in a network namespace of its own
// (tests/support/routerns.sh): the whole look with an SSDP search, the look
// with the remembered control URL (one SOAP request), NAT-PMP alone, and
// against them one HTTPS request to a local IP-report stub, 20 times each;
// prints the medians and the first of each.
#include "HttpServer.h"
#include "InetCtrl.h"
#include "IpReportSearch.h"
#include "RouterSearch.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 20;
constexpr int kNoNamespace = 77;
const char kInside[] = "--inside";

struct Figures
{
    double firstMs = 0;
    double medianMs = 0;
    int failed = 0;
};

// start begins one look and calls its argument with whether it gave the
// address; each look is timed from its start to that call.
Figures Measure(const std::function<void(std::function<void(bool)>)> &start)
{
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i < kRuns; ++i) {
        QEventLoop loop;
        QElapsedTimer clock;
        bool ok = false;
        clock.start();
        start([&](bool gave) {
            ok = gave;
            loop.quit();
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (!ok)
            ++figures.failed;
        if (i == 0)
            figures.firstMs = ms;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    figures.medianMs = times[times.size() / 2];
    return figures;
}

void Print(const char *what, const Figures &figures)
{
    std::printf("%-44s first %7.2f ms   median %7.2f ms%s\n", what, figures.firstMs,
                figures.medianMs, figures.failed ? "   (some failed)" : "");
}

void SetMode(const QString &state, const QByteArray &json)
{
    QFile file(state + QStringLiteral("/mode.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json);
}

int Inside(const QString &state)
{
    QElapsedTimer ready;
    ready.start();
    for (;;) {
        QFile log(state + QStringLiteral("/router.log"));
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains("READY"))
            break;
        if (ready.elapsed() > 10000) {
            std::fprintf(stderr, "the fake router did not start\n");
            return 1;
        }
        QThread::msleep(50);
    }
    RouterSearch router;
    IgdService remembered;
    const auto look = [&router, &remembered](const IgdService &kept) {
        return [&router, &remembered, kept](std::function<void(bool)> done) {
            QObject::disconnect(&router, &RouterSearch::finished, nullptr, nullptr);
            QObject::connect(&router, &RouterSearch::finished,
                             [&remembered, done](const RouterResult &result) {
                                 if (result.protocol == RouterProtocol::Upnp)
                                     remembered = result.service;
                                 done(!result.address.isEmpty());
                             });
            router.start({}, kept);
        };
    };

    SetMode(state, R"({"upnp": "ip1", "wan": "203.0.113.5"})");
    const Figures search = Measure(look({}));
    const Figures direct = Measure(look(remembered));
    // A router without UPnP: the SSDP wait comes before NAT-PMP.
    SetMode(state, R"({"upnp": "off", "natpmp": true, "wan": "203.0.113.5"})");
    const Figures natPmp = Measure(look({}));

    TestCertificates certs;
    if (const QString error = certs.create(); !error.isEmpty()) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 1;
    }
    const AuthorityInEnvironment authority(certs);
    HttpServer stub({200, "203.0.113.5"});
    stub.useTls(certs.certFile(TestCertificates::Signed), certs.keyFile(TestCertificates::Signed));
    if (const QString error = stub.start(); !error.isEmpty()) {
        std::fprintf(stderr, "IP-report stub: %s\n", qPrintable(error));
        return 1;
    }
    InetCtrl inet;
    IpReportSearch services(inet);
    QUrl url = stub.url();
    url.setHost(QStringLiteral("localhost"));
    const Figures service = Measure([&services, url](std::function<void(bool)> done) {
        QObject::disconnect(&services, &IpReportSearch::finished, nullptr, nullptr);
        QObject::connect(&services, &IpReportSearch::finished,
                         [done](const IpReportResult &result) { done(!result.address.isEmpty()); });
        services.start({url}, {});
    });

    std::printf("Address from the router, %d runs each:\n", kRuns);
    Print("UPnP with SSDP search (1.5 s wait at most)", search);
    Print("UPnP with the remembered control URL", direct);
    Print("NAT-PMP after the SSDP wait", natPmp);
    Print("one HTTPS request to a local IP-report stub", service);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], kInside) == 0)
        return Inside(QString::fromLocal8Bit(argv[2]));
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        std::fprintf(stderr, "unshare is not installed\n");
        return 1;
    }
    QTemporaryDir state;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(unshare,
                {QStringLiteral("-rn"), QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/routerns.sh"),
                 state.path(), QCoreApplication::applicationFilePath(), QLatin1String(kInside),
                 state.path()});
    if (!child.waitForFinished(600000))
        child.kill();
    if (child.exitCode() == kNoNamespace) {
        std::fprintf(stderr, "no network namespace here\n");
        return 1;
    }
    return child.exitCode();
}
