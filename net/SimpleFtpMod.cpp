// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "Ansi.h"
#include "CurlLib.h"
#include "KQSAMMLUNG2DIVFU.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>
#include <vector>

namespace {

const QString kOpOpen = QStringLiteral("InternetOpen");
const QString kOpConnect = QStringLiteral("InternetConnect");
const QString kOpDir = QStringLiteral("FtpSetCurrentDirectory");
const QString kOpPut = QStringLiteral("FtpPutFile");

using EasyHandle = std::unique_ptr<CURL, void (*)(CURL *)>;
using SList = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

// Where in the session a failure happened decides the operation it is
// reported under.
enum class Phase
{
    Connect,
    ChangeDir,
    Put,
    Rename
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
    QString lastCommand;
    QStringList replyLines; // the reply to the last command, as far as read
    bool replyDone = false;
};

int ReplyCode(const QString &line)
{
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()
               ? line.left(3).toInt()
               : 0;
}

// Only the verb is looked at: the arguments of PASS must never be kept.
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
    s->lastCommand = verb;
    s->replyLines.clear();
    s->replyDone = false;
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
    QByteArray raw(data, static_cast<qsizetype>(bytes));
    while (raw.endsWith('\n') || raw.endsWith('\r'))
        raw.chop(1);
    const QString line = AnsiToText(raw);
    if (s->replyDone) { // a second reply to the same command (150 then 226)
        s->replyLines.clear();
        s->replyDone = false;
    }
    s->replyLines << line;
    if (ReplyCode(line) && line.size() >= 4 && line[3] == QLatin1Char(' ')) {
        s->replyDone = true;
        if (s->lastCommand == QLatin1String("STOR") && ReplyCode(line) < 300)
            s->storStarted = true;
    }
    return bytes;
}

size_t OnRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *file = static_cast<QFile *>(user);
    const qint64 got = file->read(buffer, static_cast<qint64>(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

struct Request
{
    QByteArray url;
    QList<QByteArray> quote;
    QList<QByteArray> postQuote;
    QFile *upload = nullptr; // nullptr: log in and run the quote commands only
    bool active = true;
    bool binary = true;
    std::chrono::milliseconds total{};
};

struct Outcome
{
    CURLcode code = CURLE_OK;
    Session session;
    QString ServerError() const
    {
        if (session.replyLines.isEmpty() || ReplyCode(session.replyLines.last()) < 400)
            return {};
        return session.replyLines.join(QStringLiteral("\r\n"));
    }
};

SList MakeList(const CurlLib &api, const QList<QByteArray> &items)
{
    curl_slist *list = nullptr;
    for (const QByteArray &item : items)
        list = api.slist_append(list, item.constData());
    return SList(list, api.slist_free_all);
}

struct Login
{
    QByteArray user;
    QByteArray password;
    QString directory;
    QString remoteName;
    QString *progress;
};

Outcome Run(const CurlLib &api, const Request &req, const Login &login, const FtpTimeLimits &limits)
{
    Outcome out;
    out.session.hasDirectory = !login.directory.isEmpty();
    out.session.directory = login.directory;
    out.session.remoteName = login.remoteName;
    out.session.progress = login.progress;
    EasyHandle curl(api.easy_init(), api.easy_cleanup);
    if (!curl) {
        out.code = CURLE_FAILED_INIT;
        return out;
    }
    CURL *h = curl.get();
    const SList quote = MakeList(api, req.quote);
    const SList postQuote = MakeList(api, req.postQuote);

    api.easy_setopt(h, CURLOPT_URL, req.url.constData());
    api.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    api.easy_setopt(h, CURLOPT_USERNAME, login.user.constData());
    api.easy_setopt(h, CURLOPT_PASSWORD, login.password.constData());
    api.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    // The path goes to STOR exactly as given, relative to the directory that
    // the quoted CWD entered.
    api.easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    api.easy_setopt(h, CURLOPT_FTPPORT, req.active ? "-" : nullptr);
    api.easy_setopt(h, CURLOPT_TRANSFERTEXT, req.binary ? 0L : 1L);
    api.easy_setopt(h, CURLOPT_QUOTE, quote.get());
    api.easy_setopt(h, CURLOPT_POSTQUOTE, postQuote.get());

    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    api.easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                    static_cast<long>((limits.response.count() + 999) / 1000));
    api.easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(limits.response.count()));
    api.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                    static_cast<long>((limits.lowSpeed.count() + 999) / 1000));
    api.easy_setopt(h, CURLOPT_TIMEOUT_MS,
                    static_cast<long>(std::max<qint64>(req.total.count(), 1)));

    api.easy_setopt(h, CURLOPT_VERBOSE, 1L);
    api.easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    api.easy_setopt(h, CURLOPT_DEBUGDATA, &out.session);
    api.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    api.easy_setopt(h, CURLOPT_HEADERDATA, &out.session);

    if (req.upload) {
        req.upload->seek(0);
        api.easy_setopt(h, CURLOPT_UPLOAD, 1L);
        api.easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
        api.easy_setopt(h, CURLOPT_READDATA, req.upload);
        api.easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(req.upload->size()));
    } else {
        api.easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    out.code = api.easy_perform(h);
    return out;
}

// "host" or "host:port" or "[v6]:port"; anything that could change what the
// URL means is refused.
bool BaseUrl(const QString &serverName, QByteArray *url)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:([A-Za-z0-9._-]+)|\[([0-9A-Fa-f:.]+)\])(?::(\d{1,5}))?$)"));
    const QRegularExpressionMatch m = form.match(serverName);
    if (!m.hasMatch())
        return false;
    const QString port = m.captured(3);
    if (!port.isEmpty() && (port.toInt() < 1 || port.toInt() > 65535))
        return false;
    const QString host = m.captured(1).isEmpty()
                             ? QLatin1Char('[') + m.captured(2) + QLatin1Char(']')
                             : m.captured(1);
    *url =
        "ftp://" + host.toLatin1() + (port.isEmpty() ? QByteArray() : ":" + port.toLatin1()) + "/";
    return true;
}

// Each segment escaped, so '?', '#', '%' and ';' stay part of the name.
QByteArray EscapedPath(const CurlLib &api, const QByteArray &path)
{
    QByteArray out;
    const QList<QByteArray> parts = path.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += '/';
        char *e = api.easy_escape(nullptr, parts[i].constData(), static_cast<int>(parts[i].size()));
        out += e;
        api.free(e);
    }
    return out;
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

QByteArray TemporaryName(const QByteArray &remoteName)
{
    const qsizetype slash = remoteName.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? remoteName.left(slash + 1) : QByteArray();
    const quint32 noise = QRandomGenerator::global()->generate();
    return folder + "KQ" + HexPadded(static_cast<int32_t>(noise), 8).toLatin1() + ".tmp";
}

int16_t Fail(QString &statusText, const QString &operation, int32_t code, const QString &reply = {})
{
    statusText = WinInetErrorText(code, operation, reply);
    return -1;
}

// The library's own text for a code; when it cannot even be loaded, why not.
QString LibraryMessage(int32_t code)
{
    QString whyNot;
    if (const CurlLib *api = Curl(&whyNot))
        return QString::fromUtf8(api->easy_strerror(static_cast<CURLcode>(code)));
    return whyNot;
}

} // namespace

QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply)
{
    QString text = operation + QStringLiteral(" error code: ") + QString::number(code) +
                   QStringLiteral(" Message: ") + LibraryMessage(code);
    if (!serverReply.isEmpty())
        text += QStringLiteral("\r\n") + serverReply;
    return text;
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
    const CurlLib *api = Curl();
    if (!api)
        return Fail(statusText, kOpOpen, CURLE_FAILED_INIT);
    statusText = QStringLiteral("Got handle");

    QByteArray base;
    if (!BaseUrl(serverName, &base))
        return Fail(statusText, kOpConnect, CURLE_URL_MALFORMAT);
    // A line break would end the FTP command early and start another one.
    if (HasLineBreak(userName) || HasLineBreak(password))
        return Fail(statusText, kOpConnect, CURLE_BAD_FUNCTION_ARGUMENT);
    if (HasLineBreak(remoteDirectory))
        return Fail(statusText, kOpDir, CURLE_BAD_FUNCTION_ARGUMENT);
    if (HasLineBreak(remoteFileName) || remoteFileName.isEmpty())
        return Fail(statusText, kOpPut, CURLE_BAD_FUNCTION_ARGUMENT);

    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(statusText, kOpPut, CURLE_READ_ERROR);

    const Login login{TextToAnsi(userName), TextToAnsi(password), remoteDirectory, remoteFileName,
                      &statusText};
    const QByteArray dir = TextToAnsi(remoteDirectory);
    const QByteArray name = TextToAnsi(remoteFileName);
    const QByteArray temp = TemporaryName(name);
    const bool hasDir = !dir.isEmpty();
    const QList<QByteArray> enterDir =
        hasDir ? QList<QByteArray>{"CWD " + dir} : QList<QByteArray>{};

    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(1000),
                        limits.total - std::chrono::milliseconds(clock.elapsed()));
    };

    Request main;
    main.url = base + EscapedPath(*api, temp);
    main.quote = enterDir;
    main.postQuote = {"RNFR " + temp, "RNTO " + name};
    main.upload = &file;
    main.active = activeMode != 0;
    main.binary = binary != 0;
    main.total = limits.total;
    Outcome result = Run(*api, main, login, limits);

    if (result.code != CURLE_OK && result.session.phase == Phase::Rename) {
        // The server would not rename over the page: drop the temporary copy
        // and store the page directly, as a plain upload would.
        Request direct = main;
        direct.url = base + EscapedPath(*api, name);
        direct.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
        direct.postQuote.clear();
        direct.total = remaining();
        result = Run(*api, direct, login, limits);
    } else if (result.code != CURLE_OK && result.session.storStarted) {
        Request cleanup;
        cleanup.url = base;
        cleanup.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
        cleanup.active = main.active;
        cleanup.total = std::min(remaining(), std::chrono::milliseconds(10000));
        Run(*api, cleanup, login, limits);
    }

    if (result.code != CURLE_OK) {
        const Phase phase = result.session.phase;
        const QString &op = phase == Phase::Connect     ? kOpConnect
                            : phase == Phase::ChangeDir ? kOpDir
                                                        : kOpPut;
        return Fail(statusText, op, result.code, result.ServerError());
    }
    statusText = QStringLiteral("Uploaded ") + remoteFileName;
    // Run() has closed its connection by now.
    statusText = QStringLiteral("Disonnected");
    statusText = QStringLiteral("OK");
    return 0;
}
