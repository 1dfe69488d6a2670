// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimpleFtpMod.h"

#include "Ansi.h"
#include "CurlLib.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "TransferSockets.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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

// What another thread may do to a running upload: ask it to stop, and shut
// its sockets so that it notices at once.
struct Control
{
    enum : int
    {
        Run = 0,
        Cancel = 1, // stop; a temporary copy on the server is still deleted
        Stop = 2,   // stop everything now
    };
    std::atomic<int> stop{Run};
    TransferSockets sockets;
};

// One session's view of the control: it ends once stop reaches its level.
struct Abort
{
    const Control *control;
    int level;
};

// libcurl calls this at least once a second, also while it waits for a reply.
int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *abort = static_cast<const Abort *>(user);
    return abort->control->stop.load() >= abort->level ? 1 : 0;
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

Outcome Run(const CurlLib &api, const Request &req, const Login &login, const FtpTimeLimits &limits,
            Control &control, int abortLevel)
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

    Abort abort{&control, abortLevel};
    api.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    api.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    api.easy_setopt(h, CURLOPT_XFERINFODATA, &abort);
    control.sockets.Attach(api, h);
    if (control.stop.load() >= abortLevel) {
        out.code = CURLE_ABORTED_BY_CALLBACK;
        return out;
    }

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

const QString &Operation(Phase phase)
{
    return phase == Phase::Connect ? kOpConnect : phase == Phase::ChangeDir ? kOpDir : kOpPut;
}

// The whole upload on the calling thread: the page under a temporary name,
// renamed over the remote name, with the fallbacks and clean-ups below.
int16_t Upload(const FtpJob &job, Control &control, QString &statusText)
{
    const CurlLib *api = Curl();
    if (!api)
        return Fail(statusText, kOpOpen, CURLE_FAILED_INIT);
    statusText = QStringLiteral("Got handle");

    QByteArray base;
    if (!BaseUrl(job.serverName, &base))
        return Fail(statusText, kOpConnect, CURLE_URL_MALFORMAT);
    // A line break would end the FTP command early and start another one.
    if (HasLineBreak(job.userName) || HasLineBreak(job.password))
        return Fail(statusText, kOpConnect, CURLE_BAD_FUNCTION_ARGUMENT);
    if (HasLineBreak(job.remoteDirectory))
        return Fail(statusText, kOpDir, CURLE_BAD_FUNCTION_ARGUMENT);
    if (HasLineBreak(job.remoteFileName) || job.remoteFileName.isEmpty())
        return Fail(statusText, kOpPut, CURLE_BAD_FUNCTION_ARGUMENT);

    QFile file(job.localFile);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(statusText, kOpPut, CURLE_READ_ERROR);

    const FtpTimeLimits &limits = job.limits;
    const Login login{TextToAnsi(job.userName), TextToAnsi(job.password), job.remoteDirectory,
                      job.remoteFileName, &statusText};
    const QByteArray dir = TextToAnsi(job.remoteDirectory);
    const QByteArray name = TextToAnsi(job.remoteFileName);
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
    const auto deleteTemporary = [&](std::chrono::milliseconds total, const FtpTimeLimits &l,
                                     int abortLevel) {
        Request cleanup;
        cleanup.url = base;
        cleanup.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
        cleanup.active = job.activeMode;
        cleanup.total = total;
        Run(*api, cleanup, login, l, control, abortLevel);
    };

    Request main;
    main.url = base + EscapedPath(*api, temp);
    main.quote = enterDir;
    main.postQuote = {"RNFR " + temp, "RNTO " + name};
    main.upload = &file;
    main.active = job.activeMode;
    main.binary = job.binary;
    main.total = limits.total;
    Outcome result = Run(*api, main, login, limits, control, Control::Cancel);
    // Once STOR went out, the server may hold the temporary copy.
    bool copyMayExist = result.session.storStarted || result.session.phase == Phase::Rename ||
                        result.session.lastCommand == QLatin1String("STOR");

    if (control.stop.load() == Control::Run && result.code != CURLE_OK) {
        if (result.session.phase == Phase::Rename) {
            // The server would not rename over the page: drop the temporary
            // copy and store the page directly, as a plain upload would.
            Request direct = main;
            direct.url = base + EscapedPath(*api, name);
            direct.quote = enterDir + QList<QByteArray>{"*DELE " + temp};
            direct.postQuote.clear();
            direct.total = remaining();
            result = Run(*api, direct, login, limits, control, Control::Cancel);
            copyMayExist = false;
        } else if (result.session.storStarted) {
            deleteTemporary(std::min(remaining(), std::chrono::milliseconds(10000)), limits,
                            Control::Cancel);
            copyMayExist = control.stop.load() != Control::Run;
        }
    }

    if (control.stop.load() != Control::Run) {
        // Cancelled: one short last session for the temporary copy, which
        // only a second request to stop ends early.
        if (copyMayExist && control.stop.load() == Control::Cancel) {
            FtpTimeLimits quick = limits;
            quick.connect = std::min(quick.connect, FtpUpload::kCancelCleanup);
            quick.response = std::min(quick.response, FtpUpload::kCancelCleanup);
            deleteTemporary(FtpUpload::kCancelCleanup, quick, Control::Stop);
        }
        return Fail(statusText, Operation(result.session.phase), CURLE_ABORTED_BY_CALLBACK);
    }
    if (result.code != CURLE_OK)
        return Fail(statusText, Operation(result.session.phase), result.code, result.ServerError());
    statusText = QStringLiteral("Uploaded ") + job.remoteFileName;
    // Run() has closed its connection by now.
    statusText = QStringLiteral("Disonnected");
    statusText = QStringLiteral("OK");
    return 0;
}

} // namespace

// The worker thread lives as long as its FtpUpload and takes one job at a
// time; a thread made anew for every upload would cost more than the page.
struct FtpUpload::Impl
{
    struct Job
    {
        FtpJob job;
        std::shared_ptr<Control> control;
        quint64 generation = 0;
    };

    FtpUpload *q = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> pending; // handed over, not yet taken
    bool working = false;       // the worker runs a job
    bool quit = false;

    // The window's side.
    std::shared_ptr<Control> control;
    quint64 generation = 0; // of the job whose result is awaited
    bool busy = false;      // from start() until its result has arrived
    bool cancelled = false;

    void Work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quit || pending; });
            if (quit)
                return;
            Job job = std::move(*pending);
            pending.reset();
            working = true;
            lock.unlock();
            QString status;
            const int16_t result = Upload(job.job, *job.control, status);
            // The object joins this thread before it goes, so it is alive here.
            QMetaObject::invokeMethod(
                q, [this, g = job.generation, result, status] { Delivered(g, result, status); },
                Qt::QueuedConnection);
            lock.lock();
            working = false;
            changed.notify_all();
        }
    }

    void Delivered(quint64 g, int16_t result, const QString &status)
    {
        if (g != generation)
            return;
        busy = false;
        if (!cancelled)
            emit q->finished(result, status);
    }

    // Ends a job that still runs, within about a second, and waits for it.
    void Stop()
    {
        std::unique_lock lock(mutex);
        pending.reset();
        if (control) {
            control->stop = Control::Stop;
            control->sockets.ShutDownAll();
        }
        changed.wait(lock, [this] { return !working; });
        busy = false;
        ++generation;
    }
};

FtpUpload::FtpUpload(QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
}

FtpUpload::~FtpUpload()
{
    if (!d->thread.joinable())
        return;
    d->Stop();
    {
        const std::lock_guard lock(d->mutex);
        d->quit = true;
    }
    d->changed.notify_all();
    d->thread.join();
}

bool FtpUpload::running() const
{
    return d->busy;
}

void FtpUpload::start(const FtpJob &job)
{
    if (d->busy)
        d->Stop();
    // Loaded here, so that the worker never initialises the library.
    Curl();
    // The worker owns the transfer: libcurl's FTP code waits for replies in
    // blocking calls, which must never hold up the window.
    if (!d->thread.joinable())
        d->thread = std::thread([this] { d->Work(); });
    d->control = std::make_shared<Control>();
    d->cancelled = false;
    d->busy = true;
    {
        const std::lock_guard lock(d->mutex);
        d->pending = Impl::Job{job, d->control, ++d->generation};
    }
    d->changed.notify_all();
}

void FtpUpload::cancel()
{
    if (!d->busy)
        return;
    d->cancelled = true;
    // The first request lets the worker delete its temporary copy; a second
    // one stops that too.
    int expected = Control::Run;
    if (!d->control->stop.compare_exchange_strong(expected, Control::Cancel))
        d->control->stop = Control::Stop;
    d->control->sockets.ShutDownAll();
}

void FtpUpload::wait(std::chrono::milliseconds limit)
{
    if (!running())
        return;
    // The worker's end arrives as a posted call, which this loop delivers.
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!running() || clock.elapsed() >= limit.count())
            loop.quit();
    });
    look.start(20);
    loop.exec();
    if (running())
        d->Stop();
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
    Control control;
    return Upload({serverName, userName, password, activeMode != 0, binary != 0, localFile,
                   remoteDirectory, remoteFileName, limits},
                  control, statusText);
}
