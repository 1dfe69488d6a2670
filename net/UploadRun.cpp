// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadRun.h"

#include "Ansi.h"
#include "ServerTrust.h"
#include "UploadTexts.h"

#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>

namespace {

const QString &Operation(UploadPhase phase)
{
    return phase == UploadPhase::Connect     ? kOpConnect
           : phase == UploadPhase::ChangeDir ? kOpDir
                                             : kOpPut;
}

QByteArray NewTemporaryName()
{
    return TemporaryName(QRandomGenerator::global()->generate());
}

} // namespace

UploadRun::UploadRun(const FtpJob &job, TransferControl &control, QString &statusText,
                     FtpOutcome &outcome)
    : m_job(job), m_control(control), m_status(statusText), m_outcome(outcome),
      m_kept(job.leftovers), m_file(job.localFile)
{
}

UploadRun::~UploadRun() = default;

int16_t UploadRun::Run(const std::function<std::optional<QString>()> &page)
{
    m_outcome = FtpOutcome{};
    m_outcome.leftovers = m_job.leftovers;
    m_mlstNeedsOptions = m_job.known.mlstNeedsOptions;
    const auto keepAtEnd = qScopeGuard([this] {
        Keep(m_outcome.leftovers);
        m_outcome.learned.mlstNeedsOptions = m_mlstNeedsOptions;
    });
    const bool ready = Open() && LearnPage();
    if (ready)
        ResolveFolder();
    if (page) {
        // The copy's name on record while the page is awaited, not on its way.
        if (ready)
            Keep({OnRecord(m_paths.Temp())});
        // Waiting for the page counts against no limit of the session.
        QElapsedTimer waiting;
        waiting.start();
        const std::optional<QString> file = page();
        m_waitTime += std::chrono::milliseconds(waiting.elapsed());
        if (!file)
            return -1;
        m_file.setFileName(*file);
    }
    if (!ready)
        return -1;
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly)) {
        FailWith(CURLE_READ_ERROR, kOpPut);
        return -1;
    }

    // Step 2: the page goes up.
    UploadMethod method = ChooseUploadMethod(m_facts);
    bool stored = method == UploadMethod::InPlace ? StoreInPlaceOnly() : StoreThroughCopy(method);
    if (!stored && m_relearn) {
        // The server refused what the last upload left: asked anew, from the start.
        m_relearn = false;
        if (!AskPage())
            return -1;
        method = ChooseUploadMethod(m_facts);
        stored = method == UploadMethod::InPlace ? StoreInPlaceOnly() : StoreThroughCopy(method);
    }
    if (!stored)
        return -1;
    if (m_renamedWithMode)
        m_outcome.learned.mode = m_facts.mode;
    m_status = QStringLiteral("Uploaded ") + m_job.remoteFileName;
    m_status = QStringLiteral("Disonnected");
    m_status = QStringLiteral("OK");
    return 0;
}

// The job's checks before anything goes out, then the session.
bool UploadRun::Open()
{
    m_api = Curl();
    if (!m_api)
        return FailWith(CURLE_FAILED_INIT, kOpOpen);
    m_status = QStringLiteral("Got handle");

    m_address = ParseServerName(m_job.serverName);
    if (!m_address)
        return FailWith(CURLE_URL_MALFORMAT, kOpConnect);
    // A line break would end the FTP command early and start another one.
    if (HasLineBreak(m_job.userName) || HasLineBreak(m_job.password))
        return FailWith(CURLE_BAD_FUNCTION_ARGUMENT, kOpConnect);
    if (HasLineBreak(m_job.remoteDirectory))
        return FailWith(CURLE_BAD_FUNCTION_ARGUMENT, kOpDir);
    if (HasLineBreak(m_job.remoteFileName))
        return FailWith(CURLE_BAD_FUNCTION_ARGUMENT, kOpPut);
    if (!IsRemoteFileName(m_job.remoteFileName))
        return FailWith(CURLE_URL_MALFORMAT, kOpPut);
    // A session opened ahead of its page opens the file once it is there.
    if (!m_job.localFile.isEmpty() && !m_file.open(QIODevice::ReadOnly))
        return FailWith(CURLE_READ_ERROR, kOpPut);

    m_session = std::make_unique<UploadSession>(*m_api, m_job, *m_address, m_control);
    if (!m_session->Valid())
        return FailWith(CURLE_FAILED_INIT, kOpOpen);
    m_sftp = m_address->protocol == FileProtocol::Sftp;
    m_clock.start();
    return true;
}

// Step 1: log in, remove what earlier failures left, find the folder and
// learn the page's permission bits.
bool UploadRun::LearnPage()
{
    m_paths = PathsFor(m_job.remoteDirectory, m_job.remoteFileName, {}, NewTemporaryName());
    UploadRequest learn;
    if (m_sftp) {
        learn = RequestFor(m_paths.folder.isEmpty() ? QByteArray() : m_paths.folder + '/');
        learn.listing = true;
        for (const QString &leftover : m_job.leftovers)
            learn.quote << "*rm " + SftpArgument(TextToAnsi(leftover));
    } else {
        learn = RequestFor({});
        for (const QString &leftover : m_job.leftovers)
            learn.quote << "*DELE " + TextToAnsi(leftover);
        if (!m_job.remoteDirectory.isEmpty())
            learn.quote << "CWD " + TextToAnsi(m_job.remoteDirectory);
        // Bits that the last upload gave the page need no asking.
        m_factsKept = m_job.known.mode.has_value();
        m_asked = TextToAnsi(m_job.remoteFileName);
        if (!m_factsKept)
            learn.quote << MlstCommands(m_mlstNeedsOptions.value_or(false));
    }
    CURLcode code = Perform(learn);
    if (code == CURLE_PEER_FAILED_VERIFICATION && !m_sftp && !TrustCertificate(learn, code))
        return false;
    if (m_sftp && m_session->RefusedHostKey().kind != FtpTrust::None)
        return Refused(m_session->RefusedHostKey());
    if (code != CURLE_OK) {
        if (m_control.stop.load() != TransferControl::Run)
            return FailWith(CURLE_ABORTED_BY_CALLBACK, m_transcript.phase);
        if (m_sftp) // the listing of a folder that is not there, or may not be read
            return FailWith(code, code == CURLE_REMOTE_FILE_NOT_FOUND ||
                                          code == CURLE_REMOTE_ACCESS_DENIED
                                      ? UploadPhase::ChangeDir
                                      : UploadPhase::Connect);
        return FailWith(code, m_transcript.phase);
    }
    m_outcome.leftovers.clear(); // removed, or gone already
    ReadPageFacts();
    return true;
}

// A certificate that does not verify: the session goes on only with the one
// the user accepted, its key pinned. code becomes the second try's result.
bool UploadRun::TrustCertificate(const UploadRequest &learn, CURLcode &code)
{
    // Asks nothing with a user or password: it only looks at the certificate.
    const ServerCertificate certificate =
        ProbeCertificate(*m_address, std::min(Remaining(), m_job.limits.connect));
    FtpTrust trust;
    trust.kind = FtpTrust::Certificate;
    trust.server = m_address->HostPort();
    trust.subject = certificate.subject;
    trust.fingerprint = certificate.fingerprint;
    trust.pin = certificate.pin;
    trust.reason = certificate.error.isEmpty() ? certificate.problem : certificate.error;
    if (trust.reason.isEmpty())
        trust.reason = UncheckedCertificateReason();
    if (certificate.fingerprint.isEmpty()) {
        // No certificate to show or to pin: nobody can be asked about it.
        m_status = UncheckableServerText(trust.server, trust.reason);
        return false;
    }
    if (!m_job.trustedCertificate.isEmpty() && m_job.trustedCertificate != trust.fingerprint)
        trust.oldFingerprint = m_job.trustedCertificate;
    if (certificate.error.isEmpty() && !m_job.trustedCertificate.isEmpty() &&
        m_job.trustedCertificate == certificate.fingerprint && !m_job.trustedPin.isEmpty()) {
        // The certificate the user accepted: its key is pinned for the
        // session, so that no other server gets the password.
        m_session->PinKey(m_job.trustedPin);
        code = Perform(learn);
        return true;
    }
    return Refused(trust);
}

// Whether the page exists and its bits, from what step 1 heard; FTP paths
// from the root once the server named the login folder.
void UploadRun::ReadPageFacts()
{
    if (m_sftp) {
        QStringList lines = AnsiToText(m_transcript.listing).split(QLatin1Char('\n'));
        for (QString &line : lines)
            line.remove(QLatin1Char('\r'));
        if (const std::optional<QString> line = ListLineFor(lines, AnsiToText(m_paths.name))) {
            m_facts.existence = PageFacts::Present;
            m_facts.mode = ModeFromListLine(*line);
        } else if (!m_transcript.listingCut) {
            m_facts.existence = PageFacts::Missing;
        }
        return;
    }
    m_paths =
        PathsFor(m_job.remoteDirectory, m_job.remoteFileName, m_session->EntryPath(), m_paths.temp);
    if (m_factsKept) {
        m_facts.existence = PageFacts::Present;
        m_facts.mode = m_job.known.mode;
        return;
    }
    ReadFtpFacts();
}

// From the reply to MLST (m_asked), else from STAT.
void UploadRun::ReadFtpFacts()
{
    const FtpReply *mlst = m_transcript.Find(QStringLiteral("MLST"));
    const auto readMode = [this](const FtpReply &reply) {
        for (const QString &line : reply.lines) {
            if (!m_facts.mode)
                m_facts.mode = ModeFromFacts(line);
        }
    };
    if (mlst && mlst->Code() == 250) {
        m_facts.existence = PageFacts::Present;
        readMode(*mlst);
        if (!m_facts.mode && !m_mlstNeedsOptions.value_or(false)) {
            // The bits are not among the server's own facts: asked for.
            UploadRequest again = RequestFor({});
            again.quote = MlstCommands(true);
            if (Perform(again) == CURLE_OK) {
                if (const FtpReply *reply = m_transcript.Find(QStringLiteral("MLST"));
                    reply && reply->Code() == 250)
                    readMode(*reply);
            }
            // Where even that names none, OPTS MLST is of no use.
            m_mlstNeedsOptions = m_facts.mode.has_value();
        } else if (!m_mlstNeedsOptions) {
            m_mlstNeedsOptions = false;
        }
    } else if (mlst && (mlst->Code() == 550 || mlst->Code() == 450)) {
        m_facts.existence = PageFacts::Missing;
    } else if (!m_paths.folder.startsWith('/')) {
        // Neither MLST nor a login folder: the page is overwritten.
    } else {
        // Servers without MLST: the ls-style line of STAT.
        UploadRequest stat = RequestFor({});
        stat.quote << "*STAT " + m_paths.Page();
        if (Perform(stat) == CURLE_OK) {
            if (const FtpReply *reply = m_transcript.Find(QStringLiteral("STAT"));
                reply && reply->Code() / 100 == 2) {
                const std::optional<QString> line =
                    ListLineFor(reply->lines, AnsiToText(m_paths.name));
                m_facts.existence = line ? PageFacts::Present : PageFacts::Missing;
                m_facts.mode = line ? ModeFromListLine(*line) : std::nullopt;
            }
        }
    }
}

// The kept bits were refused: the page as it is now, on the session's
// connection, named as the later steps name it.
bool UploadRun::AskPage()
{
    m_facts = {};
    m_asked = m_paths.Page();
    UploadRequest ask = RequestFor({});
    ask.quote = m_enterDir + MlstCommands(m_mlstNeedsOptions.value_or(false));
    ask.freshConnection = m_fresh;
    const CURLcode code = Perform(ask);
    if (Cancelled())
        return FailWith(CURLE_ABORTED_BY_CALLBACK, m_transcript.phase);
    if (code != CURLE_OK)
        return FailWith(code, m_transcript.phase);
    ReadFtpFacts();
    return true;
}

QList<QByteArray> UploadRun::MlstCommands(bool options) const
{
    QList<QByteArray> commands;
    if (options)
        commands << "*OPTS MLST type;unix.mode;";
    return commands << "*MLST " + m_asked;
}

// Without the login folder the paths stay relative: a fresh connection that
// starts there again.
void UploadRun::ResolveFolder()
{
    m_fresh = !m_sftp && !m_paths.folder.startsWith('/') && !m_job.remoteDirectory.isEmpty();
    if (!m_fresh)
        return;
    m_enterDir = {"CWD " + TextToAnsi(m_job.remoteDirectory)};
    // Relative to the page's folder after that CWD.
    m_paths.folder = PathsFor({}, m_job.remoteFileName, {}, {}).folder;
}

// The page overwritten under its own name, where a copy would lose its bits.
bool UploadRun::StoreInPlaceOnly()
{
    const CURLcode code = StoreInPlace({});
    if (Cancelled())
        return FailWith(CURLE_ABORTED_BY_CALLBACK, m_transcript.phase);
    if (code != CURLE_OK)
        return FailWith(code, m_sftp ? UploadPhase::Put : m_transcript.phase);
    return true;
}

// The page stored as a copy, given the page's bits and renamed over it; with
// the fallbacks where the server refuses a step.
bool UploadRun::StoreThroughCopy(UploadMethod method)
{
    UploadRequest store = RequestFor(m_paths.Temp());
    store.quote = m_enterDir;
    store.upload = &m_file;
    store.freshConnection = m_fresh;
    if (method == UploadMethod::RenameWithMode) {
        store.newFilePerms = *m_facts.mode & 0777;
        store.postQuote << (m_sftp ? "chmod " + OctalMode(*m_facts.mode).toLatin1() + ' ' +
                                         SftpArgument(m_paths.Temp())
                                   : "SITE CHMOD " + OctalMode(*m_facts.mode).toLatin1() + ' ' +
                                         m_paths.Temp());
    }
    store.postQuote << RenameCommands(m_paths.Temp(), m_paths.Page());
    // On record before the server may hold it: a kill or a clean-up that
    // gets no answer leaves it for the next session to remove.
    m_copyOnRecord = OnRecord(m_paths.Temp());
    Keep({m_copyOnRecord});
    CURLcode code = Perform(store);
    m_renamedWithMode = code == CURLE_OK && method == UploadMethod::RenameWithMode && !m_sftp;
    // What the server may hold besides the page: the copy once its STOR
    // went out, even one answered with an error, and the old page while it
    // lies aside. Each stays on record until it is known to be gone.
    m_copyMayExist = code != CURLE_OK && (m_sftp || m_transcript.Find(QStringLiteral("STOR")));
    m_asideMayExist = false;
    const auto onRecordAtEnd = qScopeGuard([this] {
        if (m_copyMayExist)
            m_outcome.leftovers << m_copyOnRecord;
        if (m_asideMayExist)
            m_outcome.leftovers << OnRecord(m_aside);
    });
    if (code != CURLE_OK && !Cancelled()) {
        const QString error = m_sftp ? m_session->ErrorText() : QString();
        const FtpReply *stor = m_transcript.Find(QStringLiteral("STOR"));
        const FtpReply *rnfr = m_transcript.Find(QStringLiteral("RNFR"));
        const bool modeFailed =
            m_sftp ? code == CURLE_QUOTE_ERROR && !error.contains(QLatin1String("rename"))
                   : m_transcript.phase == UploadPhase::Mode;
        const bool renameFailed =
            m_sftp ? code == CURLE_QUOTE_ERROR && error.contains(QLatin1String("rename"))
                   : m_transcript.phase == UploadPhase::Rename;
        // Refused outright, so no copy was made; the page itself may still
        // be writable, in a folder that is not.
        const bool copyRefused = m_sftp ? code == CURLE_REMOTE_ACCESS_DENIED
                                        : code == CURLE_UPLOAD_FAILED && stor &&
                                              !m_transcript.storStarted &&
                                              (stor->Code() == 550 || stor->Code() == 553);
        if (!copyRefused && !modeFailed && !renameFailed) {
            // A broken transfer, or a server that fails otherwise.
            const UploadPhase phase = m_transcript.phase;
            const CURLcode failed = code;
            const QString reply = m_transcript.ServerError();
            if (m_copyMayExist)
                m_copyMayExist = !RemoveTemporary(
                    m_paths.Temp(), true, std::min(Remaining(), std::chrono::milliseconds(10000)),
                    m_job.limits, TransferControl::Cancel);
            if (!Cancelled())
                return FailWith(failed,
                                m_sftp ? (phase == UploadPhase::Connect ? kOpConnect : kOpPut)
                                       : Operation(phase),
                                m_sftp ? QString() : reply);
        } else if (m_factsKept) {
            // Refused with the bits the last upload left: the page may have
            // changed since, and is asked about anew.
            m_factsKept = false;
            if (copyRefused)
                m_copyMayExist = false;
            if (m_copyMayExist)
                m_copyMayExist = !RemoveTemporary(m_paths.Temp(), false, Remaining(), m_job.limits,
                                                  TransferControl::Cancel);
            if (!Cancelled()) {
                m_relearn = true;
                return false;
            }
        } else {
            if (copyRefused)
                m_copyMayExist = false;
            const bool placed =
                renameFailed && (m_sftp || (rnfr && rnfr->Code() == 350)) && SwapThroughAside();
            if (placed) {
                m_copyMayExist = false;
                m_asideMayExist = !RemoveTemporary(m_aside, false, Remaining(), m_job.limits,
                                                   TransferControl::Stop);
            } else if (!Cancelled()) {
                // Under the page's own name, where the copy cannot be made,
                // given its bits or renamed: the copy goes first, and the
                // page is overwritten, not deleted.
                if (m_copyMayExist)
                    m_copyMayExist = !RemoveTemporary(m_paths.Temp(), false, Remaining(),
                                                      m_job.limits, TransferControl::Cancel);
                if (!Cancelled()) {
                    code = StoreInPlace(modeFailed ? QList<QByteArray>{} : ModeAgainCommands());
                    if (code != CURLE_OK && !Cancelled())
                        return FailWith(code, m_sftp ? UploadPhase::Put : m_transcript.phase);
                }
                // The old page, where it could not be put back, is no page any more.
                if (code == CURLE_OK && m_asideMayExist)
                    m_asideMayExist = !RemoveTemporary(m_aside, false, Remaining(), m_job.limits,
                                                       TransferControl::Cancel);
            }
        }
    }
    if (Cancelled()) {
        RemoveCopyAfterCancel();
        return FailWith(CURLE_ABORTED_BY_CALLBACK, m_transcript.phase);
    }
    return true;
}

// Perhaps not over a page that exists: the page moves aside and the copy
// into its place, and only then the old page goes. A server that will not
// move the page renames nothing and keeps it where it is. True once the copy
// is the page.
bool UploadRun::SwapThroughAside()
{
    m_aside = JoinPath(m_paths.folder, NewTemporaryName());
    m_asideMayExist = true;
    Keep({m_copyOnRecord, OnRecord(m_aside)});
    // Short steps, finished even when cancelled: the page must not stay aside.
    UploadRequest move = RequestFor({});
    move.quote = m_enterDir + RenameCommands(m_paths.Page(), m_aside);
    move.freshConnection = m_fresh;
    move.abortLevel = TransferControl::Stop;
    const CURLcode moved = Perform(move);
    if (moved != CURLE_OK) {
        // Refused, so not moved; without an answer it may have been.
        m_asideMayExist = moved != CURLE_QUOTE_ERROR;
        return false;
    }
    move.quote = m_enterDir + RenameCommands(m_paths.Temp(), m_paths.Page());
    if (Perform(move) == CURLE_OK)
        return true;
    // The old page back where it was.
    move.quote = m_enterDir + RenameCommands(m_aside, m_paths.Page());
    m_asideMayExist = Perform(move) != CURLE_OK;
    return false;
}

// Removes a temporary file in a session of its own; true once the server
// said it is gone. After a failure on a new connection: the old one may have
// stopped in the middle of a reply.
bool UploadRun::RemoveTemporary(const QByteArray &path, bool afterFailure,
                                std::chrono::milliseconds total, const FtpTimeLimits &limits,
                                int abortLevel)
{
    UploadRequest cleanup = RequestFor({});
    cleanup.quote = m_enterDir;
    cleanup.quote << (m_sftp ? "rm " + SftpArgument(path) : "DELE " + path);
    cleanup.total = total;
    cleanup.limits = limits;
    cleanup.abortLevel = abortLevel;
    cleanup.freshConnection = m_fresh || afterFailure;
    return Perform(cleanup) == CURLE_OK;
}

// Cancelled: one short last session for the temporary copy, which only a
// second request to stop ends early.
void UploadRun::RemoveCopyAfterCancel()
{
    if (!m_copyMayExist || m_control.stop.load() != TransferControl::Cancel)
        return;
    FtpTimeLimits quick = m_job.limits;
    quick.connect = std::min(quick.connect, FtpUpload::kCancelCleanup);
    quick.response = std::min(quick.response, FtpUpload::kCancelCleanup);
    m_copyMayExist = !RemoveTemporary(m_paths.Temp(), true, FtpUpload::kCancelCleanup, quick,
                                      TransferControl::Stop);
}

// Stores the page under its own name; a transfer that breaks is tried once
// more at once, since a cut page is public now.
CURLcode UploadRun::StoreInPlace(const QList<QByteArray> &after)
{
    CURLcode result = CURLE_OK;
    for (int attempt = 0; attempt < 2; ++attempt) {
        UploadRequest direct = RequestFor(m_paths.Page());
        direct.quote = m_enterDir;
        direct.postQuote = after;
        direct.upload = &m_file;
        if (m_facts.mode) // where SFTP has to make the page anew
            direct.newFilePerms = *m_facts.mode & 0777;
        direct.freshConnection = m_fresh;
        result = Perform(direct);
        const bool broken = m_transcript.storStarted ||
                            (m_sftp && (result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR ||
                                        result == CURLE_PARTIAL_FILE || result == CURLE_SSH));
        if (result == CURLE_OK || m_control.stop.load() != TransferControl::Run || !broken)
            break;
    }
    return result;
}

CURLcode UploadRun::Perform(const UploadRequest &request)
{
    if (!request.upload)
        return m_session->Perform(request, m_transcript, &m_status);
    // The page's own transfer is limited by its stalls alone, and its time
    // does not count against the steps around it.
    QElapsedTimer body;
    body.start();
    const CURLcode code = m_session->Perform(request, m_transcript, &m_status);
    m_bodyTime += std::chrono::milliseconds(body.elapsed());
    m_stalled = m_session->Stalled();
    return code;
}

UploadRequest UploadRun::RequestFor(const QByteArray &path) const
{
    UploadRequest request;
    request.url = UrlFor(*m_address, path);
    request.total = Remaining();
    request.limits = m_job.limits;
    return request;
}

// What is left of the whole upload's time, at least a second for each step.
std::chrono::milliseconds UploadRun::Remaining() const
{
    return std::max(std::chrono::milliseconds(1000),
                    m_job.limits.total - std::chrono::milliseconds(m_clock.elapsed()) + m_bodyTime +
                        m_waitTime);
}

bool UploadRun::Cancelled() const
{
    return m_control.stop.load() != TransferControl::Run;
}

bool UploadRun::FailWith(CURLcode code, UploadPhase phase)
{
    return FailWith(code, Operation(phase), m_sftp ? QString() : m_transcript.ServerError());
}

bool UploadRun::FailWith(CURLcode code, const QString &operation, const QString &reply)
{
    m_status = code == CURLE_OPERATION_TIMEDOUT && m_stalled
                   ? StalledTransferText(operation, m_job.limits.lowSpeed)
                   : WinInetErrorText(code, operation, reply);
    return false;
}

bool UploadRun::Refused(const FtpTrust &trust)
{
    m_outcome.trust = trust;
    m_status = FtpTrustText(trust);
    return false;
}

// Told to the keeper of leftovers only when it changes.
void UploadRun::Keep(const QStringList &paths)
{
    if (m_job.keepLeftovers && paths != m_kept)
        m_job.keepLeftovers(paths);
    m_kept = paths;
}

// A temporary file as the next session's first commands name it, from the
// login folder.
QString UploadRun::OnRecord(const QByteArray &path) const
{
    return AnsiToText(m_fresh ? JoinPath(TextToAnsi(m_job.remoteDirectory), path) : path);
}

QList<QByteArray> UploadRun::RenameCommands(const QByteArray &from, const QByteArray &to) const
{
    return m_sftp ? QList<QByteArray>{"rename " + SftpArgument(from) + ' ' + SftpArgument(to)}
                  : QList<QByteArray>{"RNFR " + from, "RNTO " + to};
}

// The page's bits once more after it was stored under its own name, for
// servers that make a new file there; a refusal changes nothing then.
QList<QByteArray> UploadRun::ModeAgainCommands() const
{
    if (!m_facts.mode)
        return {};
    const QByteArray octal = OctalMode(*m_facts.mode).toLatin1();
    return {m_sftp ? "*chmod " + octal + ' ' + SftpArgument(m_paths.Page())
                   : "*SITE CHMOD " + octal + ' ' + m_paths.Page()};
}
