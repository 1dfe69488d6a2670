// SPDX-License-Identifier: GPL-3.0-or-later
// One publication cycle in LAN mode (GET of the address from a local HTTP
// server, page generation, FTP upload to a local FTP server) 50 times through
// the Publisher, and the same GET plus upload 50 times with the curl tool;
// prints both medians, the ratio and where the time of a cycle goes. Then
// the same on a line with 20 ms round-trip time, in a network namespace of
// its own whose loopback traffic passes a delay line (a TUN device that
// holds every packet 10 ms), with the FTP commands and TCP handshakes of
// each side counted.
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
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRounds = 50;
constexpr int kDelayedRounds = 20;
constexpr int kNoNamespace = 77;
const char kInside[] = "--delayed-line";
const char kDevice[] = "hfdelay";
constexpr std::chrono::milliseconds kOneWay{10};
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

// Every packet routed to the TUN device comes back out of it kOneWay later,
// in order; TCP connection requests (SYN without ACK) are counted.
class DelayLine
{
public:
    ~DelayLine()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Empty when the device is there, else why not.
    QString Open()
    {
        m_fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        ifreq request{};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        std::strncpy(request.ifr_name, kDevice, IFNAMSIZ - 1);
        if (::ioctl(m_fd, TUNSETIFF, &request) < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        m_thread = std::thread([this] { Run(); });
        return {};
    }
    int Handshakes() const { return m_syns.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Packet
    {
        Clock::time_point due;
        QByteArray bytes;
    };

    void Run()
    {
        std::deque<Packet> held;
        char buffer[65536];
        while (!m_stop) {
            int wait = 20;
            if (!held.empty())
                wait = int(std::max<qint64>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(held.front().due - Clock::now())
                           .count()));
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, wait) > 0) {
                for (;;) {
                    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    Count(buffer, n);
                    held.push_back({Clock::now() + kOneWay, QByteArray(buffer, n)});
                }
            }
            while (!held.empty() && held.front().due <= Clock::now()) {
                const QByteArray &bytes = held.front().bytes;
                if (::write(m_fd, bytes.constData(), size_t(bytes.size())) < 0 && errno == EAGAIN)
                    break;
                held.pop_front();
            }
        }
    }
    void Count(const char *packet, ssize_t size)
    {
        // IPv4, TCP: the flags byte of the TCP header.
        if (size < 20 || (packet[0] >> 4) != 4 || packet[9] != 6)
            return;
        const int header = (packet[0] & 0x0f) * 4;
        if (size < header + 14)
            return;
        const unsigned char flags = static_cast<unsigned char>(packet[header + 13]);
        if ((flags & 0x02) && !(flags & 0x10))
            ++m_syns;
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_syns{0};
};

// Loopback traffic of this namespace through the delay line: locally sent
// packets to 127/8 take the device, and come back as arriving packets; the
// replies go to the device's own address, which takes it too.
bool RouteThroughDelayLine()
{
    const QString device = QString::fromLatin1(kDevice);
    const QString script = QStringLiteral("set -e\n"
                                          "ip link set %1 up\n"
                                          "ip addr add 10.77.0.1/32 dev %1\n"
                                          "for c in all %1; do\n"
                                          "  echo 1 >/proc/sys/net/ipv4/conf/$c/route_localnet\n"
                                          "  echo 1 >/proc/sys/net/ipv4/conf/$c/accept_local\n"
                                          "  echo 0 >/proc/sys/net/ipv4/conf/$c/rp_filter\n"
                                          "done\n"
                                          "ip route add 127.0.0.0/8 dev %1 table 77\n"
                                          "ip route add 10.77.0.1/32 dev %1 table 77\n"
                                          "ip rule add pref 10 iif lo to 127.0.0.0/8 lookup 77\n"
                                          "ip rule add pref 11 iif lo to 10.77.0.1/32 lookup 77\n"
                                          "ip rule del pref 0 lookup local\n"
                                          "ip rule add pref 100 lookup local\n")
                               .arg(device);
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    return shell.waitForFinished(10000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// The cycles on this machine's loopback, or (line) on the delayed one.
int Measure(TemporaryHome &temp, const DelayLine *line)
{
    const int rounds = line ? kDelayedRounds : kRounds;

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
    // What each cycle sent: FTP commands (the server's log) and TCP
    // handshakes (the delay line's count), ours and curl's.
    std::vector<qsizetype> ourCommands, curlCommands;
    std::vector<int> ourHandshakes, curlHandshakes;
    const auto handshakes = [line] { return line ? line->Handshakes() : 0; };
    for (int i = 0; i < rounds; ++i) {
        qsizetype commands = ftp.commands().size();
        int syns = handshakes();
        if (!RunCycle(publisher, controls, ours))
            return 1;
        // The session's QUIT follows the result: counted with the cycle, and
        // out of curl's way.
        QElapsedTimer quit;
        quit.start();
        while (ftp.commands().value(ftp.commands().size() - 1) != QStringLiteral("QUIT") &&
               quit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ourCommands.push_back(ftp.commands().size() - commands);
        ourHandshakes.push_back(handshakes() - syns);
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
        commands = ftp.commands().size();
        syns = handshakes();
        const double get = CurlMs(curlGet);
        const double put = CurlMs(curlPut);
        if (get < 0 || put < 0)
            return 1;
        curlCommands.push_back(ftp.commands().size() - commands);
        curlHandshakes.push_back(handshakes() - syns);
        theirs.total.push_back(get + put);
        theirs.get.push_back(get);
        theirs.upload.push_back(put);
    }
    if (ftp.fileContent("ip.html") != page) {
        std::fprintf(stderr, "the uploaded page is not the expected one\n");
        return 1;
    }

    const double a = Median(ours.total);
    const double b = Median(theirs.total);
    const auto counts = [](const char *who, const std::vector<qsizetype> &commands,
                           const std::vector<int> &syns, bool line) {
        std::printf("    %s: %lld FTP commands", who, static_cast<long long>(commands.back()));
        if (commands.front() != commands.back())
            std::printf(" (the first cycle %lld)", static_cast<long long>(commands.front()));
        if (line) {
            std::printf(", %d TCP handshakes", syns.back());
            if (syns.front() != syns.back())
                std::printf(" (the first cycle %d)", syns.front());
        }
        std::printf("\n");
    };
    if (line) {
        std::printf("The same on a line with %lld ms round-trip time (a network namespace whose "
                    "loopback\npackets a delay line holds %lld ms each way), %d rounds, median "
                    "wall time:\n",
                    static_cast<long long>(2 * kOneWay.count()),
                    static_cast<long long>(kOneWay.count()), rounds);
    } else {
        std::printf("Publication cycle in LAN mode (GET of the address, page, FTP upload of %lld "
                    "bytes), %d rounds, median wall time;\n"
                    "each GET on a new connection (the server closes it), as curl's\n",
                    static_cast<long long>(page.size()), rounds);
    }
    std::printf("  Publisher, PublishCurrentIp(true):  %8.3f ms  (GET %.3f, page file and upload "
                "with rename %.3f)\n",
                a, Median(ours.get), Median(ours.upload));
    std::printf("  curl GET + curl plain upload:       %8.3f ms  (GET %.3f, upload %.3f; "
                "time_total each)\n",
                b, Median(theirs.get), Median(theirs.upload));
    std::printf("  ratio: %.2f (target <= 1.30) %s\n", a / b, a / b <= 1.3 ? "OK" : "MISSED");
    std::printf("  per cycle, the last one:\n");
    counts("ours", ourCommands, ourHandshakes, line);
    counts("curl", curlCommands, curlHandshakes, line);
    if (line)
        return 0;
    std::printf("  of ours: page file alone (create, write, delete) %.3f ms\n", Median(pageFiles));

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
    std::printf("  ours with the HTTP connection kept alive: %.3f ms  (GET %.3f; about 40 ms "
                "here means the\n    server wrote header and body apart with Nagle on and "
                "waited for our delayed ACK)\n",
                Median(alive.total), Median(alive.get));
    return 0;
}

// Inside the namespace: the delay line, the routes through it, the cycles.
int Delayed(TemporaryHome &temp)
{
    // Only in a namespace of its own, which has nothing but its loopback:
    // the routes below would bend the machine's own.
    QFile devices(QStringLiteral("/proc/self/net/dev"));
    QStringList names;
    if (devices.open(QIODevice::ReadOnly)) {
        for (const QByteArray &entry : devices.readAll().split('\n').mid(2)) {
            if (entry.contains(':'))
                names << QString::fromLatin1(entry.left(entry.indexOf(':')).trimmed());
        }
    }
    if (names != QStringList{QStringLiteral("lo")}) {
        std::fprintf(stderr, "bench_cycle: %s runs only inside the namespace it makes\n", kInside);
        return 2;
    }
    DelayLine line;
    if (const QString error = line.Open(); !error.isEmpty()) {
        std::printf("bench_cycle: no TUN device here (%s), the delayed line skipped\n",
                    qPrintable(error));
        return 0;
    }
    if (!RouteThroughDelayLine()) {
        std::printf("bench_cycle: the routes through the delay line could not be set, the "
                    "delayed line skipped\n");
        return 0;
    }
    return Measure(temp, &line);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything reads a setting: the user's own settings stay untouched.
    TemporaryHome temp;
    if (!temp.isValid())
        return 1;
    QCoreApplication app(argc, argv);
    // No proxy of the machine may divert the local traffic of either side.
    for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
    if (argc > 1 && qstrcmp(argv[1], kInside) == 0)
        return Delayed(temp);

    if (const int failed = Measure(temp, nullptr))
        return failed;
    std::fflush(stdout);

    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
        std::printf("bench_cycle: unshare or ip is not installed, the delayed line skipped\n");
        return 0;
    }
    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("ip link set lo up || exit %1; exec \"$0\" %2")
                               .arg(kNoNamespace)
                               .arg(QLatin1String(kInside)),
                           QCoreApplication::applicationFilePath()});
    if (!inside.waitForFinished(300000)) {
        inside.kill();
        inside.waitForFinished();
        std::fprintf(stderr, "bench_cycle: the delayed line did not end\n");
        return 1;
    }
    if (inside.exitCode() == kNoNamespace) {
        std::printf("bench_cycle: no network namespace here, the delayed line skipped\n");
        return 0;
    }
    return inside.exitCode();
}
