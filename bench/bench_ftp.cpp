// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads a 1 KiB page through FtpUploadSingleFile and with the curl tool to
// the same local server, over plain FTP, FTP with explicit TLS and SFTP, and
// prints both medians and their ratio per protocol, and what the worker
// thread of FtpUpload adds to a plain upload. With -v it also prints what the
// servers saw of one upload each.
#include "FtpServer.h"
#include "SimpleFtpMod.h"
#include "SshServer.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kRounds = 50;
constexpr int kSftpRounds = 30; // a login costs sshd a fork and a key exchange
constexpr double kTarget = 1.30;
const QString kPage = QStringLiteral("ip.html");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One upload of ours in ms, or a negative value when it failed.
double Ours(const FtpJob &job)
{
    QString status;
    QElapsedTimer timer;
    timer.start();
    const int16_t result = FtpUploadSingleFile(job, status);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (result != 0) {
        std::fprintf(stderr, "upload to %s failed: %s\n", qPrintable(job.serverName),
                     qPrintable(status));
        return -1;
    }
    return ms;
}

// The same through the worker thread, its end delivered by the event loop.
double Threaded(FtpUpload &upload, const FtpJob &job)
{
    QEventLoop loop;
    int16_t result = -1;
    const auto done =
        QObject::connect(&upload, &FtpUpload::finished, &loop, [&](int16_t r, const QString &) {
            result = r;
            loop.quit();
        });
    QElapsedTimer timer;
    timer.start();
    upload.start(job);
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    QObject::disconnect(done);
    if (result != 0) {
        std::fprintf(stderr, "threaded upload to %s failed\n", qPrintable(job.serverName));
        return -1;
    }
    return ms;
}

// curl's time_total in ms: from its name lookup to the end of the transfer,
// without the start of the process and without QUIT, which curl sends when it
// closes the connection afterwards; ours counts its QUIT. -q: no ~/.curlrc.
// Negative when curl failed.
double Curl(const QStringList &args, const QProcessEnvironment &environment)
{
    QProcess curl;
    curl.setProcessEnvironment(environment);
    curl.start(QStringLiteral("curl"),
               QStringList{QStringLiteral("-q"), QStringLiteral("-sS"), QStringLiteral("-w"),
                           QStringLiteral("%{time_total}")} +
                   args);
    if (!curl.waitForStarted()) // the Windows build under Wine: ours alone
        return 0;
    if (!curl.waitForFinished(30000) || curl.exitStatus() != QProcess::NormalExit ||
        curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
}

struct Figures
{
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> threaded; // plain FTP only
};

// Our rounds and curl's take turns, so that whatever else the machine does
// slows both alike.
bool Alternate(int rounds, Figures &figures, const std::function<double()> &ours,
               const std::function<double()> &theirs, const std::function<double()> &threaded = {})
{
    for (int i = 0; i < rounds; ++i) {
        const double a = ours();
        const double b = theirs();
        const double c = threaded ? threaded() : 0;
        if (a < 0 || b < 0 || c < 0)
            return false;
        figures.ours.push_back(a);
        figures.theirs.push_back(b);
        if (threaded)
            figures.threaded.push_back(c);
    }
    return true;
}

// Rounds far above the median say more than the median does: a stall of
// libcurl's one-second poll, say, that hits some rounds only.
void PrintOutliers(const char *who, const std::vector<double> &values)
{
    const double limit = 10 * Median(values);
    const auto slow =
        std::count_if(values.begin(), values.end(), [&](double v) { return v > limit; });
    if (slow > 0)
        std::printf("         %s: %lld of %zu rounds over ten times the median, slowest %.3f ms\n",
                    who, static_cast<long long>(slow), values.size(),
                    *std::max_element(values.begin(), values.end()));
}

void PrintRow(const char *protocol, const Figures &figures)
{
    const double a = Median(figures.ours);
    const double b = Median(figures.theirs);
    if (b == 0) {
        std::printf("  %-6s %2zu rounds  ours %8.3f ms  curl not started\n", protocol,
                    figures.ours.size(), a);
        PrintOutliers("ours", figures.ours);
        return;
    }
    std::printf(
        "  %-6s %2zu rounds  ours %8.3f ms  curl %8.3f ms  ratio %.3f (target <= %.2f) %s\n",
        protocol, figures.ours.size(), a, b, a / b, kTarget, a / b <= kTarget ? "OK" : "MISSED");
    PrintOutliers("ours", figures.ours);
    PrintOutliers("curl", figures.theirs);
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// The page as the user left it on the server: there, with the usual bits, so
// that ours takes its full path (learn the bits, store, set them, rename).
bool PutExistingPage(const FtpServer &server)
{
    const QString path = server.home() + QLatin1Char('/') + kPage;
    return WriteFile(path, QByteArray(1024, 'o')) &&
           ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
}

void PrintCommands(const char *who, const FtpServer &server, qsizetype &seen)
{
    const QStringList commands = server.commands();
    std::printf("    %s, %lld commands: %s\n", who, static_cast<long long>(commands.size() - seen),
                qPrintable(commands.mid(seen).join(QStringLiteral(" | "))));
    seen = commands.size();
}

FtpJob JobFor(const QString &serverName, const QString &user, const QString &password,
              const QString &page)
{
    FtpJob job;
    job.serverName = serverName;
    job.userName = user;
    job.password = password;
    job.activeMode = false;
    job.localFile = page;
    job.remoteFileName = kPage;
    return job;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool verbose = app.arguments().contains(QStringLiteral("-v"));
    // No proxy of the machine may divert the loopback traffic of either side.
    for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "SSH_AUTH_SOCK"})
        qunsetenv(name);
    // pyftpdlib makes files with the mode its process's umask leaves.
    ::umask(022);

    QTemporaryDir local;
    const QString page = local.filePath(QStringLiteral("page.html"));
    if (!local.isValid() || !WriteFile(page, QByteArray(1024, 'x')))
        return 1;

    TestCertificates certificates;
    if (const QString error = certificates.create(); !error.isEmpty()) {
        std::fprintf(stderr, "certificates: %s\n", qPrintable(error));
        return 1;
    }
    // The test authority stands in for the system's, for ours and for curl.
    qputenv("SSL_CERT_FILE", QFile::encodeName(certificates.caFile()));
    qunsetenv("CURL_CA_BUNDLE");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // The server lets us set the bits (M), as the web spaces that keep pages do.
    FtpServer::Options plainOptions;
    plainOptions.perm = QStringLiteral("elradfmwM");
    FtpServer::Options tlsOptions = plainOptions;
    tlsOptions.tls = FtpServer::Tls::Explicit;
    tlsOptions.certFile = certificates.certFile(TestCertificates::Signed);
    tlsOptions.keyFile = certificates.keyFile(TestCertificates::Signed);
    FtpServer plain(plainOptions);
    FtpServer tls(tlsOptions);
    for (FtpServer *server : {&plain, &tls}) {
        if (const QString error = server->start(); !error.isEmpty()) {
            std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
            return 1;
        }
        if (!PutExistingPage(*server))
            return 1;
    }

    std::printf("Upload of a 1 KiB page over an existing one, median; ours learns and keeps the "
                "page's bits and renames, curl uploads plainly\n");

    const FtpJob plainJob =
        JobFor(plain.serverName(), plainOptions.user, plainOptions.password, page);
    const QStringList plainCurl{QStringLiteral("--ftp-pasv"),
                                QStringLiteral("--user"),
                                plainOptions.user + QLatin1Char(':') + plainOptions.password,
                                QStringLiteral("-T"),
                                page,
                                QStringLiteral("ftp://%1/plain.html").arg(plain.serverName())};
    FtpUpload upload;
    Figures ftp;
    if (!Alternate(
            kRounds, ftp, [&] { return Ours(plainJob); },
            [&] { return Curl(plainCurl, environment); },
            [&] { return Threaded(upload, plainJob); }))
        return 1;
    PrintRow("FTP", ftp);

    const FtpJob tlsJob = JobFor(QStringLiteral("ftpes://") + tls.serverName(), tlsOptions.user,
                                 tlsOptions.password, page);
    const QStringList tlsCurl{QStringLiteral("--ftp-pasv"),
                              QStringLiteral("--ssl-reqd"),
                              QStringLiteral("--cacert"),
                              certificates.caFile(),
                              QStringLiteral("--user"),
                              tlsOptions.user + QLatin1Char(':') + tlsOptions.password,
                              QStringLiteral("-T"),
                              page,
                              QStringLiteral("ftp://%1/plain.html").arg(tls.serverName())};
    Figures ftpes;
    if (!Alternate(
            kRounds, ftpes, [&] { return Ours(tlsJob); },
            [&] { return Curl(tlsCurl, environment); }))
        return 1;
    PrintRow("FTPES", ftpes);

    // SFTP needs a real account, which only root can have sshd log in.
    std::unique_ptr<SshServer> ssh;
    FtpJob sftpJob;
    QStringList sftpCurl;
    QProcessEnvironment sftpEnvironment = environment;
    if (const QString why = SshServer::unavailable(); !why.isEmpty()) {
        std::printf("  SFTP   skipped: %s\n", qPrintable(why));
    } else {
        ssh = std::make_unique<SshServer>();
        if (const QString error = ssh->start(); !error.isEmpty()) {
            std::fprintf(stderr, "SSH server: %s\n", qPrintable(error));
            return 1;
        }
        if (!ssh->putFile(kPage, QByteArray(1024, 'o'), 0644))
            return 1;
        // Both read the same known host: ours from its file, curl from
        // ~/.ssh/known_hosts below a home of its own.
        const QString home = local.filePath(QStringLiteral("home"));
        const QByteArray known = ssh->knownHostsLine().toUtf8() + '\n';
        if (!QDir().mkpath(home + QStringLiteral("/.ssh")) ||
            !WriteFile(home + QStringLiteral("/.ssh/known_hosts"), known))
            return 1;
        sftpJob = JobFor(QStringLiteral("sftp://") + ssh->serverName(), ssh->user(),
                         ssh->password(), page);
        sftpJob.knownHostsFile = home + QStringLiteral("/.ssh/known_hosts");
        sftpEnvironment.insert(QStringLiteral("HOME"), home);
        sftpCurl =
            QStringList{QStringLiteral("--user"), ssh->user() + QLatin1Char(':') + ssh->password(),
                        QStringLiteral("-T"), page,
                        QStringLiteral("sftp://%1/~/plain.html").arg(ssh->serverName())};
        Figures sftp;
        if (!Alternate(
                kSftpRounds, sftp, [&] { return Ours(sftpJob); },
                [&] { return Curl(sftpCurl, sftpEnvironment); }))
            return 1;
        PrintRow("SFTP", sftp);
    }

    std::printf("  FtpUpload (worker thread, FTP): %8.3f ms, FtpUploadSingleFile %8.3f ms\n",
                Median(ftp.threaded), Median(ftp.ours));
    PrintOutliers("worker thread", ftp.threaded);

    if (verbose) {
        std::printf("One upload each, as the servers saw it\n");
        const auto show = [&](const char *label, const FtpServer &server, const FtpJob &job,
                              const QStringList &args) {
            qsizetype seen = server.commands().size();
            std::printf("  %s\n", label);
            Ours(job);
            PrintCommands("ours", server, seen);
            // An FtpUpload that has stored the page before keeps its bits.
            FtpUpload again;
            Threaded(again, job);
            seen = server.commands().size();
            Threaded(again, job);
            QElapsedTimer quit;
            quit.start();
            while (server.commands().value(server.commands().size() - 1) !=
                       QStringLiteral("QUIT") &&
                   quit.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            PrintCommands("ours again", server, seen);
            Curl(args, environment);
            PrintCommands("curl", server, seen);
        };
        show("FTP", plain, plainJob, plainCurl);
        show("FTPES", tls, tlsJob, tlsCurl);
        if (ssh) {
            // sshd logs logins only, not what a session does.
            const auto logins = [&] {
                return ssh->log().count(QStringLiteral("Accepted password"));
            };
            qsizetype seen = logins();
            Ours(sftpJob);
            const qsizetype ours = logins() - seen;
            seen = logins();
            Curl(sftpCurl, sftpEnvironment);
            std::printf("  SFTP\n    logins: ours %lld, curl %lld\n", static_cast<long long>(ours),
                        static_cast<long long>(logins() - seen));
        }
    }
    return 0;
}
