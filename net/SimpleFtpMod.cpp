// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "Ansi.h"
#include "CurlLib.h"
#include "CurlMulti.h"
#include "KQSAMMLUNG2DIVFU.h"

#include <QElapsedTimer>
#include <QEventLoop>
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

QString ServerError(const Session &session)
{
    if (session.replyLines.isEmpty() || ReplyCode(session.replyLines.last()) < 400)
        return {};
    return session.replyLines.join(QStringLiteral("\r\n"));
}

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
};

// One FTP session's easy handle with everything it points to.
struct Run
{
    // The handle goes first: it points to the lists.
    SList quote{nullptr, nullptr};
    SList postQuote{nullptr, nullptr};
    EasyHandle curl{nullptr, nullptr};
};

Run Prepare(const CurlLib &api, const Request &req, const Login &login,
            const FtpTimeLimits &limits, Session *session)
{
    Run run{MakeList(api, req.quote), MakeList(api, req.postQuote),
            EasyHandle(api.easy_init(), api.easy_cleanup)};
    CURL *h = run.curl.get();
    if (!h)
        return run;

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
    api.easy_setopt(h, CURLOPT_QUOTE, run.quote.get());
    api.easy_setopt(h, CURLOPT_POSTQUOTE, run.postQuote.get());

    const auto total = std::max<qint64>(req.total.count(), 1);
    api.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                    static_cast<long>(std::min<qint64>(limits.connect.count(), total)));
    api.easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                    static_cast<long>((limits.response.count() + 999) / 1000));
    api.easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(limits.response.count()));
    api.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                    static_cast<long>((limits.lowSpeed.count() + 999) / 1000));
    api.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(total));

    api.easy_setopt(h, CURLOPT_VERBOSE, 1L);
    api.easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    api.easy_setopt(h, CURLOPT_DEBUGDATA, session);
    api.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    api.easy_setopt(h, CURLOPT_HEADERDATA, session);

    if (req.upload) {
        req.upload->seek(0);
        api.easy_setopt(h, CURLOPT_UPLOAD, 1L);
        api.easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
        api.easy_setopt(h, CURLOPT_READDATA, req.upload);
        api.easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(req.upload->size()));
    } else {
        api.easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    return run;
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

QString Fail(const QString &operation, int32_t code, const QString &reply = {})
{
    return WinInetErrorText(code, operation, reply);
}

// The library's own text for a code; when it cannot even be loaded, why not.
QString LibraryMessage(int32_t code)
{
    QString whyNot;
    if (const CurlLib *api = Curl(&whyNot))
        return QString::fromUtf8(api->easy_strerror(static_cast<CURLcode>(code)));
    return whyNot;
}

const QString &Operation(Phase phase)
{
    return phase == Phase::Connect     ? kOpConnect
           : phase == Phase::ChangeDir ? kOpDir
                                       : kOpPut;
}

enum class Step
{
    Idle,
    Main,    // upload under the temporary name, then rename
    Direct,  // the rename was refused: store under the name itself
    Cleanup, // delete the temporary copy after a failure or a cancel
};

} // namespace

struct FtpUpload::Impl
{
    FtpUpload *q = nullptr;
    const CurlLib *api = nullptr;
    CurlMulti *multi = nullptr;
    FtpJob job;
    Login login;
    QByteArray base;
    QList<QByteArray> enterDir;
    QByteArray name;
    QByteArray temp;
    QFile file;
    QString status; // the progress words
    QElapsedTimer clock;
    Step step = Step::Idle;
    bool cancelled = false;
    Session session;
    Run run;
    QString failure; // the error text to report after the cleanup
    quint64 generation = 0;

    std::chrono::milliseconds Remaining() const
    {
        return std::max(std::chrono::milliseconds(1000),
                        job.limits.total - std::chrono::milliseconds(clock.elapsed()));
    }

    Request MainRequest()
    {
        Request main;
        main.url = base + EscapedPath(*api, temp);
        main.quote = enterDir;
        main.postQuote = {"RNFR " + temp, "RNTO " + name};
        main.upload = &file;
        main.active = job.activeMode;
        main.binary = job.binary;
        main.total = job.limits.total;
        return main;
    }

    Request CleanupRequest(std::chrono::milliseconds total)
    {
        Request cleanup;
        cleanup.url = base;
        cleanup.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
        cleanup.active = job.activeMode;
        cleanup.total = total;
        return cleanup;
    }

    bool Begin(Step next, const Request &req, const FtpTimeLimits &limits)
    {
        multi->abort();
        run = Run{};
        session = Session{};
        session.hasDirectory = !job.remoteDirectory.isEmpty();
        session.directory = job.remoteDirectory;
        session.remoteName = job.remoteFileName;
        session.progress = &status;
        run = Prepare(*api, req, login, limits, &session);
        step = next;
        return run.curl && multi->start(run.curl.get());
    }

    // Every ending goes through the event loop, like the transfer's own.
    void Finish(int16_t result, const QString &text)
    {
        multi->abort();
        run = Run{};
        file.close();
        step = Step::Idle;
        const quint64 g = ++generation;
        QMetaObject::invokeMethod(
            q,
            [this, g, result, text] {
                if (g == generation)
                    emit q->finished(result, text);
            },
            Qt::QueuedConnection);
    }

    void Succeed()
    {
        status = QStringLiteral("Uploaded ") + job.remoteFileName;
        // The session has closed its connection by now.
        status = QStringLiteral("Disonnected");
        status = QStringLiteral("OK");
        Finish(0, status);
    }

    void Done(CURLcode code)
    {
        const Session ended = session;
        if (cancelled) { // the cleanup after a cancel is over
            run = Run{};
            file.close();
            step = Step::Idle;
            return;
        }
        const QString error = code == CURLE_OK
                                  ? QString()
                                  : Fail(Operation(ended.phase), code, ServerError(ended));
        switch (step) {
        case Step::Main:
            if (code == CURLE_OK) {
                Succeed();
            } else if (ended.phase == Phase::Rename) {
                // The server would not rename over the page: drop the
                // temporary copy and store the page directly, as a plain
                // upload would.
                Request direct = MainRequest();
                direct.url = base + EscapedPath(*api, name);
                direct.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
                direct.postQuote.clear();
                direct.total = Remaining();
                if (!Begin(Step::Direct, direct, job.limits))
                    Finish(-1, error);
            } else if (ended.storStarted) {
                failure = error;
                if (!Begin(Step::Cleanup,
                           CleanupRequest(std::min(Remaining(), std::chrono::milliseconds(10000))),
                           job.limits))
                    Finish(-1, failure);
            } else {
                Finish(-1, error);
            }
            break;
        case Step::Direct:
            if (code == CURLE_OK)
                Succeed();
            else
                Finish(-1, error);
            break;
        case Step::Cleanup:
            Finish(-1, failure);
            break;
        case Step::Idle:
            break;
        }
    }
};

FtpUpload::FtpUpload(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

FtpUpload::~FtpUpload()
{
    // The transfer stops with its object; so does a cleanup that still runs.
    if (d->multi)
        d->multi->abort();
}

bool FtpUpload::running() const
{
    return d->step != Step::Idle;
}

void FtpUpload::start(const FtpJob &job)
{
    cancel();
    if (d->multi)
        d->multi->abort();
    d->cancelled = false;
    d->job = job;
    d->status.clear();
    d->failure.clear();
    d->step = Step::Main; // running from here on, also when it fails at once

    d->api = Curl();
    if (!d->api)
        return d->Finish(-1, Fail(kOpOpen, CURLE_FAILED_INIT));
    if (!d->multi) {
        d->multi = new CurlMulti(*d->api, this);
        connect(d->multi, &CurlMulti::finished, this, [this](CURLcode code) { d->Done(code); });
    }
    d->status = QStringLiteral("Got handle");

    if (!BaseUrl(job.serverName, &d->base))
        return d->Finish(-1, Fail(kOpConnect, CURLE_URL_MALFORMAT));
    // A line break would end the FTP command early and start another one.
    if (HasLineBreak(job.userName) || HasLineBreak(job.password))
        return d->Finish(-1, Fail(kOpConnect, CURLE_BAD_FUNCTION_ARGUMENT));
    if (HasLineBreak(job.remoteDirectory))
        return d->Finish(-1, Fail(kOpDir, CURLE_BAD_FUNCTION_ARGUMENT));
    if (HasLineBreak(job.remoteFileName) || job.remoteFileName.isEmpty())
        return d->Finish(-1, Fail(kOpPut, CURLE_BAD_FUNCTION_ARGUMENT));

    d->file.setFileName(job.localFile);
    if (!d->file.open(QIODevice::ReadOnly))
        return d->Finish(-1, Fail(kOpPut, CURLE_READ_ERROR));

    d->login = Login{TextToAnsi(job.userName), TextToAnsi(job.password)};
    const QByteArray dir = TextToAnsi(job.remoteDirectory);
    d->name = TextToAnsi(job.remoteFileName);
    d->temp = TemporaryName(d->name);
    d->enterDir = dir.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{"CWD " + dir};
    d->clock.start();
    if (!d->Begin(Step::Main, d->MainRequest(), job.limits))
        d->Finish(-1, Fail(kOpConnect, CURLE_FAILED_INIT));
}

void FtpUpload::cancel()
{
    ++d->generation; // a result not yet delivered is dropped too
    if (d->step == Step::Idle)
        return;
    const Step was = d->step;
    const Session &s = d->session;
    // Once STOR went out the server may hold the temporary copy.
    const bool copyMayExist =
        was == Step::Main && (s.storStarted || s.lastCommand == QLatin1String("STOR") ||
                              s.phase == Phase::Rename);
    d->multi->abort();
    if (d->cancelled || !copyMayExist) {
        d->run = Run{};
        d->file.close();
        d->step = Step::Idle;
        return;
    }
    d->cancelled = true;
    FtpTimeLimits quick = d->job.limits;
    quick.connect = std::min(quick.connect, kCancelCleanup);
    quick.response = std::min(quick.response, kCancelCleanup);
    if (!d->Begin(Step::Cleanup, d->CleanupRequest(kCancelCleanup), quick)) {
        d->run = Run{};
        d->file.close();
        d->step = Step::Idle;
    }
}

QString FtpErrorMessage(int32_t code, const QString &operation, const QString &serverReply)
{
    // A full disk is told by the server's reply, whatever the library made of it.
    if (serverReply.startsWith(QLatin1String("452")) ||
        serverReply.startsWith(QLatin1String("552")))
        return QStringLiteral("Kein Speicherplatz mehr auf dem Server");
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Ungültiger Servername (erlaubt sind ein Name oder eine Adresse, "
                              "wahlweise mit :Port)");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Server nicht gefunden (Name nicht aufgelöst)");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Verbindung zum Server abgelehnt oder nicht möglich");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Zugriff verweigert");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("Der Server konnte keine Datenverbindung zu diesem PC aufbauen "
                              "(aktives FTP hinter einem Router? Dann \"Passives FTP\" ankreuzen)");
    case CURLE_QUOTE_ERROR:
        return operation == kOpDir
                   ? QStringLiteral("Verzeichnis auf dem Server nicht gefunden oder nicht "
                                    "zugänglich")
                   : QStringLiteral("Der Server hat einen Befehl abgelehnt");
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("Der Server hat das Speichern abgelehnt (Zugriff verweigert)");
    case CURLE_READ_ERROR:
        return QStringLiteral("Die Seitendatei konnte nicht gelesen werden");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Zeitüberschreitung: der Server antwortet nicht");
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return QStringLiteral("Übertragung abgebrochen (Verbindung unterbrochen)");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Anmeldung abgelehnt (Benutzername oder Passwort falsch)");
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return QStringLiteral("Zeilenumbruch in Name, Verzeichnis oder Passwort nicht erlaubt");
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Abgebrochen");
    default:
        return {};
    }
}

QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply)
{
    QString message = FtpErrorMessage(code, operation, serverReply);
    if (message.isEmpty())
        message = LibraryMessage(code);
    QString text = operation + QStringLiteral(" error code: ") + QString::number(code) +
                   QStringLiteral(" Message: ") + message;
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
    FtpUpload upload;
    QEventLoop loop;
    int16_t result = -1;
    bool done = false;
    QObject::connect(&upload, &FtpUpload::finished, &loop,
                     [&](int16_t r, const QString &text) {
                         result = r;
                         statusText = text;
                         done = true;
                         loop.quit();
                     });
    upload.start({serverName, userName, password, activeMode != 0, binary != 0, localFile,
                  remoteDirectory, remoteFileName, limits});
    if (!done)
        loop.exec();
    return result;
}
