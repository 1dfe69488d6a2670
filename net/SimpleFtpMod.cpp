// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "Ansi.h"
#include "CurlTransfer.h"
#include "RemoteMode.h"
#include "RemotePaths.h"
#include "ServerName.h"
#include "ServerTrust.h"
#include "UploadSession.h"
#include "UploadTexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <memory>
#include <optional>
#include <vector>

namespace {

using Control = TransferControl;

QByteArray NewTemporaryName()
{
    return TemporaryName(QRandomGenerator::global()->generate());
}

QString Fail(QString &statusText, const QString &operation, int32_t code, const QString &reply = {})
{
    statusText = WinInetErrorText(code, operation, reply);
    return statusText;
}

const QString &Operation(UploadPhase phase)
{
    return phase == UploadPhase::Connect     ? kOpConnect
           : phase == UploadPhase::ChangeDir ? kOpDir
                                             : kOpPut;
}

// The whole upload on the calling thread: learn the page, store a copy,
// give it the page's bits, rename it over the page; with the fallbacks and
// clean-ups below.
int16_t Upload(const FtpJob &job, Control &control, QString &statusText, FtpOutcome &outcome)
{
    outcome = FtpOutcome{};
    outcome.leftovers = job.leftovers;
    // What the keeper of leftovers holds for this server; told again only
    // when it changes, and at the end whatever happened.
    QStringList kept = job.leftovers;
    const auto keep = [&](const QStringList &paths) {
        if (job.keepLeftovers && paths != kept)
            job.keepLeftovers(paths);
        kept = paths;
    };
    const auto keepAtEnd = qScopeGuard([&] { keep(outcome.leftovers); });
    const CurlLib *api = Curl();
    if (!api) {
        Fail(statusText, kOpOpen, CURLE_FAILED_INIT);
        return -1;
    }
    statusText = QStringLiteral("Got handle");

    const std::optional<ServerAddress> address = ParseServerName(job.serverName);
    if (!address) {
        Fail(statusText, kOpConnect, CURLE_URL_MALFORMAT);
        return -1;
    }
    // A line break would end the FTP command early and start another one.
    if (HasLineBreak(job.userName) || HasLineBreak(job.password)) {
        Fail(statusText, kOpConnect, CURLE_BAD_FUNCTION_ARGUMENT);
        return -1;
    }
    if (HasLineBreak(job.remoteDirectory)) {
        Fail(statusText, kOpDir, CURLE_BAD_FUNCTION_ARGUMENT);
        return -1;
    }
    if (HasLineBreak(job.remoteFileName)) {
        Fail(statusText, kOpPut, CURLE_BAD_FUNCTION_ARGUMENT);
        return -1;
    }
    if (!IsRemoteFileName(job.remoteFileName)) {
        Fail(statusText, kOpPut, CURLE_URL_MALFORMAT);
        return -1;
    }
    QFile file(job.localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(statusText, kOpPut, CURLE_READ_ERROR);
        return -1;
    }

    UploadSession connection(*api, job, *address, control);
    if (!connection.Valid()) {
        Fail(statusText, kOpOpen, CURLE_FAILED_INIT);
        return -1;
    }
    const bool sftp = address->protocol == FileProtocol::Sftp;
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(1000),
                        job.limits.total - std::chrono::milliseconds(clock.elapsed()));
    };
    const auto request = [&](const QByteArray &url) {
        UploadRequest r;
        r.url = url;
        r.total = remaining();
        r.limits = job.limits;
        return r;
    };
    UploadTranscript session;
    const auto perform = [&](const UploadRequest &r) {
        return connection.Perform(r, session, &statusText);
    };
    const auto failWith = [&](CURLcode code, UploadPhase phase) {
        Fail(statusText, Operation(phase), code, sftp ? QString() : session.ServerError());
        return int16_t(-1);
    };
    const auto refusedFor = [&](const FtpTrust &trust) {
        outcome.trust = trust;
        statusText = FtpTrustText(trust);
        return int16_t(-1);
    };

    // Step 1: log in, remove what earlier failures left, find the folder and
    // learn the page's permission bits.
    RemotePaths paths = PathsFor(job.remoteDirectory, job.remoteFileName, {}, NewTemporaryName());
    PageFacts facts;
    UploadRequest learn;
    if (sftp) {
        learn =
            request(UrlFor(*address, paths.folder.isEmpty() ? QByteArray() : paths.folder + '/'));
        learn.listing = true;
        for (const QString &leftover : job.leftovers)
            learn.quote << "*rm " + SftpArgument(TextToAnsi(leftover));
    } else {
        learn = request(UrlFor(*address, {}));
        for (const QString &leftover : job.leftovers)
            learn.quote << "*DELE " + TextToAnsi(leftover);
        if (!job.remoteDirectory.isEmpty())
            learn.quote << "CWD " + TextToAnsi(job.remoteDirectory);
        learn.quote << "*OPTS MLST type;unix.mode;"
                    << "*MLST " + TextToAnsi(job.remoteFileName);
    }
    CURLcode code = perform(learn);
    if (code == CURLE_PEER_FAILED_VERIFICATION && !sftp) {
        // Asks nothing with a user or password: it only looks at the certificate.
        const ServerCertificate certificate =
            ProbeCertificate(*address, std::min(remaining(), job.limits.connect));
        FtpTrust trust;
        trust.kind = FtpTrust::Certificate;
        trust.server = address->HostPort();
        trust.subject = certificate.subject;
        trust.fingerprint = certificate.fingerprint;
        trust.pin = certificate.pin;
        trust.reason = certificate.error.isEmpty() ? certificate.problem : certificate.error;
        if (trust.reason.isEmpty())
            trust.reason = UncheckedCertificateReason();
        if (certificate.fingerprint.isEmpty()) {
            // No certificate to show or to pin: nobody can be asked about it.
            statusText = UncheckableServerText(trust.server, trust.reason);
            return int16_t(-1);
        }
        if (!job.trustedCertificate.isEmpty() && job.trustedCertificate != trust.fingerprint)
            trust.oldFingerprint = job.trustedCertificate;
        if (certificate.error.isEmpty() && !job.trustedCertificate.isEmpty() &&
            job.trustedCertificate == certificate.fingerprint && !job.trustedPin.isEmpty()) {
            // The certificate the user accepted: its key is pinned for the
            // session, so that no other server gets the password.
            connection.PinKey(job.trustedPin);
            code = perform(learn);
        } else {
            return refusedFor(trust);
        }
    }
    if (sftp && connection.RefusedHostKey().kind != FtpTrust::None)
        return refusedFor(connection.RefusedHostKey());
    if (code != CURLE_OK) {
        if (control.stop.load() != Control::Run)
            return failWith(CURLE_ABORTED_BY_CALLBACK, session.phase);
        if (sftp) // the listing of a folder that is not there, or may not be read
            return failWith(code, code == CURLE_REMOTE_FILE_NOT_FOUND ||
                                          code == CURLE_REMOTE_ACCESS_DENIED
                                      ? UploadPhase::ChangeDir
                                      : UploadPhase::Connect);
        return failWith(code, session.phase);
    }
    outcome.leftovers.clear(); // removed, or gone already

    if (sftp) {
        QStringList lines = AnsiToText(session.listing).split(QLatin1Char('\n'));
        for (QString &line : lines)
            line.remove(QLatin1Char('\r'));
        if (const std::optional<QString> line = ListLineFor(lines, AnsiToText(paths.name))) {
            facts.existence = PageFacts::Present;
            facts.mode = ModeFromListLine(*line);
        } else if (!session.listingCut) {
            facts.existence = PageFacts::Missing;
        }
    } else {
        paths =
            PathsFor(job.remoteDirectory, job.remoteFileName, connection.EntryPath(), paths.temp);
        const FtpReply *mlst = session.Find(QStringLiteral("MLST"));
        if (mlst && mlst->Code() == 250) {
            facts.existence = PageFacts::Present;
            for (const QString &line : mlst->lines) {
                if (!facts.mode)
                    facts.mode = ModeFromFacts(line);
            }
        } else if (mlst && (mlst->Code() == 550 || mlst->Code() == 450)) {
            facts.existence = PageFacts::Missing;
        } else if (!paths.folder.startsWith('/')) {
            // Neither MLST nor a login folder: the page is overwritten.
        } else {
            // Servers without MLST: the ls-style line of STAT.
            UploadRequest stat = request(UrlFor(*address, {}));
            stat.quote << "*STAT " + paths.Page();
            if (perform(stat) == CURLE_OK) {
                if (const FtpReply *reply = session.Find(QStringLiteral("STAT"));
                    reply && reply->Code() / 100 == 2) {
                    const std::optional<QString> line =
                        ListLineFor(reply->lines, AnsiToText(paths.name));
                    facts.existence = line ? PageFacts::Present : PageFacts::Missing;
                    facts.mode = line ? ModeFromListLine(*line) : std::nullopt;
                }
            }
        }
    }
    // Without the login folder the paths stay relative: a fresh connection
    // that starts there again.
    const bool fresh = !sftp && !paths.folder.startsWith('/') && !job.remoteDirectory.isEmpty();
    const QList<QByteArray> enterDir =
        fresh ? QList<QByteArray>{"CWD " + TextToAnsi(job.remoteDirectory)} : QList<QByteArray>{};
    if (fresh) // relative to the page's folder after that CWD
        paths.folder = PathsFor({}, job.remoteFileName, {}, {}).folder;

    // A temporary file as the next session's first commands name it, from
    // the login folder.
    const auto onRecord = [&](const QByteArray &path) {
        return AnsiToText(fresh ? JoinPath(TextToAnsi(job.remoteDirectory), path) : path);
    };
    const QString copyOnRecord = onRecord(paths.Temp());
    // Removes a temporary file in a session of its own; true once the server
    // said it is gone. After a failure on a new connection: the old one may
    // have stopped in the middle of a reply.
    const auto removeFile = [&](const QByteArray &path, bool afterFailure,
                                std::chrono::milliseconds total, const FtpTimeLimits &limits,
                                int abortLevel) {
        UploadRequest cleanup = request(UrlFor(*address, {}));
        cleanup.quote = enterDir;
        cleanup.quote << (sftp ? "rm " + SftpArgument(path) : "DELE " + path);
        cleanup.total = total;
        cleanup.limits = limits;
        cleanup.abortLevel = abortLevel;
        cleanup.freshConnection = fresh || afterFailure;
        return perform(cleanup) == CURLE_OK;
    };
    const auto renameFile = [&](const QByteArray &from, const QByteArray &to) {
        return sftp ? QList<QByteArray>{"rename " + SftpArgument(from) + ' ' + SftpArgument(to)}
                    : QList<QByteArray>{"RNFR " + from, "RNTO " + to};
    };
    // The page's bits once more after it was stored under its own name, for
    // servers that make a new file there; a refusal changes nothing then.
    const auto bitsAgain = [&]() -> QList<QByteArray> {
        if (!facts.mode)
            return {};
        const QByteArray octal = OctalMode(*facts.mode).toLatin1();
        return {sftp ? "*chmod " + octal + ' ' + SftpArgument(paths.Page())
                     : "*SITE CHMOD " + octal + ' ' + paths.Page()};
    };
    // Stores the page under its own name; a transfer that breaks is tried
    // once more at once, since a cut page is public now.
    const auto storeInPlace = [&](const QList<QByteArray> &after) {
        CURLcode result = CURLE_OK;
        for (int attempt = 0; attempt < 2; ++attempt) {
            UploadRequest direct = request(UrlFor(*address, paths.Page()));
            direct.quote = enterDir;
            direct.postQuote = after;
            direct.upload = &file;
            if (facts.mode) // where SFTP has to make the page anew
                direct.newFilePerms = *facts.mode & 0777;
            direct.freshConnection = fresh;
            result = perform(direct);
            const bool broken =
                session.storStarted ||
                (sftp && (result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR ||
                          result == CURLE_PARTIAL_FILE || result == CURLE_SSH));
            if (result == CURLE_OK || control.stop.load() != Control::Run || !broken)
                break;
        }
        return result;
    };
    const auto cancelled = [&] { return control.stop.load() != Control::Run; };

    // Step 2: the page goes up.
    const UploadMethod method = ChooseUploadMethod(facts);
    if (method == UploadMethod::InPlace) {
        code = storeInPlace({});
        if (cancelled())
            return failWith(CURLE_ABORTED_BY_CALLBACK, session.phase);
        if (code != CURLE_OK)
            return failWith(code, sftp ? UploadPhase::Put : session.phase);
    } else {
        UploadRequest store = request(UrlFor(*address, paths.Temp()));
        store.quote = enterDir;
        store.upload = &file;
        store.freshConnection = fresh;
        if (method == UploadMethod::RenameWithMode) {
            store.newFilePerms = *facts.mode & 0777;
            store.postQuote << (sftp ? "chmod " + OctalMode(*facts.mode).toLatin1() + ' ' +
                                           SftpArgument(paths.Temp())
                                     : "SITE CHMOD " + OctalMode(*facts.mode).toLatin1() + ' ' +
                                           paths.Temp());
        }
        store.postQuote << renameFile(paths.Temp(), paths.Page());
        // On record before the server may hold it: a kill or a clean-up that
        // gets no answer leaves it for the next session to remove.
        keep({copyOnRecord});
        code = perform(store);
        // What the server may hold besides the page: the copy once its STOR
        // went out, even one answered with an error, and the old page while it
        // lies aside. Each stays on record until it is known to be gone.
        bool copyMayExist = code != CURLE_OK && (sftp || session.Find(QStringLiteral("STOR")));
        bool asideMayExist = false;
        QByteArray aside;
        const auto onRecordAtEnd = qScopeGuard([&] {
            if (copyMayExist)
                outcome.leftovers << copyOnRecord;
            if (asideMayExist)
                outcome.leftovers << onRecord(aside);
        });
        if (code != CURLE_OK && !cancelled()) {
            const QString error = sftp ? connection.ErrorText() : QString();
            const FtpReply *stor = session.Find(QStringLiteral("STOR"));
            const FtpReply *rnfr = session.Find(QStringLiteral("RNFR"));
            const bool modeFailed =
                sftp ? code == CURLE_QUOTE_ERROR && !error.contains(QLatin1String("rename"))
                     : session.phase == UploadPhase::Mode;
            const bool renameFailed =
                sftp ? code == CURLE_QUOTE_ERROR && error.contains(QLatin1String("rename"))
                     : session.phase == UploadPhase::Rename;
            // Refused outright, so no copy was made; the page itself may still
            // be writable, in a folder that is not.
            const bool copyRefused = sftp ? code == CURLE_REMOTE_ACCESS_DENIED
                                          : code == CURLE_UPLOAD_FAILED && stor &&
                                                !session.storStarted &&
                                                (stor->Code() == 550 || stor->Code() == 553);
            if (!copyRefused && !modeFailed && !renameFailed) {
                // A broken transfer, or a server that fails otherwise.
                const UploadPhase phase = session.phase;
                const CURLcode failed = code;
                const QString reply = session.ServerError();
                if (copyMayExist)
                    copyMayExist = !removeFile(
                        paths.Temp(), true, std::min(remaining(), std::chrono::milliseconds(10000)),
                        job.limits, Control::Cancel);
                if (!cancelled()) {
                    Fail(statusText,
                         sftp ? (phase == UploadPhase::Connect ? kOpConnect : kOpPut)
                              : Operation(phase),
                         failed, sftp ? QString() : reply);
                    return -1;
                }
            } else {
                if (copyRefused)
                    copyMayExist = false;
                bool placed = false;
                if (renameFailed && (sftp || (rnfr && rnfr->Code() == 350))) {
                    // Perhaps not over a page that exists: the page moves aside
                    // and the copy into its place, and only then the old page
                    // goes. A server that will not move the page renames nothing
                    // and keeps it where it is.
                    aside = JoinPath(paths.folder, NewTemporaryName());
                    asideMayExist = true;
                    keep({copyOnRecord, onRecord(aside)});
                    // Short steps, finished even when cancelled: the page must
                    // not stay aside.
                    UploadRequest move = request(UrlFor(*address, {}));
                    move.quote = enterDir + renameFile(paths.Page(), aside);
                    move.freshConnection = fresh;
                    move.abortLevel = Control::Stop;
                    const CURLcode moved = perform(move);
                    if (moved == CURLE_OK) {
                        move.quote = enterDir + renameFile(paths.Temp(), paths.Page());
                        placed = perform(move) == CURLE_OK;
                        if (!placed) { // the old page back where it was
                            move.quote = enterDir + renameFile(aside, paths.Page());
                            asideMayExist = perform(move) != CURLE_OK;
                        }
                    } else {
                        // Refused, so not moved; without an answer it may have been.
                        asideMayExist = moved != CURLE_QUOTE_ERROR;
                    }
                }
                if (placed) {
                    copyMayExist = false;
                    asideMayExist =
                        !removeFile(aside, false, remaining(), job.limits, Control::Stop);
                } else if (!cancelled()) {
                    // Under the page's own name, where the copy cannot be made,
                    // given its bits or renamed: the copy goes first, and the
                    // page is overwritten, not deleted.
                    if (copyMayExist)
                        copyMayExist = !removeFile(paths.Temp(), false, remaining(), job.limits,
                                                   Control::Cancel);
                    if (!cancelled()) {
                        code = storeInPlace(modeFailed ? QList<QByteArray>{} : bitsAgain());
                        if (code != CURLE_OK && !cancelled())
                            return failWith(code, sftp ? UploadPhase::Put : session.phase);
                    }
                    // The old page, where it could not be put back, is no page any more.
                    if (code == CURLE_OK && asideMayExist)
                        asideMayExist =
                            !removeFile(aside, false, remaining(), job.limits, Control::Cancel);
                }
            }
        }
        if (cancelled()) {
            // Cancelled: one short last session for the temporary copy, which
            // only a second request to stop ends early.
            if (copyMayExist && control.stop.load() == Control::Cancel) {
                FtpTimeLimits quick = job.limits;
                quick.connect = std::min(quick.connect, FtpUpload::kCancelCleanup);
                quick.response = std::min(quick.response, FtpUpload::kCancelCleanup);
                copyMayExist = !removeFile(paths.Temp(), true, FtpUpload::kCancelCleanup, quick,
                                           Control::Stop);
            }
            return failWith(CURLE_ABORTED_BY_CALLBACK, session.phase);
        }
    }
    statusText = QStringLiteral("Uploaded ") + job.remoteFileName;
    statusText = QStringLiteral("Disonnected");
    statusText = QStringLiteral("OK");
    return 0;
}

} // namespace

struct FtpUpload::Impl
{
    explicit Impl(QObject *owner) : worker(owner) {}

    TransferWorker worker;
    FtpOutcome last;
};

FtpUpload::FtpUpload(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

FtpUpload::~FtpUpload() = default;

bool FtpUpload::running() const
{
    return d->worker.Busy();
}

FtpOutcome FtpUpload::outcome() const
{
    return d->last;
}

void FtpUpload::start(const FtpJob &job)
{
    // The worker owns the transfer: libcurl's FTP code waits for replies in
    // blocking calls, which must never hold up the window.
    d->worker.Start([this, job](TransferControl &control) -> TransferWorker::Delivery {
        QString status;
        FtpOutcome outcome;
        const int16_t result = Upload(job, control, status, outcome);
        return [this, result, status, outcome](bool cancelled) {
            d->last = outcome;
            if (!cancelled)
                emit finished(result, status);
        };
    });
}

void FtpUpload::cancel()
{
    // The first request lets the worker delete its temporary copy; a second
    // one stops that too.
    d->worker.Cancel();
}

void FtpUpload::wait(std::chrono::milliseconds limit)
{
    d->worker.Wait(limit);
}

int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText)
{
    return FtpUploadSingleFile(serverName, userName, password, activeMode, binary, localFile,
                               remoteDirectory, remoteFileName, statusText, FtpTimeLimits{});
}

int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText,
                            const FtpTimeLimits &limits)
{
    FtpJob job;
    job.serverName = serverName;
    job.userName = userName;
    job.password = password;
    job.activeMode = activeMode != 0;
    job.binary = binary != 0;
    job.localFile = localFile;
    job.remoteDirectory = remoteDirectory;
    job.remoteFileName = remoteFileName;
    job.limits = limits;
    return FtpUploadSingleFile(job, statusText);
}

int16_t FtpUploadSingleFile(const FtpJob &job, QString &statusText, FtpOutcome *outcome)
{
    Control control;
    FtpOutcome out;
    const int16_t result = Upload(job, control, statusText, out);
    if (outcome)
        *outcome = out;
    return result;
}
