// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailSend.h"

#include "CurlTransfer.h"
#include "MailMessage.h"
#include "Printable.h"
#include "ServerTrust.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

using EasyHandle = std::unique_ptr<CURL, void (*)(CURL *)>;
using MultiHandle = std::unique_ptr<CURLM, CURLMcode (*)(CURLM *)>;
using SList = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

// What the server said: its last refusal (a reply of 400 or more), line by
// line as it came. The commands themselves are never kept: AUTH carries the
// password.
struct Dialogue
{
    // Each later refusal line replaces the one before, so a reply of several lines leaves its last
    // line.
    QString refusal;
};

// Only CURLINFO_HEADER_IN, the server's replies, is examined; outgoing commands never reach the
// dialogue. Returning 0 is what curl expects from a debug callback.
int OnDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *dialogue = static_cast<Dialogue *>(user);
    for (QByteArray line : QByteArray(data, static_cast<qsizetype>(size)).split('\n')) {
        line = line.trimmed();
        // E.g. "535 5.7.8 Authentication failed" is kept and "250-SIZE" is not; toInt gives 0 for
        // a prefix that is not a number.
        if (line.size() >= 3 && line[0] >= '4' && line[0] <= '5' && line.left(3).toInt() >= 400)
            dialogue->refusal = QString::fromUtf8(line);
    }
    return 0;
}

// The composed message and how much of it curl has already taken.
struct Source
{
    QByteArray data;
    qsizetype at = 0;
};

size_t OnRead(char *buffer, size_t size, size_t count, void *user)
{
    auto *source = static_cast<Source *>(user);
    // The copy is curl's buffer size or whatever is left, if less; returning 0 at the end tells
    // curl that the upload is complete.
    const qsizetype n =
        std::min<qsizetype>(static_cast<qsizetype>(size * count), source->data.size() - source->at);
    std::memcpy(buffer, source->data.constData() + source->at, static_cast<size_t>(n));
    source->at += n;
    return static_cast<size_t>(n);
}

// CR, LF or NUL in the password could end or split the AUTH command line.
bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

// The failures that come without a reply, or where the reply says less.
QString MailErrorMessage(CURLcode code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED:
        return QCoreApplication::translate(
            "MailSend", "Der Server bietet keine Verschlüsselung (STARTTLS) an; ohne sie "
                        "sendet Homeflag weder Passwort noch Nachricht (smtps:// "
                        "versuchen?)");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QCoreApplication::translate("MailSend",
                                           "Das Zertifikat des Servers ist nicht vertrauenswürdig");
    case CURLE_SSL_CONNECT_ERROR:
        return QCoreApplication::translate(
            "MailSend", "Keine verschlüsselte Verbindung möglich (spricht der Server an "
                        "diesem Port TLS? Sonst smtp:// versuchen)");
    case CURLE_LOGIN_DENIED:
        return QCoreApplication::translate("MailSend",
                                           "Anmeldung abgelehnt (Adresse oder Passwort falsch)");
    default:
        return TransferErrorMessage(code);
    }
}

// Order: load the library, parse the server, check every address and the password, compose the
// message, and only then create handles, set options and run.
QString Send(const MailJob &job, TransferControl &control)
{
    QString whyNot;
    const CurlLib *api = Curl(&whyNot);
    if (!api)
        return whyNot;
    const std::optional<MailServer> server = ParseMailServer(job.server.trimmed());
    if (!server)
        return QCoreApplication::translate("MailSend", "Ungültiger Postausgangsserver %1")
            .arg(job.server);
    // Nothing unchecked reaches a command or a header.
    const QStringList recipients = MailRecipients(job.recipients);
    if (!IsMailAddress(job.sender))
        return QCoreApplication::translate("MailSend", "Ungültige Absender-Adresse %1")
            .arg(job.sender);
    if (recipients.isEmpty())
        return QCoreApplication::translate("MailSend", "Kein Email-Empfänger angegeben");
    for (const QString &recipient : recipients) {
        if (!IsMailAddress(recipient))
            return QCoreApplication::translate("MailSend", "Ungültige Empfänger-Adresse %1")
                .arg(recipient);
    }
    if (HasLineBreak(job.password))
        return QCoreApplication::translate("MailSend", "Zeilenumbruch im Passwort nicht erlaubt");

    MailContent content;
    content.from = job.sender;
    content.to = recipients;
    content.subject = job.subject;
    content.body = job.body;
    content.date = QDateTime::currentDateTime();
    content.messageId = NewMessageId(job.sender);
    // The whole message is built before curl starts, so its exact size can go to
    // CURLOPT_INFILESIZE_LARGE.
    Source source{ComposeMail(content)};

    // Both handles are released by their deleters on every return path, including the failure
    // return just below.
    MultiHandle multi(api->multi_init(), api->multi_cleanup);
    EasyHandle curl(api->easy_init(), api->easy_cleanup);
    if (!multi || !curl)
        return LibraryMessage(CURLE_FAILED_INIT);
    CURL *h = curl.get();
    curl_slist *list = nullptr;
    for (const QString &recipient : recipients)
        list = api->slist_append(list, ('<' + recipient.toLatin1() + '>').constData());
    // rcpt must outlive the transfer, since libcurl keeps the list pointer given to
    // CURLOPT_MAIL_RCPT rather than a copy.
    const SList rcpt(list, api->slist_free_all);
    const QByteArray url = server->Url();
    const QByteArray from = '<' + job.sender.toLatin1() + '>';
    const QByteArray user = job.sender.toUtf8();
    const QByteArray password = job.password.toUtf8();
    const QByteArray caFile = CaFileFromEnvironment().toLocal8Bit();

    api->easy_setopt(h, CURLOPT_URL, url.constData());
    // Only the parsed URL's own scheme is allowed for this transfer.
    api->easy_setopt(h, CURLOPT_PROTOCOLS_STR, server->implicitTls ? "smtps" : "smtp");
    // STARTTLS required on smtp://: no login and no mail in the clear.
    RequireVerifiedTls(*api, h, caFile);
    // With an empty password no login is attempted, and the user name is not set either.
    if (!password.isEmpty()) {
        api->easy_setopt(h, CURLOPT_USERNAME, user.constData());
        api->easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    api->easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    api->easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    api->easy_setopt(h, CURLOPT_UPLOAD, 1L);
    api->easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
    // source is a local variable; RunTransfer returns before Send does, so the pointer stays valid
    // for every read.
    api->easy_setopt(h, CURLOPT_READDATA, &source);
    api->easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(source.data.size()));
    SetTimeLimits(*api, h, job.limits, job.limits.total);
    Dialogue dialogue;
    // VERBOSE has to be on, or curl never calls the debug function that records refusals.
    api->easy_setopt(h, CURLOPT_VERBOSE, 1L);
    api->easy_setopt(h, CURLOPT_DEBUGFUNCTION, &OnDebug);
    api->easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
    const TransferAbort abort{&control, TransferControl::Cancel};
    SetAbort(*api, h, control, &abort);

    const CURLcode code = RunTransfer(*api, multi.get(), h);
    if (code == CURLE_OK)
        return {};
    QString problem;
    // For connection, TLS, timeout and cancel failures, the program's own message is used and any
    // earlier refusal is ignored. Otherwise the server's last refusal comes first, then the
    // program's message, then the library's.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        problem = MailErrorMessage(code);
        break;
    default:
        problem = dialogue.refusal.isEmpty() ? MailErrorMessage(code) : dialogue.refusal;
        if (problem.isEmpty())
            problem = LibraryMessage(code);
    }
    // However the server words it, the password never shows.
    if (!job.password.isEmpty())
        problem.replace(job.password, QStringLiteral("***"));
    return ServerText(problem);
}

} // namespace

// The control is created here and never cancelled, so only the time limits can end the session
// early.
QString SendMail(const MailJob &job)
{
    TransferControl control;
    return Send(job, control);
}

struct MailSend::Impl
{
    explicit Impl(QObject *owner) : worker(owner) {}

    TransferWorker worker;
};

MailSend::MailSend(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) {}

MailSend::~MailSend() = default;

void MailSend::start(const MailJob &job)
{
    // job is captured by value, so the caller's copy may change or go away. The worker runs the
    // session and later calls the returned delivery, which carries problem by value and emits
    // nothing when the session was cancelled.
    d->worker.Start([this, job](TransferControl &control) -> TransferWorker::Delivery {
        const QString problem = Send(job, control);
        return [this, problem](bool cancelled) {
            if (!cancelled)
                emit finished(problem);
        };
    });
}

bool MailSend::running() const
{
    // True while the worker still has a session running or awaiting delivery.
    return d->worker.Busy();
}

void MailSend::cancel()
{
    d->worker.Cancel();
}

void MailSend::wait(std::chrono::milliseconds limit)
{
    d->worker.Wait(limit);
}
