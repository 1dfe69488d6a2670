// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost of the running program (publishing on, watch mode, hidden in the
// tray with its window not built, and for comparison with the window built
// and hidden) beside a bare Qt window with a tray icon and a one-second
// timer, and of "homeflag
// --headless" beside a bare QCoreApplication with a network access manager,
// the settings and a one-second timer: CPU time and peak RSS of each helper
// over a run of 60 s (or the seconds given as the argument). The service
// once more after its first publication (a page to a local FTP server, the
// address from a local IP-report stub), beside that floor with one libcurl
// upload: their RSS at the end, a minute after the upload.
#include "FtpServer.h"
#include "HttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kWarmUpMs = 2000; // start-up stays out of the CPU figure
constexpr int kReadyLimitMs = 30000;

struct Figures
{
    bool ok = false;
    qint64 cpuTicks = 0; // utime + stime of /proc/<pid>/stat
    qint64 cpuNs = 0;    // the same time in ns, of the threads alive now
    int threads = 0;
    qint64 peakKiB = 0; // VmHWM of /proc/<pid>/status
    qint64 rssKiB = 0;  // VmRSS, now
};

Figures ReadFigures(qint64 pid)
{
    Figures f;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly))
        return f;
    // The name in parentheses may hold blanks: count fields after its end.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return f;
    f.cpuTicks = fields[11].toLongLong() + fields[12].toLongLong(); // fields 14 and 15
    for (const QByteArray &entry : status.readAll().split('\n')) {
        if (entry.startsWith("VmHWM:"))
            f.peakKiB = entry.mid(6).trimmed().split(' ').value(0).toLongLong();
        if (entry.startsWith("VmRSS:"))
            f.rssKiB = entry.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    // A tick is 10 ms, too coarse for a process that idles: the scheduler's
    // own count in ns, thread by thread, is the same time at full resolution.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (schedstat.open(QIODevice::ReadOnly)) {
            f.cpuNs += schedstat.readAll().split(' ').value(0).toLongLong();
            ++f.threads;
        }
    }
    f.ok = f.peakKiB > 0 && f.cpuNs > 0;
    return f;
}

// One helper process with folders of its own.
class Helper
{
public:
    Helper(const QString &name, const QString &label) : m_name(name), m_label(label) {}
    // A program that prints no "ready" line: ready once its standard error
    // holds readyText; prepare fills its settings before it starts.
    Helper(const QString &program, const QStringList &arguments, const QString &label,
           const QString &readyText,
           std::function<QString(const QProcessEnvironment &, const QString &)> prepare)
        : m_name(program), m_label(label), m_arguments(arguments), m_readyText(readyText),
          m_prepare(std::move(prepare))
    {
    }
    ~Helper()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    const QString &label() const { return m_label; }
    QByteArray errorOutput() const
    {
        QFile file(m_dir.filePath(QStringLiteral("stderr.txt")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray readyLine() const { return m_ready; }

    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        const QString tmp = m_dir.filePath(QStringLiteral("tmp"));
        if (!QDir().mkpath(runtime) || !QDir().mkpath(tmp) ||
            !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner))
            return QStringLiteral("the helper's folders could not be made");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        // The German interface, as written; the ready texts are German.
        env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
        for (const char *name : {"LC_ALL", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        // No session bus and no display: nothing of the user's desktop is touched.
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        m_process.setProcessEnvironment(env);
        if (m_prepare) {
            if (const QString error = m_prepare(env, m_dir.path()); !error.isEmpty())
                return error;
        }
        // Qt's warnings would run into the figures: kept, and shown on failure.
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("stderr.txt")));
        const QString program =
            m_name.startsWith(QLatin1Char('/'))
                ? m_name
                : QCoreApplication::applicationDirPath() + QLatin1Char('/') + m_name;
        m_process.start(program, m_arguments);
        if (!m_process.waitForStarted(5000))
            return m_name + QStringLiteral(" did not start: ") + m_process.errorString();
        m_started.start();
        return {};
    }

    // Empty once the helper has printed its "ready" line, else why not.
    QString waitReady()
    {
        const QDeadlineTimer deadline(kReadyLimitMs);
        while (!m_readyText.isEmpty()) {
            if (QString::fromUtf8(errorOutput()).contains(m_readyText)) {
                m_ready = "ready: " + m_readyText.toUtf8();
                return {};
            }
            if (deadline.hasExpired() || !runUntil(m_started.elapsed() + 100))
                return m_name + QStringLiteral(" did not get ready");
        }
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
                (!m_process.waitForReadyRead(int(deadline.remainingTime())) &&
                 m_process.state() == QProcess::NotRunning))
                return m_name + QStringLiteral(" did not get ready");
        }
        m_ready = m_process.readLine().trimmed();
        if (!m_ready.startsWith("ready"))
            return m_name + QStringLiteral(" said: ") + QString::fromLocal8Bit(m_ready);
        return {};
    }

    // Waits until ms after the start; false when the helper ended before.
    bool runUntil(qint64 ms)
    {
        const qint64 left = ms - m_started.elapsed();
        if (left > 0)
            m_process.waitForFinished(int(left));
        return m_process.state() == QProcess::Running;
    }

    Figures figures() const { return ReadFigures(m_process.processId()); }
    qint64 elapsedMs() const { return m_started.elapsed(); }

private:
    QString m_name;
    QString m_label;
    QStringList m_arguments;
    QString m_readyText;
    std::function<QString(const QProcessEnvironment &, const QString &)> m_prepare;
    QTemporaryDir m_dir;
    QProcess m_process;
    QElapsedTimer m_started;
    QByteArray m_ready;
};

// Complete FTP data, watch mode, dial-in and publishing on, written with the
// program's own "config set": nothing is uploaded unless the adapter address
// changes, and a failed upload to this server is fine.
QString ConfigSet(const QProcessEnvironment &env, const QList<QStringList> &settings)
{
    for (const QStringList &setting : settings) {
        QProcess config;
        config.setProcessEnvironment(env);
        config.start(QStringLiteral(HOMEFLAG_EXE),
                     QStringList{QStringLiteral("config"), QStringLiteral("set")} + setting);
        if (!config.waitForFinished(10000) || config.exitCode() != 0)
            return QStringLiteral("config set ") + setting.join(QLatin1Char(' ')) +
                   QStringLiteral(" failed: ") + QString::fromUtf8(config.readAllStandardError());
    }
    return {};
}

QString PrepareHeadless(const QProcessEnvironment &env, const QString &folder)
{
    const QString wrapper = folder + QStringLiteral("/idle-wrapper.html");
    QFile file(wrapper);
    if (!file.open(QIODevice::WriteOnly) || file.write("<p>%IP%</p>\n") < 0)
        return QStringLiteral("no wrapper file");
    file.close();
    const QList<QStringList> settings = {{QStringLiteral("server"), QStringLiteral("127.0.0.1:1")},
                                         {QStringLiteral("user"), QStringLiteral("tester")},
                                         {QStringLiteral("password"), QStringLiteral("secret")},
                                         {QStringLiteral("wrapper"), wrapper},
                                         {QStringLiteral("remote-name"), QStringLiteral("ip.html")},
                                         {QStringLiteral("update"), QStringLiteral("dialin")},
                                         {QStringLiteral("access"), QStringLiteral("dialin")},
                                         {QStringLiteral("active"), QStringLiteral("1")}};
    return ConfigSet(env, settings);
}

// Timer mode behind a router: the first tick publishes the address of the
// IP-report stub to the FTP server, the next one is an hour away.
auto PrepareAfterUpload(const QString &server, const QUrl &report)
{
    return [server, report](const QProcessEnvironment &env, const QString &folder) {
        const QString wrapper = folder + QStringLiteral("/idle-wrapper.html");
        QFile file(wrapper);
        if (!file.open(QIODevice::WriteOnly) || file.write("<p>%IP%</p>\n") < 0)
            return QStringLiteral("no wrapper file");
        file.close();
        const QString error =
            ConfigSet(env, {{QStringLiteral("server"), server},
                            {QStringLiteral("user"), QStringLiteral("tester")},
                            {QStringLiteral("password"), QStringLiteral("secret")},
                            {QStringLiteral("wrapper"), wrapper},
                            {QStringLiteral("remote-name"), QStringLiteral("ip.html")},
                            {QStringLiteral("update"), QStringLiteral("timer")},
                            {QStringLiteral("interval"), QStringLiteral("60")},
                            {QStringLiteral("access"), QStringLiteral("lan")},
                            {QStringLiteral("address-source"), QStringLiteral("services")},
                            {QStringLiteral("active"), QStringLiteral("1")}});
        if (!error.isEmpty())
            return error;
        // Read-only for "config set": written into the file directly.
        QSettings stored(env.value(QStringLiteral("XDG_CONFIG_HOME")) +
                             QStringLiteral("/Quillsoft Software/Homeflag.conf"),
                         QSettings::IniFormat);
        stored.setValue(QStringLiteral("Homeflag/IpReportUrl"), report.toString());
        stored.sync();
        return stored.status() == QSettings::NoError ? QString() : QStringLiteral("no IpReportUrl");
    };
}

struct Result
{
    QString label;
    QByteArray ready;
    double cpuMs = 0;      // from the ticks
    double cpuExactMs = 0; // from the ns
    int threads = 0;
    double windowS = 0;
    double peakMiB = 0;
    double rssMiB = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int seconds = 60;
    if (argc > 2 || (argc == 2 && (seconds = QByteArray(argv[1]).toInt()) < 5) || seconds > 3600) {
        std::fprintf(stderr, "usage: bench_idle [seconds, 5 to 3600; default 60]\n");
        return 2;
    }
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));

    FtpServer ftp;
    HttpServer report(HttpServer::Reply{200, "203.0.113.9\n"});
    if (const QString error = ftp.start(); !error.isEmpty()) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    if (const QString error = report.start(); !error.isEmpty()) {
        std::fprintf(stderr, "IP-report stub: %s\n", qPrintable(error));
        return 1;
    }

    // All at once: the machine's load during the run is the same for all.
    std::unique_ptr<Helper> helpers[] = {
        std::make_unique<Helper>(QStringLiteral("idle_homeflag"),
                                 QStringLiteral("Homeflag (watch mode, dial-in)")),
        std::make_unique<Helper>(QStringLiteral("idle_floor"),
                                 QStringLiteral("bare Qt window + tray + 1 s timer")),
        std::make_unique<Helper>(QStringLiteral(HOMEFLAG_EXE),
                                 QStringList{QStringLiteral("--headless")},
                                 QStringLiteral("homeflag --headless (watch)"),
                                 QStringLiteral("nach jeder Adressänderung"), &PrepareHeadless),
        std::make_unique<Helper>(QStringLiteral("idle_core_floor"),
                                 QStringLiteral("QCoreApplication+NAM+QSettings")),
        std::make_unique<Helper>(
            QStringLiteral("idle_homeflag"), QStringList{QStringLiteral("--built")},
            QStringLiteral("Homeflag, window built, hidden"), QString(), nullptr),
        std::make_unique<Helper>(QStringLiteral(HOMEFLAG_EXE),
                                 QStringList{QStringLiteral("--headless")},
                                 QStringLiteral("homeflag --headless (uploaded)"),
                                 QStringLiteral("IP-Daten hochgeladen"),
                                 PrepareAfterUpload(ftp.serverName(), report.url())),
        std::make_unique<Helper>(
            QStringLiteral("idle_curl_floor"),
            QStringList{QStringLiteral("ftp://tester:secret@%1/floor.html").arg(ftp.serverName())},
            QStringLiteral("the same + one libcurl upload"), QString(), nullptr)};
    constexpr int kHelpers = 7;
    const auto fail = [](const Helper &helper, const QString &why) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(helper.label()), qPrintable(why),
                     helper.errorOutput().constData());
        return 1;
    };
    for (auto &helper : helpers) {
        if (const QString error = helper->start(); !error.isEmpty())
            return fail(*helper, error);
    }
    for (auto &helper : helpers) {
        if (const QString error = helper->waitReady(); !error.isEmpty())
            return fail(*helper, error);
    }
    Figures first[kHelpers];
    qint64 firstMs[kHelpers] = {};
    for (int i = 0; i < kHelpers; ++i) {
        if (!helpers[i]->runUntil(kWarmUpMs))
            return fail(*helpers[i], QStringLiteral("ended early"));
        firstMs[i] = helpers[i]->elapsedMs();
        first[i] = helpers[i]->figures();
    }
    Result results[kHelpers];
    for (int i = 0; i < kHelpers; ++i) {
        if (!helpers[i]->runUntil(seconds * 1000LL))
            return fail(*helpers[i], QStringLiteral("ended early"));
        const qint64 lastMs = helpers[i]->elapsedMs();
        const Figures last = helpers[i]->figures();
        if (!first[i].ok || !last.ok)
            return fail(*helpers[i], QStringLiteral("no figures in /proc"));
        Result &r = results[i];
        r.label = helpers[i]->label();
        r.ready = helpers[i]->readyLine();
        r.cpuMs = (last.cpuTicks - first[i].cpuTicks) * msPerTick;
        r.cpuExactMs = (last.cpuNs - first[i].cpuNs) / 1e6;
        r.threads = last.threads;
        // The ns count only threads still alive; the ticks count them all.
        if (last.threads != first[i].threads)
            std::fprintf(stderr, "note: %s had %d threads at %.0f s, %d at the end\n",
                         qPrintable(r.label), first[i].threads, kWarmUpMs / 1000.0, last.threads);
        r.windowS = (lastMs - firstMs[i]) / 1000.0;
        r.peakMiB = last.peakKiB / 1024.0;
        r.rssMiB = last.rssKiB / 1024.0;
        helpers[i].reset(); // terminated right after its figures were read
    }

    std::printf("Idle cost over %d s, offscreen, window hidden. CPU: user+system time between "
                "%.0f s after the\nstart and the end, from /proc/<pid>/stat (ticks of %.0f ms) "
                "and, to the ns, from the threads'\n/proc/<pid>/task/*/schedstat; the ratio "
                "uses the ns. Peak RSS: VmHWM of the whole run.\n",
                seconds, kWarmUpMs / 1000.0, msPerTick);
    std::printf("  %-32s %12s %9s %10s %8s %13s %8s\n", "", "CPU ms ticks", "CPU ms", "% of core",
                "threads", "peak RSS MiB", "RSS MiB");
    for (const Result &r : results)
        std::printf("  %-32s %12.0f %9.2f %10.4f %8d %13.1f %8.1f\n", qPrintable(r.label), r.cpuMs,
                    r.cpuExactMs, r.cpuExactMs / (r.windowS * 10.0), r.threads, r.peakMiB,
                    r.rssMiB);
    std::printf("  (Homeflag reported: %s; without a window: %s)\n", results[0].ready.constData(),
                results[2].ready.constData());
    std::printf("  (Homeflag with its window built reported: %s)\n", results[4].ready.constData());
    // The CPU target is against the run with its window built, as every
    // hidden start was before the window was built only when shown.
    std::printf("  window:   CPU vs window built: %.2f (target <= 1.50) %s\n",
                results[0].cpuExactMs / results[4].cpuExactMs,
                results[0].cpuExactMs <= 1.5 * results[4].cpuExactMs ? "OK" : "MISSED");
    std::printf("  window built: RSS ratio: %.2f (for comparison)\n",
                results[4].peakMiB / results[1].peakMiB);
    const auto ratios = [&results](const char *what, int i, double rssTarget) {
        const double cpuRatio = results[i].cpuExactMs / results[i + 1].cpuExactMs;
        const double rssRatio = results[i].peakMiB / results[i + 1].peakMiB;
        std::printf("  %s CPU ratio: %.2f (target <= 1.50) %s\n", what, cpuRatio,
                    cpuRatio <= 1.5 ? "OK" : "MISSED");
        std::printf("  %s RSS ratio: %.2f (target <= %.2f) %s\n", what, rssRatio, rssTarget,
                    rssRatio <= rssTarget ? "OK" : "MISSED");
    };
    ratios("window:  ", 0, 1.15);
    ratios("headless:", 2, 1.2);
    // The service between publications: its RSS at the end, a run after the
    // upload, against the floor that uploaded with libcurl, and absolute.
    const double uploadedRatio = results[5].rssMiB / results[6].rssMiB;
    std::printf("  uploaded: RSS ratio: %.2f (target <= 1.20) %s\n", uploadedRatio,
                uploadedRatio <= 1.2 ? "OK" : "MISSED");
    std::printf("  uploaded: RSS: %.1f MiB (target <= 16.0) %s\n", results[5].rssMiB,
                results[5].rssMiB <= 16.0 ? "OK" : "MISSED");
    return 0;
}
