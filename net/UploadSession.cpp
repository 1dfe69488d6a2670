// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadSession.h"

#include "Ansi.h"
#include "KnownHosts.h"
#include "Printable.h"
#include "ServerTrust.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

// A directory listing larger than this is not read to its end: the page's
// mode then counts as unknown.
constexpr qsizetype kMaxListing = 8 * 1024 * 1024;

using SList = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

int ReplyCode(const QString &line)
{
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()
               ? line.left(3).toInt()
               : 0;
}

// Sees only the command lines libcurl sends. The verb is the text up to the first space or line
// end, upper-cased, so arguments such as the password after PASS are never stored. Each verb opens
// a new reply entry that OnHeader fills, and moves the phase on: CWD (with a folder) or the first
// transfer command ends Connect, a transfer command ends ChangeDir, SITE starts Mode and RNFR
// starts Rename.
int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    auto *s = static_cast<UploadTranscript *>(user);
    size_t n = 0;
    while (n < size && data[n] != ' ' && data[n] != '\r' && data[n] != '\n')
        ++n;
    const QString verb = QString::fromLatin1(data, static_cast<qsizetype>(n)).toUpper();
    // No entry is opened for QUIT, and OnHeader then drops the goodbye, so the last reply stays
    // the one the failure was about.
    if (verb == QLatin1String("QUIT")) {
        s->quitting = true;
        return 0;
    }
    s->replies.append({verb, {}, false});
    const bool transfer = verb == QLatin1String("EPSV") || verb == QLatin1String("PASV") ||
                          verb == QLatin1String("EPRT") || verb == QLatin1String("PORT") ||
                          verb == QLatin1String("TYPE") || verb == QLatin1String("STOR");
    if (s->phase == UploadPhase::Connect &&
        ((verb == QLatin1String("CWD") && s->hasDirectory) || transfer)) {
        *s->progress = QStringLiteral("Connected");
        // With a folder but no CWD sent (as with NOCWD), the phase first becomes ChangeDir and is
        // moved on to Put by the next test in the same call. Progress then shows "Connected" and
        // then "RemoteDir = …".
        s->phase = s->hasDirectory ? UploadPhase::ChangeDir : UploadPhase::Put;
    }
    if (s->phase == UploadPhase::ChangeDir && transfer) {
        *s->progress = QStringLiteral("RemoteDir = ") + s->directory;
        s->phase = UploadPhase::Put;
    }
    if (verb == QLatin1String("SITE"))
        s->phase = UploadPhase::Mode;
    if (verb == QLatin1String("RNFR")) {
        *s->progress = QStringLiteral("Uploaded ") + s->remoteName;
        s->phase = UploadPhase::Rename;
    }
    return 0;
}

// Adds each reply line to the newest command's entry. Lines that come before any command are put
// in an entry with an empty verb, for the greeting. A reply ends on a line of three digits and a
// space: "150-…" continues and "150 …" ends. A later reply to the same command replaces the
// earlier one, so STOR keeps 226 rather than 150.
size_t OnHeader(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<UploadTranscript *>(user);
    const size_t bytes = size * count;
    // Returning the full count keeps libcurl from treating the ignored goodbye as a write error.
    if (s->quitting)
        return bytes;
    if (s->replies.isEmpty()) // the greeting
        s->replies.append({QString(), {}, false});
    QByteArray raw(data, static_cast<qsizetype>(bytes));
    while (raw.endsWith('\n') || raw.endsWith('\r'))
        raw.chop(1);
    const QString line = AnsiToText(raw);
    FtpReply &reply = s->replies.last();
    if (reply.done) { // a second reply to the same command (150 then 226)
        reply.lines.clear();
        reply.done = false;
    }
    reply.lines << line;
    if (ReplyCode(line) && line.size() >= 4 && line[3] == QLatin1Char(' ')) {
        reply.done = true;
        // Any STOR reply below 300 (150, 125, 226) means the server may now hold a partial file;
        // 553 does not.
        if (reply.verb == QLatin1String("STOR") && ReplyCode(line) < 300)
            s->storStarted = true;
    }
    return bytes;
}

// Always reports every byte as taken, so an oversized listing does not fail the transfer. A chunk
// that would take the listing past 8 MiB is dropped and listingCut is set.
size_t OnWrite(char *data, size_t size, size_t count, void *user)
{
    auto *s = static_cast<UploadTranscript *>(user);
    const size_t bytes = size * count;
    if (s->listing.size() + qsizetype(bytes) > kMaxListing)
        s->listingCut = true;
    else
        s->listing.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

size_t OnRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *file = static_cast<QFile *>(user);
    const qint64 got = file->read(buffer, static_cast<qint64>(size * count));
    // A read error aborts the transfer; 0 at end of file ends the upload.
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// As ssh-keygen writes it, on a line of its own even where the file's last
// line has no line end.
bool AppendKnownHost(const QString &path, const QByteArray &before, const QByteArray &line)
{
    QFile file(path);
    // Append creates a missing file with owner-only read and write.
    if (!file.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // For example, if the file ends "… key" with no line end, a '\n' is put before the new line so
    // it does not join the old last line.
    const QByteArray text = before.isEmpty() || before.endsWith('\n') ? line : '\n' + line;
    return file.write(text) == text.size() && file.flush();
}

// Reads the known_hosts file again on each call; a missing or unreadable file counts as empty. A
// known key passes. A revoked or changed key is refused with MISMATCH. An unknown key is refused
// with MISSING unless its fingerprint equals the accepted one and the line could be appended. Each
// refusal fills `refused` for the caller.
int OnHostKey(void *user, int, const char *key, size_t length)
{
    auto *check = static_cast<HostKeyCheck *>(user);
    // Lets Perform tell whether the server's key was ever checked in this perform.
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
        // Once the key is accepted and saved, nothing is left to report as refused.
        trust = FtpTrust{};
        return CURLKHMATCH_OK;
    }
    trust.kind = FtpTrust::HostKey;
    return CURLKHMATCH_MISSING;
}

// OpenSSH takes user names and passwords as UTF-8; FTP servers get the
// Windows code page the program has always sent.
QByteArray LoginText(const QString &text, const ServerAddress &address)
{
    return address.protocol == FileProtocol::Sftp ? text.toUtf8() : TextToAnsi(text);
}

// The list is freed with slist_free_all when the pointer goes; no items gives a null list.
SList MakeList(const CurlLib &api, const QList<QByteArray> &items)
{
    curl_slist *list = nullptr;
    for (const QByteArray &item : items)
        list = api.slist_append(list, item.constData());
    return SList(list, api.slist_free_all);
}

} // namespace

int FtpReply::Code() const
{
    // 0 when the reply has no lines yet or its last line does not start with a code.
    return lines.isEmpty() ? 0 : ReplyCode(lines.last());
}

const FtpReply *UploadTranscript::Find(const QString &verb) const
{
    // The earliest command with this verb in this perform.
    for (const FtpReply &reply : replies) {
        if (reply.verb == verb)
            return &reply;
    }
    return nullptr;
}

QString UploadTranscript::ServerError() const
{
    // Empty unless the last reply's code is 400 or more; a missing code counts as 0.
    if (replies.isEmpty() || replies.last().Code() < 400)
        return {};
    QStringList lines;
    for (const QString &line : replies.last().lines)
        lines << ServerText(line);
    return lines.join(QStringLiteral("\r\n"));
}

// User name and password are encoded once, by protocol. Either handle may be null if libcurl could
// not create it; Valid() tells.
UploadSession::UploadSession(const CurlLib &api, const FtpJob &job, const ServerAddress &address,
                             TransferControl &control)
    : m_api(api), m_job(job), m_address(address), m_control(control),
      m_multi(api.multi_init(), api.multi_cleanup), m_curl(api.easy_init(), api.easy_cleanup),
      m_user(LoginText(job.userName, address)), m_password(LoginText(job.password, address)),
      m_caFile(CaFileFromEnvironment().toLocal8Bit())
{
    // Points at the session's own copy of the address, which lives as long as the check.
    m_keyCheck.address = &m_address;
    m_keyCheck.knownHostsFile = job.knownHostsFile;
    m_keyCheck.accepted = job.acceptedHostKey;
    m_errorText[0] = 0;
}

UploadSession::~UploadSession() = default;

// Empty when libcurl reports an error or has no entry path.
QByteArray UploadSession::EntryPath() const
{
    const char *path = nullptr;
    if (m_api.easy_getinfo(m_curl.get(), CURLINFO_FTP_ENTRY_PATH, &path) != CURLE_OK || !path)
        return {};
    return QByteArray(path);
}

CURLcode UploadSession::Perform(const UploadRequest &req, UploadTranscript &transcript,
                                QString *progress)
{
    // Clears whatever the previous perform left in the transcript.
    transcript = UploadTranscript{};
    transcript.hasDirectory = !m_job.remoteDirectory.isEmpty();
    transcript.directory = m_job.remoteDirectory;
    transcript.remoteName = m_job.remoteFileName;
    transcript.progress = progress;
    // A cancel at or above this request's level ends it before the handle is touched.
    if (m_control.stop.load() >= req.abortLevel)
        return CURLE_ABORTED_BY_CALLBACK;
    CURL *h = m_curl.get();
    // Options go, the connection stays.
    m_api.easy_reset(h);
    // libcurl reads these lists during the transfer, so they are kept as members until the next
    // perform. The reset above has already cleared the old options before the old lists are freed
    // here.
    m_quote = MakeList(m_api, req.quote);
    m_postQuote = MakeList(m_api, req.postQuote);
    const bool sftp = m_address.protocol == FileProtocol::Sftp;

    m_api.easy_setopt(h, CURLOPT_URL, req.url.constData());
    // Only the address's own protocol is allowed. FTP with explicit TLS stays "ftp" and gets TLS
    // from SetTls.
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
        // "-" lets libcurl choose the local address for active mode; nullptr keeps passive mode.
        m_api.easy_setopt(h, CURLOPT_FTPPORT, active ? "-" : nullptr);
        m_api.easy_setopt(h, CURLOPT_TRANSFERTEXT, m_job.binary ? 0L : 1L);
        if (m_address.Encrypted())
            SetTls(h);
    }

    // A page may take as long as it flows: only its stalls are limited.
    TransferWatch watch;
    watch.reply = req.limits.response;
    watch.stall = req.limits.lowSpeed;
    watch.progress = m_job.progress;
    // Uploads get no overall limit (zero) and are bounded by the watch instead; other requests get
    // req.total.
    SetTimeLimits(m_api, h, req.limits, req.upload ? std::chrono::milliseconds::zero() : req.total);
    if (req.upload) {
        // The closing reply comes once the server has read what the buffers
        // hold: the watch limits that wait, not the reply limit.
        const auto longest = req.limits.response + watch.stall + watch.tail;
        // Rounded up to whole seconds: 30 000 + 20 000 + 500 ms gives 51 s.
        m_api.easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                          static_cast<long>((longest.count() + 999) / 1000));
    }
    m_api.easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(req.limits.response.count()));

    // The debug callback, and with it OnDebug's view of each command, only runs when verbose
    // output is on.
    m_api.easy_setopt(h, CURLOPT_VERBOSE, 1L);
    m_api.easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    m_api.easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);
    m_api.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    m_api.easy_setopt(h, CURLOPT_HEADERDATA, &transcript);
    m_api.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    m_api.easy_setopt(h, CURLOPT_WRITEDATA, &transcript);

    const TransferAbort abort{&m_control, req.abortLevel, req.upload ? &watch : nullptr};
    SetAbort(m_api, h, m_control, &abort);

    if (req.upload) {
        // Rewinds so that a repeated perform sends the whole file again.
        req.upload->seek(0);
        m_api.easy_setopt(h, CURLOPT_UPLOAD, 1L);
        m_api.easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
        m_api.easy_setopt(h, CURLOPT_READDATA, req.upload);
        m_api.easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(req.upload->size()));
        if (sftp)
            m_api.easy_setopt(h, CURLOPT_NEW_FILE_PERMS, static_cast<long>(req.newFilePerms));
    } else if (!req.listing) {
        // Neither an upload nor a listing: only the login and the quote commands run.
        m_api.easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    m_errorText[0] = 0;
    // Cleared so that the retry below can tell whether OnHostKey ran at all.
    m_keyCheck.shown = false;
    CURLcode result = RunTransfer(m_api, m_multi.get(), h);
    // A failed start with the key-type file in use, where the server never showed a key and
    // nothing was cancelled, leads to a second run without that file.
    if (sftp && result == CURLE_FAILED_INIT && m_keyTypeFile && !m_keyCheck.shown &&
        m_control.stop.load() < req.abortLevel) {
        // No key of the type known for the server: once more with any
        // type, so that the key it has is seen and refused as changed.
        m_keyTypeFile.reset();
        m_api.easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS, nullptr);
        m_errorText[0] = 0;
        result = RunTransfer(m_api, m_multi.get(), h);
    }
    // A stall counts only when it is what aborted the transfer.
    m_stalled = watch.stalled && result == CURLE_ABORTED_BY_CALLBACK;
    // A stall or a silent server is reported as a timeout rather than as an abort.
    if (result == CURLE_ABORTED_BY_CALLBACK && (watch.stalled || watch.silent))
        result = CURLE_OPERATION_TIMEDOUT;
    return result;
}

// Certificates verify against the system's authorities or the file the
// environment names, host name included; never without, unless the user
// accepted this very key.
void UploadSession::SetTls(CURL *h)
{
    // Verification stays on unless the user pinned a key.
    RequireVerifiedTls(m_api, h, m_caFile);
    m_api.easy_setopt(h, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    // A pinned key replaces the checks of the chain and host name with a match on exactly that
    // public key.
    if (!m_pin.isEmpty()) {
        m_api.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        m_api.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
        m_api.easy_setopt(h, CURLOPT_PINNEDPUBLICKEY, m_pin.constData());
    }
}

// libssh2 asks the server for the type of key known for it, as ssh
// does, when it finds the server in a known_hosts file: it gets one of
// its own with just that key. The key itself is checked by OnHostKey.
void UploadSession::PrepareKeyType()
{
    // Set first, so a failed attempt to write the file is not repeated on every perform.
    m_keyTypePrepared = true;
    QFile file(m_job.knownHostsFile);
    const QByteArray key =
        PreferredKnownKey(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(),
                          m_address.host, m_address.port);
    // No key is known for the server, so libssh2 gets no known_hosts file and may use any key
    // type.
    if (key.isEmpty())
        return;
    auto typeFile = std::make_unique<QTemporaryFile>();
    // The line has the form "[host]:port type base64-key".
    const QByteArray line = '[' + m_address.host.toUtf8() +
                            "]:" + QByteArray::number(m_address.port) + ' ' +
                            SshKeyType(key).toLatin1() + ' ' + key.toBase64() + '\n';
    // The file is kept only if the whole line was written.
    if (typeFile->open() && typeFile->write(line) == line.size() && typeFile->flush())
        m_keyTypeFile = std::move(typeFile);
}

void UploadSession::SetSsh(CURL *h)
{
    // The file is built on the first SFTP perform and reused after that.
    if (!m_keyTypePrepared)
        PrepareKeyType();
    if (m_keyTypeFile)
        m_api.easy_setopt(h, CURLOPT_SSH_KNOWNHOSTS,
                          QFile::encodeName(m_keyTypeFile->fileName()).constData());
    m_api.easy_setopt(h, CURLOPT_SSH_HOSTKEYFUNCTION, &OnHostKey);
    m_api.easy_setopt(h, CURLOPT_SSH_HOSTKEYDATA, &m_keyCheck);
    // With a password, only password and keyboard-interactive login are offered.
    if (!m_job.password.isEmpty()) {
        m_api.easy_setopt(h, CURLOPT_SSH_AUTH_TYPES,
                          static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
        return;
    }
    // No password: the user's agent and keys.
    long types = CURLSSH_AUTH_AGENT;
    // Looks for a key file once: the first of id_ed25519 and id_rsa found in ~/.ssh is remembered
    // for later performs.
    if (m_keyFile.isEmpty()) {
        const QString ssh = QDir::homePath() + QStringLiteral("/.ssh/");
        for (const char *name : {"id_ed25519", "id_rsa"}) {
            if (QFile::exists(ssh + QLatin1String(name))) {
                m_keyFile = QFile::encodeName(ssh + QLatin1String(name));
                break;
            }
        }
    }
    // Without a key file, only the agent is tried.
    if (!m_keyFile.isEmpty()) {
        types |= CURLSSH_AUTH_PUBLICKEY;
        m_api.easy_setopt(h, CURLOPT_SSH_PRIVATE_KEYFILE, m_keyFile.constData());
    }
    m_api.easy_setopt(h, CURLOPT_SSH_AUTH_TYPES, types);
}
