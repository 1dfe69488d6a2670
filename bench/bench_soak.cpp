// SPDX-License-Identifier: GPL-3.0-or-later
// Many publications in one process against local servers (FTP, FTP over
// TLS, and HTTP for the IP-report service and the invitations), started by
// timers, with resident memory, open files, heap in use and live QObjects
// sampled every so many: after the first sample the resident memory must grow
// by less than 1 MiB and the open files must not become more.
//
//   bench_soak [-n ROUNDS] [--every N] [--engine] [--window] [--desktop] [--trim]
//
// --engine: the Publisher with plain controls, its scheduler ticking.
// --window: the main window (offscreen), its "Man. Update" clicked.
// --desktop: the same on a real X desktop (Xvfb, openbox), where the window
//            icon and the tray icon are drawn: once with an XEmbed tray
//            (trayer), once with a StatusNotifierItem tray on a private bus.
// Without a choice: all three. --trim gives freed memory back to the system
// before each sample (malloc_trim), to tell the allocator's retention from
// memory that is really held.
#include "Desktop.h"
#include "FakeControls.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InetCtrl.h"
#include "KQSAMMLUNG.h"
#include "Main.h"
#include "MessageBox.h"
#include "NI_Public.h"
#include "Publisher.h"
#include "SessionBus.h"
#include "TemporaryHome.h"
#include "TestCertificates.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

// Qt's hook table, as debugging tools use it: called for every QObject made
// and destroyed, on any thread.
QT_BEGIN_NAMESPACE
extern Q_CORE_EXPORT quintptr qtHookData[];
QT_END_NAMESPACE

namespace {

constexpr int kHookAddObject = 3;
constexpr int kHookRemoveObject = 4;
constexpr qint64 kRssLimitKiB = 1024;
constexpr int kStallMs = 60000; // one publication that takes longer has hung
const QString kAddress = QStringLiteral("203.0.113.7");

std::atomic<qint64> liveObjects{0};

void ObjectAdded(QObject *)
{
    ++liveObjects;
}

void ObjectRemoved(QObject *)
{
    --liveObjects;
}

struct Options
{
    int rounds = 10000;
    int every = 1000;
    bool engine = false;
    bool window = false;
    bool desktop = false;
    bool trim = false;
};

struct Sample
{
    int done = 0;
    qint64 rssKiB = 0;
    qint64 heapKiB = 0; // handed out by malloc, chunks in its per-thread caches included
    int files = 0;
    qint64 objects = 0;
};

qint64 ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int OpenFiles()
{
    // The listing's own descriptor is counted each time alike.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

Sample Measure(int done, bool trim)
{
    if (trim)
        ::malloc_trim(0);
    const struct mallinfo2 heap = ::mallinfo2();
    return {done, ResidentKiB(), qint64((heap.uordblks + heap.hblkhd) / 1024), OpenFiles(),
            liveObjects.load()};
}

// Prints the samples and the verdict.
void Report(const char *title, const std::vector<Sample> &samples, double seconds)
{
    std::printf("%s: %d publications in %.1f s (%.1f ms each)\n", title, samples.back().done,
                seconds, seconds * 1000.0 / samples.back().done);
    std::printf("  %8s %10s %10s %6s %9s\n", "done", "RSS KiB", "heap KiB", "files", "QObjects");
    for (const Sample &s : samples)
        std::printf("  %8d %10lld %10lld %6d %9lld\n", s.done, static_cast<long long>(s.rssKiB),
                    static_cast<long long>(s.heapKiB), s.files, static_cast<long long>(s.objects));
    const Sample &first = samples.front();
    const Sample &last = samples.back();
    // Fewer is no leak: idle threads of Qt's pools end after 30 s, each with
    // its event descriptor.
    bool filesFlat = true;
    for (const Sample &s : samples)
        filesFlat = filesFlat && s.files <= first.files;
    const qint64 growth = last.rssKiB - first.rssKiB;
    const bool ok = growth < kRssLimitKiB && filesFlat;
    std::printf("  after the first %d: RSS %+lld KiB (target < %lld), heap in use %+lld KiB, "
                "QObjects %+lld, open files %s %s\n",
                first.done, static_cast<long long>(growth), static_cast<long long>(kRssLimitKiB),
                static_cast<long long>(last.heapKiB - first.heapKiB),
                static_cast<long long>(last.objects - first.objects),
                filesFlat ? "not more" : "MORE", ok ? "OK" : "MISSED");
    std::fflush(stdout); // before a child's lines
}

// Runs publications until options.rounds have ended, sampling every
// options.every. begin() starts the driving timer, ended() says after each
// publication why it failed (empty: it did not) and prepares the next one.
bool Soak(const Options &options, Publisher &publisher, const std::function<void()> &begin,
          const std::function<QString(int)> &ended, std::vector<Sample> &samples)
{
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    bool failed = false;
    int done = 0;
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        std::fprintf(stderr, "publication %d did not end\n", done + 1);
        failed = true;
        loop.quit();
    });
    const QMetaObject::Connection connection =
        QObject::connect(&publisher, &Publisher::PublicationEnded, &loop, [&] {
            if (const QString problem = ended(done); !problem.isEmpty()) {
                std::fprintf(stderr, "publication %d failed: %s\n", done + 1, qPrintable(problem));
                failed = true;
                loop.quit();
                return;
            }
            ++done;
            if (done % options.every == 0)
                samples.push_back(Measure(done, options.trim));
            if (done == options.rounds)
                loop.quit();
            else
                stall.start(kStallMs);
        });
    stall.start(kStallMs);
    begin();
    loop.exec();
    QObject::disconnect(connection);
    return !failed && samples.size() >= 2;
}

// The servers and the wrapper file the runs share: plain FTP, FTP with
// explicit TLS under a test authority, and HTTP for the IP-report service
// and the invitations.
struct Fixture
{
    QTemporaryDir &temp;
    TestCertificates certificates;
    FtpServer ftp;
    std::unique_ptr<FtpServer> tls;
    HttpServer http{HttpServer::Reply{200, kAddress.toLatin1()}};
    QString wrapper;

    explicit Fixture(QTemporaryDir &dir) : temp(dir) {}

    QString start()
    {
        if (QString error = certificates.create(); !error.isEmpty())
            return QStringLiteral("certificates: ") + error;
        qputenv("SSL_CERT_FILE", QFile::encodeName(certificates.caFile()));
        tls = std::make_unique<FtpServer>(
            FtpServer::Options{.tls = FtpServer::Tls::Explicit,
                               .certFile = certificates.certFile(TestCertificates::Signed),
                               .keyFile = certificates.keyFile(TestCertificates::Signed)});
        for (FtpServer *server : {&ftp, tls.get()}) {
            if (QString error = server->start(); !error.isEmpty())
                return QStringLiteral("FTP server: ") + error;
        }
        if (QString error = http.start(); !error.isEmpty())
            return QStringLiteral("HTTP server: ") + error;
        if (!SaveAppSettings({{QStringLiteral("IpReportUrl"), http.url().toString()},
                              {QStringLiteral("AddressSource"), QStringLiteral("services")},
                              {QStringLiteral("InviteUrl"),
                               http.url(QStringLiteral("/einladung?")).toString()}}))
            return QStringLiteral("the service URLs could not be stored");
        wrapper = temp.filePath(QStringLiteral("wrapper.html"));
        QFile file(wrapper);
        const QByteArray text = "<a href=\"http://%IP%/\">Heim</a>\n" + QByteArray(1000, 'x');
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return QStringLiteral("the wrapper file could not be written");
        return {};
    }
};

// The plain controls keep only what the last publication showed, so that
// their records do not grow with the run.
class Controls : public FakeControls
{
public:
    void SetStatusBarText(const QString &text) override { statusTexts = {text}; }
    void ShowStateImage(StateImage image, const QString &tip) override
    {
        images = {image};
        tips = {tip};
    }
};

bool SuccessText(const QString &text)
{
    return text.startsWith(QStringLiteral("Die aktuelle IP lautet ") + kAddress +
                           QStringLiteral(", IP-Daten hochgeladen"));
}

// The engine alone, in timer mode with a due publication on every tick. The
// publications take turns: LAN mode and the adapter; every fourth over TLS;
// every fifth with an invitation; every tenth refused (a wrong password).
bool RunEngine(const Options &options, Fixture &fixture)
{
    Controls controls;
    controls.ftp[PublisherControls::UserName] = fixture.ftp.options().user;
    controls.ftp[PublisherControls::WrapperFile] = fixture.wrapper;
    controls.ftp[PublisherControls::RemoteName] = QStringLiteral("ip.html");
    controls.appActive = Qt::Checked;
    controls.byTimer = true;
    InetCtrl inet;
    Publisher publisher(controls, inet);
    publisher.AddressSource = [] { return kAddress; };
    publisher.State.IntervalSeconds = 1;

    bool refused = false; // the publication under way is to fail
    const auto prepare = [&](int round) {
        controls.lan = round % 2 == 0;
        controls.ftp[PublisherControls::ServerName] =
            round % 4 == 3 ? QStringLiteral("ftpes://") + fixture.tls->serverName()
                           : fixture.ftp.serverName();
        refused = round % 10 == 9;
        controls.ftp[PublisherControls::Password] =
            refused ? QStringLiteral("wrong") : fixture.ftp.options().password;
        controls.invite = round % 5 == 2 ? Qt::Checked : Qt::Unchecked;
        publisher.State.LastInvitedAddress.clear();
    };
    QTimer ticks; // ticks that come while a publication runs start nothing
    QObject::connect(&ticks, &QTimer::timeout, &publisher, &Publisher::Tick_Timer);
    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    prepare(0);
    const bool ran = Soak(
        options, publisher, [&] { ticks.start(1); },
        [&](int done) {
            const QString status = controls.lastStatus();
            const bool expected = refused
                                      ? status.startsWith(QStringLiteral("FTP-Upload-Problem: "))
                                      : SuccessText(status);
            if (!expected)
                return status.isEmpty() ? QStringLiteral("(empty status line)") : status;
            prepare(done + 1);
            return QString();
        },
        samples);
    ticks.stop();
    // Every kind of publication took place.
    const QStringList requests = fixture.http.requests();
    if (ran && (fixture.tls->fileContent("ip.html").isEmpty() ||
                !requests.filter(QStringLiteral("/einladung?")).size())) {
        std::fprintf(stderr, "no page over TLS, or no invitation\n");
        return false;
    }
    if (ran)
        Report("Engine (timer mode; LAN and adapter, FTP and FTP over TLS, invitations and "
               "refused logins in turn)",
               samples, clock.elapsed() / 1000.0);
    return ran;
}

// The main window, "Man. Update" clicked once the last publication has ended;
// every other publication in LAN mode.
bool RunWindow(const Options &options, Fixture &fixture, const char *title)
{
    Main window;
    window.Form_Load(QString());
    window.AccessTypOpt[1]->click();
    window.FtpTB[0]->setText(fixture.ftp.serverName());
    window.FtpTB[2]->setText(fixture.ftp.options().user);
    window.FtpTB[3]->setText(fixture.ftp.options().password);
    window.FtpTB[4]->setText(fixture.wrapper);
    window.FtpTB[5]->setText(QStringLiteral("ip.html"));
    window.Engine().AddressSource = [] { return kAddress; };

    QTimer click;
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, window.Command1[Main::ManualUpdate],
                     &QPushButton::click);
    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    const bool ran = Soak(
        options, window.Engine(), [&] { click.start(0); },
        [&](int done) {
            // The status first: a change of the access type clears it.
            if (const QString status = window.StatusText(); !SuccessText(status))
                return status.isEmpty() ? QStringLiteral("(empty status line)") : status;
            window.AccessTypOpt[done % 2 == 0 ? 0 : 1]->click();
            click.start(0);
            return QString();
        },
        samples);
    if (ran)
        Report(title, samples, clock.elapsed() / 1000.0);
    MessageBox::SetNextAnswer(MsgAnswer::Yes);
    window.RequestClose(Main::AppTaskManager);
    return ran;
}

// The window part once more in a child process on a real X desktop, first
// with an XEmbed tray (trayer), then with a StatusNotifierItem tray on a
// private session bus.
int RunOnDesktop(const Options &options)
{
    const Desktop::Options wanted{.tray = true};
    QString missing = Desktop::MissingPrograms(wanted);
    if (const QString bus = SessionBus::MissingPrograms(); !bus.isEmpty())
        missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + bus;
    if (!missing.isEmpty()) {
        std::printf("Window on an X desktop: skipped, not installed: %s\n", qPrintable(missing));
        return 0;
    }
    QStringList arguments{QStringLiteral("--window"), QStringLiteral("--on-desktop"),
                          QStringLiteral("-n"),       QString::number(options.rounds),
                          QStringLiteral("--every"),  QString::number(options.every)};
    if (options.trim)
        arguments << QStringLiteral("--trim");
    const auto runChild = [&](const QProcessEnvironment &environment, const QString &tray) {
        QProcess child;
        QProcessEnvironment withTray = environment;
        withTray.insert(QStringLiteral("HOMEFLAG_SOAK_TRAY"), tray);
        child.setProcessEnvironment(withTray);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
               child.exitCode() == 0;
    };

    bool ok = true;
    {
        Desktop desktop;
        if (const QString error = desktop.start(wanted); !error.isEmpty()) {
            std::fprintf(stderr, "desktop: %s\n", qPrintable(error));
            return 1;
        }
        ok = runChild(desktop.environment(), QStringLiteral("XEmbed (trayer)")) && ok;
    }
    {
        Desktop desktop;
        SessionBus bus;
        if (const QString error = desktop.start({}); !error.isEmpty()) {
            std::fprintf(stderr, "desktop: %s\n", qPrintable(error));
            return 1;
        }
        if (QString error = bus.start();
            error.isEmpty() && (error = bus.startTrayWatcher()).isEmpty()) {
            QProcessEnvironment environment = desktop.environment();
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
            ok = runChild(environment, QStringLiteral("StatusNotifierItem")) && ok;
            if (bus.registeredItems().isEmpty())
                std::printf("  (the icon never registered with the tray)\n");
        } else {
            std::fprintf(stderr, "session bus: %s\n", qPrintable(error));
            return 1;
        }
    }
    return ok ? 0 : 1;
}

bool ParseOptions(int argc, char *argv[], Options &options, bool &onDesktop)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        const auto number = [&](int &value) {
            bool ok = false;
            value = i + 1 < argc ? QByteArray(argv[++i]).toInt(&ok) : 0;
            return ok && value > 0;
        };
        if (arg == "-n" || arg == "--rounds") {
            if (!number(options.rounds))
                return false;
        } else if (arg == "--every") {
            if (!number(options.every))
                return false;
        } else if (arg == "--engine") {
            options.engine = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--desktop") {
            options.desktop = true;
        } else if (arg == "--trim") {
            options.trim = true;
        } else if (arg == "--on-desktop") {
            onDesktop = true;
        } else {
            return false;
        }
    }
    if (!options.engine && !options.window && !options.desktop)
        options.engine = options.window = options.desktop = true;
    // At least two samples: the first is the base.
    return options.rounds >= 2 * options.every;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    bool onDesktop = false;
    if (!ParseOptions(argc, argv, options, onDesktop)) {
        std::fprintf(stderr, "usage: bench_soak [-n ROUNDS] [--every N] [--engine] [--window] "
                             "[--desktop] [--trim]\n(ROUNDS at least twice N)\n");
        return 2;
    }
    qtHookData[kHookAddObject] = reinterpret_cast<quintptr>(&ObjectAdded);
    qtHookData[kHookRemoveObject] = reinterpret_cast<quintptr>(&ObjectRemoved);

    // Before anything reads a setting: the user's own settings stay untouched.
    TemporaryHome temp;
    if (!temp.isValid())
        return 1;
    // No session bus of the user's: no keyring, no panel. A desktop run may
    // bring a private one.
    if (!onDesktop)
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const char *proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                              "ALL_PROXY", "ftp_proxy", "FTP_PROXY"})
        qunsetenv(proxy);

    bool ok = true;
    if (options.engine || options.window) {
        if (!onDesktop)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        Fixture fixture(temp);
        if (const QString error = fixture.start(); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        if (options.engine)
            ok = RunEngine(options, fixture) && ok;
        if (options.window) {
            if (!onDesktop)
                SetTrayAvailableOverride(true);
            const QString title = onDesktop ? QStringLiteral("Window on an X desktop, tray: ") +
                                                  qEnvironmentVariable("HOMEFLAG_SOAK_TRAY")
                                            : QStringLiteral("Window, offscreen");
            ok =
                RunWindow(options, fixture,
                          qPrintable(title + QStringLiteral(
                                                 " (\"Man. Update\", LAN and adapter in turn)"))) &&
                ok;
        }
    }
    if (options.desktop && !onDesktop) {
        QCoreApplication app(argc, argv);
        ok = RunOnDesktop(options) == 0 && ok;
    }
    return ok ? 0 : 1;
}
