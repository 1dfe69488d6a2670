// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "Ansi.h"
#include "CurlTransfer.h"
#include "KnownHosts.h"
#include "Printable.h"
#include "RemoteMode.h"
#include "RemotePaths.h"
#include "ServerName.h"
#include "ServerTrust.h"
#include "UploadTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <memory>
#include <optional>
#include <vector>

namespace {

// A directory listing larger than this is not read to its end: the page's
// mode then counts as unknown.
constexpr qsizetype kMaxListing = 8 * 1024 * 1024;

using EasyHandle = std::unique_ptr<CURL, void (*)(CURL *)>;
using MultiHandle = std::unique_ptr<CURLM, CURLMcode (*)(CURLM *)>;
using SList = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

// Where in the session a failure happened decides the operation it is
// reported under and what is tried next.
enum class Phase
{
    Connect,
    ChangeDir,
    Put,
    Mode,   // setting the temporary copy's permission bits
    Rename, // moving the copy over the page
};

int ReplyCode(const QString &line)
{
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()
               ? line.left(3).toInt()
               : 0;
}

// One FTP command (its verb only: the arguments of PASS are never kept) and
// the lines of its reply.
struct Reply
{
    QString verb;
    QStringList lines;
    bool done = false;
    int Code() const { return lines.isEmpty() ? 0 : ReplyCode(lines.last()); }
};

struct Session
{
    Phase phase = Phase::Connect;
    bool hasDirectory = false;
    bool storStarted = false; // the server accepted STOR: a file may exist
    bool quitting = false;    // the goodbye says nothing about the failure
    QString directory;
    QString remoteName;
    QString *progress = nullptr; // the caller's status text
    QList<Reply> replies;        // every FTP command of this perform
    QByteArray listing;          // the body of an SFTP directory listing
    bool listingCut = false;

    QString LastVerb() const { return replies.isEmpty() ? QString() : replies.last().verb; }
    const Reply *Find(const QString &verb) const
    {
        for (const Reply &reply : replies) {
            if (reply.verb == verb)
                return &reply;
        }
        return nullptr;
    }
    // The server's own words after an error: the last reply, when it is one.
    QString ServerError() const
    {
        if (replies.isEmpty() || replies.last().Code() < 400)
            return {};
        QStringList lines;
        for (const QString &line : replies.last().lines)
            lines << ServerText(line);
        return lines.join(QStringLiteral("\r\n"));
    }
};

int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    auto *s = static_cast<Session *>(user);
    size_t n = 0;
    while (n < size && data[n] != ' ' && data[n] != '\r' && data[n] != '\n')
        ++n;
    const QString verb = QString::fromLatin1(data, static_cast<qsizetype>(n)).toUpper();
    if (verb == QLatin1String("QUIT")) {
        s->quitting = true;
        return 0;
    }
    s->replies.append({verb, {}, false});
    const bool transfer = verb == QLatin1String("EPSV") || verb == QLatin1String("PASV") ||
                          verb == QLatin1String("EPRT") || verb == QLatin1String("PORT") ||
                          verb == QLatin1String("TYPE") || verb == QLatin1String("STOR");
    if (s->phase == Phase::Connect &&
        ((verb == QLatin1String("CWD") && s->hasDirectory) || transfer)) {
        *s->progress = QStringLiteral("Connected");
        s->phase = s->hasDirectory ? Phase::ChangeDir : Phase::Put;
    }
    if (s->phase == Phase::ChangeDir && transfer) {
        *s->progress = QStringLiteral("RemoteDir = ") + s->directory;
        s->phase = Phase::Put;
    }
    if (verb == QLatin1String("SITE"))
        s->phase = Phase::Mode;
    if (verb == QLatin1String("RNFR")) {
        *s->progress = QStringLiteral("Uploaded ") + s->remoteName;
        s->phase = Phase::Rename;
    }
    return 0;
}

size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<Session *>(user);
    const size_t bytes = size * count;
    if (s->quitting)
        return bytes;
    if (s->replies.isEmpty()) // the greeting
        s->replies.append({QString(), {}, false});
    QByteArray raw(data, static_cast<qsizetype>(bytes));
    while (raw.endsWith('\n') || raw.endsWith('\r'))
        raw.chop(1);
    const QString line = AnsiToText(raw);
    Reply &reply = s->replies.last();
    if (reply.done) { // a second reply to the same command (150 then 226)
        reply.lines.clear();
        reply.done = false;
    }
    reply.lines << line;
    if (ReplyCode(line) && line.size() >= 4 && line[3] == QLatin1Char(' ')) {
        reply.done = true;
        if (reply.verb == QLatin1String("STOR") && ReplyCode(line) < 300)
            s->storStarted = true;
    }
    return bytes;
}

size_t OnWrite(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<Session *>(user);
    const size_t bytes = size * count;
    if (s->listing.size() + qsizetype(bytes) > kMaxListing)
        s->listingCut = true;
    else
        s->listing.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// Cancel lets an upload still delete its temporary copy on the server.
using Control = TransferControl;

size_t OnRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *file = static_cast<QFile *>(user);
    const qint64 got = file->read(buffer, static_cast<qint64>(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// The SSH host key, checked against the known_hosts file by CheckKnownHost
// rather than by libssh2, which stops reading at the first line it cannot
// parse and knows no @revoked. An unknown key passes only when the user has
// just accepted exactly this one; a changed or revoked key never.
struct HostKeyCheck
{
    const ServerAddress *address = nullptr;
    QString knownHostsFile;
    QString accepted;
    FtpTrust refused;
    bool shown = false; // the server showed its key in this perform
};

// As ssh-keygen writes it, on a line of its own even where the file's last
// line has no line end.
bool AppendKnownHost(const QString &path, const QByteArray &before, const QByteArray &line)
{
    QFile file(path);
    if (!file.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray text = before.isEmpty() || before.endsWith('\n') ? line : '\n' + line;
    return file.write(text) == text.size() && file.flush();
}

int OnHostKey(void *user, int, const char *key, size_t length)
{
    auto *check = static_cast<HostKeyCheck *>(user);
    check->shown = true;
    const QByteArray blob(key, static_cast<qsizetype>(length));
    QFile file(check->knownHostsFile);
    const QByteArray knownHosts = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    const KnownHostKey match =
        CheckKnownHost(knownHosts, check->address->host, check->address->port, blob);
    if (match.status == KnownHostKey::Known)
        return CURLKHMATCH_OK;
    FtpTrust &trust = check->refused;
    trust.server = check->address->HostPort();
    trust.subject = ServerText(SshKeyType(blob)); // the server chose it
    trust.fingerprint = SshFingerprint(blob);
    if (match.status == KnownHostKey::Revoked) {
        trust.kind = FtpTrust::RevokedHostKey;
        trust.knownHostsFile = check->knownHostsFile;
        return CURLKHMATCH_MISMATCH;
    }
    if (match.status == KnownHostKey::Changed) {
        trust.kind = FtpTrust::ChangedHostKey;
        trust.oldFingerprint = SshFingerprint(match.known);
        trust.oldSubject = ServerText(SshKeyType(match.known));
        return CURLKHMATCH_MISMATCH;
    }
    if (!check->accepted.isEmpty() && check->accepted == trust.fingerprint &&
        AppendKnownHost(check->knownHostsFile, knownHosts, KnownHostsLine(*check->address, blob))) {
        trust = FtpTrust{};
        return CURLKHMATCH_OK;
    }
    trust.kind = FtpTrust::HostKey;
    return CURLKHMATCH_MISSING;
}

struct Request
{
    QByteArray url;
    QList<QByteArray> quote;
    QList<QByteArray> postQuote;
    QFile *upload = nullptr; // nullptr: log in and run the quote commands only
    bool listing = false;    // read a directory listing (SFTP)
    int newFilePerms = 0644; // of a file SFTP creates
    bool freshConnection = false;
    std::chrono::milliseconds total{};
    FtpTimeLimits limits;
    int abortLevel = Control::Cancel;
};

// OpenSSH takes user names and passwords as UTF-8; FTP servers get the
// Windows code page the program has always sent.
QByteArray LoginText(const QString &text, const ServerAddress &address)
{
    return address.protocol == FileProtocol::Sftp ? text.toUtf8() : TextToAnsi(text);
}

SList MakeList(const CurlLib &api, const QList<QByteArray> &items)
{
    curl_slist *list = nullptr;
    for (const QByteArray &item : items)
        list = api.slist_append(list, item.constData());
    return SList(list, api.slist_free_all);
}

// One libcurl handle for all steps of an upload, so that they share one
// connection and one login.
class Connection
{
public:
    Connection(const CurlLib &api, const FtpJob &job, const ServerAddress &address,
               Control &control)
        : m_api(api), m_job(job), m_address(address), m_control(control),
          m_multi(api.multi_init(), api.multi_cleanup), m_curl(api.easy_init(), api.easy_cleanup),
          m_user(LoginText(job.userName, address)), m_password(LoginText(job.password, address)),
          m_caFile(CaFileFromEnvironment().toLocal8Bit())
    {
        m_keyCheck.address = &m_address;
        m_keyCheck.knownHostsFile = job.knownHostsFile;
        m_keyCheck.accepted = job.acceptedHostKey;
        m_errorText[0] = 0;
    }

    bool Valid() const { return m_curl != nullptr && m_multi != nullptr; }
    const FtpTrust &RefusedHostKey() const { return m_keyCheck.refused; }
    QString ErrorText() const { return QString::fromUtf8(m_errorText); }
    // Accepts this public key although the certificate does not verify.
    void PinKey(const QString &pin) { m_pin = pin.toLatin1(); }

    QByteArray EntryPath() const
    {
        const char *path = nullptr;
        if (m_api.easy_getinfo(m_curl.get(), CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || !path)
            return {};
        return QByteArray(path);
    }

    CURLcode Perform(const Request &req, Session &session, QString *progress)
    {
        session = Session{};
        session.hasDirectory = !m_job.remoteDirectory.isEmpty();
        session.directory = m_job.remoteDirectory;
        session.remoteName = m_job.remoteFileName;
        session.progress = progress;
        if (m_control.stop.load() >= req.abortLevel)
            return CURLE_ABORTED_BY_CALLBACK;
        CURL *h = m_curl.get();
        // Options go, the connection stays.
        m_api.easy_reset(h);
        m_quote = MakeList(m_api, req.quote);
        m_postQuote = MakeList(m_api, req.postQuote);
        const bool sftp = m_address.protocol == FileProtocol::Sftp;

        m_api.easy_setopt(h, CURLOPT_URL, req.url.constData());
        m_api.easy_setopt(h, CURLOPT_PROTOCOLS_STR,
                          sftp                                                 ? "sftp"
                          : m_address.protocol == FileProtocol::FtpImplicitTls ? "ftps"
                                                                               : "ftp");
        m_api.easy_setopt(h, CURLOPT_USERNAME, m_user.constData());
        m_api.easy_setopt(h, CURLOPT_PASSWORD, m_password.constData());
        m_api.easy_setopt(h, CURLOPT_FRESH_CONNECT, req.freshConnection ? 1L : 0L);
        m_api.easy_setopt(h, CURLOPT_ERRORBUFFER, m_errorText);
        m_api.easy_setopt(h, CURLOPT_QUOTE, m_quote.get());
        m_api.easy_setopt(h, CURLOPT_POSTQUOTE, m_postQuote.get());
        if (sftp) {
            SetSsh(h);
        } else {
            // The path goes to STOR exactly as given.
            m_api.easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
            // Active FTP over TLS does not work with this libcurl.
            const bool active = m_job.activeMode && !m_address.Encrypted();
            m_api.easy_setopt(h, CURLOPT_FTPPORT, active ? "-" : nullptr);
            m_api.easy_setopt(h, CURLOPT_TRANSFERTEXT, m_job.binary ? 0L : 1L);
            if (m_address.Encrypted())
                SetTls(h);
        }

        SetTimeLimits(m_api, h, req.limits, req.total);
        m_api.easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS,
                          static_cast<long>(req.limits.response.count()));

        m_api.easy_setopt(h, CURLOPT_VERBOSE, 1L);
        m_api.easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
        m_api.easy_setopt(h, CURLOPT_DEBUGDATA, &session);
        m_api.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
        m_api.easy_setopt(h, CURLOPT_HEADERDATA, &session);
        m_api.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
        m_api.easy_setopt(h, CURLOPT_WRITEDATA, &session);

        const TransferAbort abort{&m_control, req.abortLevel};
        SetAbort(m_api, h, m_control, &abort);

        if (req.upload) {
            req.upload->seek(0);
            m_api.easy_setopt(h, CURLOPT_UPLOAD, 1L);
            m_api.easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
            m_api.easy_setopt(h, CURLOPT_READDATA, req.upload);
            m_api.easy_setopt(h, CURLOPT_INFILESIZE_LARGE,
                              static_cast<curl_off_t>(req.upload->size()));
            if (sftp)
                m_api.easy_setopt(h, CURLOPT_NEW_FILE_PERMS, static_cast<long>(req.newFilePerms));
        } else if (!req.listing) {
            m_api.easy_setopt(h, CURLOPT_NOBODY, 1L);
        }
        m_errorText[0] = 0;
        m_keyCheck.shown = false;
        CURLcode result = RunTransfer(m_api, m_multi.get(), h);
        if (sftp && result == CURLE_FAILED_INIT && m_keyTypeFile && !m_keyCheck.shown &&
            m_control.stop.load() < req.abortLevel) {
            // No key of the type known for the server: once more with any
            // type, so that the key it has is seen and refused as changed.
            m_keyTypeFile.reset();
            m_api.easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, nullptr);
            m_errorText[0] = 0;
            result = RunTransfer(m_api, m_multi.get(), h);
        }
        return result;
    }

private:
    // Certificates verify against the system's authorities or the file the
    // environment names, host name included; never without, unless the user
    // accepted this very key.
    void SetTls(CURL *h)
    {
        RequireVerifiedTls(m_api, h, m_caFile);
        m_api.easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        if (!m_pin.isEmpty()) {
            m_api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
            m_api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
            m_api.easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, m_pin.constData());
        }
    }

    // libssh2 asks the server for the type of key known for it, as ssh
    // does, when it finds the server in a known_hosts file: it gets one of
    // its own with just that key. The key itself is checked by OnHostKey.
    void PrepareKeyType()
    {
        m_keyTypePrepared = true;
        QFile file(m_job.knownHostsFile);
        const QByteArray key =
            PreferredKnownKey(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                              m_address.host, m_address.port);
        if (key.isEmpty())
            return;
        auto typeFile = std::make_unique<QTemporaryFile>();
        const QByteArray line = '[' + m_address.host.toUtf8() +
                                "]:" + QByteArray::number(m_address.port) + ' ' +
                                SshKeyType(key).toLatin1() + ' ' + key.toBase64() + '\n';
        if (typeFile->open() && typeFile->write(line) == line.size() && typeFile->flush())
            m_keyTypeFile = std::move(typeFile);
    }

    void SetSsh(CURL *h)
    {
        if (!m_keyTypePrepared)
            PrepareKeyType();
        if (m_keyTypeFile)
            m_api.easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS,
                              QFile::encodeName(m_keyTypeFile->fileName()).constData());
        m_api.easy_setopt(h, CURLOPT_SSH_HOSTKEYFUNCTION, &OnHostKey);
        m_api.easy_setopt(h, CURLOPT_SSH_HOSTKEYDATA, &m_keyCheck);
        if (!m_job.password.isEmpty()) {
            m_api.easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                              static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
            return;
        }
        // No password: the user's agent and keys.
        long types = CURLSSH_AUTH_AGENT;
        if (m_keyFile.isEmpty()) {
            const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
            for (const char *name : {"id_ed25519", "id_rsa"}) {
                if (QFile::exists(ssh + QLatin1String(name))) {
                    m_keyFile = QFile::encodeName(ssh + QLatin1String(name));
                    break;
                }
            }
        }
        if (!m_keyFile.isEmpty()) {
            types |= CURLSSH_AUTH_PUBLICKEY;
            m_api.easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, m_keyFile.constData());
        }
        m_api.easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, types);
    }

    const CurlLib &m_api;
    const FtpJob &m_job;
    const ServerAddress m_address;
    Control &m_control;
    MultiHandle m_multi; // goes after the handle: it keeps the connections
    EasyHandle m_curl;
    SList m_quote{nullptr, nullptr};
    SList m_postQuote{nullptr, nullptr};
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_caFile;
    QByteArray m_pin;
    QByteArray m_keyFile;
    HostKeyCheck m_keyCheck;
    bool m_keyTypePrepared = false;
    std::unique_ptr<QTemporaryFile> m_keyTypeFile;
    char m_errorText[CURL_ERROR_SIZE];
};

QByteArray NewTemporaryName()
{
    return TemporaryName(QRandomGenerator::global()->generate());
}

QString Fail(QString &statusText, const QString &operation, int32_t code, const QString &reply = {})
{
    statusText = WinInetErrorText(code, operation, reply);
    return statusText;
}

const QString &Operation(Phase phase)
{
    return phase == Phase::Connect ? kOpConnect : phase == Phase::ChangeDir ? kOpDir : kOpPut;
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

    Connection connection(*api, job, *address, control);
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
        Request r;
        r.url = url;
        r.total = remaining();
        r.limits = job.limits;
        return r;
    };
    Session session;
    const auto perform = [&](const Request &r) {
        return connection.Perform(r, session, &statusText);
    };
    const auto failWith = [&](CURLcode code, Phase phase) {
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
    Request learn;
    if (sftp) {
        learn = request(
            UrlFor(*address, paths.folder.isEmpty() ? QByteArray() : paths.folder + '/'));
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
                                      ? Phase::ChangeDir
                                      : Phase::Connect);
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
        paths = PathsFor(job.remoteDirectory, job.remoteFileName, connection.EntryPath(),
                         paths.temp);
        const Reply *mlst = session.Find(QStringLiteral("MLST"));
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
            Request stat = request(UrlFor(*address, {}));
            stat.quote << "*STAT " + paths.Page();
            if (perform(stat) == CURLE_OK) {
                if (const Reply *reply = session.Find(QStringLiteral("STAT"));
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
        Request cleanup = request(UrlFor(*address, {}));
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
            Request direct = request(UrlFor(*address, paths.Page()));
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
            return failWith(code, sftp ? Phase::Put : session.phase);
    } else {
        Request store = request(UrlFor(*address, paths.Temp()));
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
            const Reply *stor = session.Find(QStringLiteral("STOR"));
            const Reply *rnfr = session.Find(QStringLiteral("RNFR"));
            const bool modeFailed =
                sftp ? code == CURLE_QUOTE_ERROR && !error.contains(QLatin1String("rename"))
                     : session.phase == Phase::Mode;
            const bool renameFailed =
                sftp ? code == CURLE_QUOTE_ERROR && error.contains(QLatin1String("rename"))
                     : session.phase == Phase::Rename;
            // Refused outright, so no copy was made; the page itself may still
            // be writable, in a folder that is not.
            const bool copyRefused = sftp ? code == CURLE_REMOTE_ACCESS_DENIED
                                          : code == CURLE_UPLOAD_FAILED && stor &&
                                                !session.storStarted &&
                                                (stor->Code() == 550 || stor->Code() == 553);
            if (!copyRefused && !modeFailed && !renameFailed) {
                // A broken transfer, or a server that fails otherwise.
                const Phase phase = session.phase;
                const CURLcode failed = code;
                const QString reply = session.ServerError();
                if (copyMayExist)
                    copyMayExist = !removeFile(
                        paths.Temp(), true, std::min(remaining(), std::chrono::milliseconds(10000)),
                        job.limits, Control::Cancel);
                if (!cancelled()) {
                    Fail(statusText,
                         sftp ? (phase == Phase::Connect ? kOpConnect : kOpPut) : Operation(phase),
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
                    Request move = request(UrlFor(*address, {}));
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
                            return failWith(code, sftp ? Phase::Put : session.phase);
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
