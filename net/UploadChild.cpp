// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadChild.h"

#include "CurlTransfer.h"
#include "UploadRun.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Parent to child, after the job: one byte each.
constexpr char kCancel = 'C';
constexpr char kStop = 'S';
constexpr char kAck = 'A'; // the leftovers just reported are kept
// Child to parent.
constexpr char kJob = 'J';
constexpr char kProgress = 'P';
constexpr char kLeftovers = 'L';
constexpr char kResult = 'R';

constexpr int kHeader = 5;

QString g_program;

void WriteOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

bool ReadIn(char *to, qint64 size)
{
    return size == 0 || std::fread(to, 1, size_t(size), stdin) == size_t(size);
}

QString EndedText()
{
    return QCoreApplication::translate("FtpUpload", "Der Übertragungsprozess endete unerwartet");
}

} // namespace

void RunUploadsInChild(const QString &program)
{
    g_program = program;
}

QString UploadChildProgram()
{
    return g_program;
}

QByteArray EncodeFrame(char kind, const QByteArray &payload)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << qint8(kind) << quint32(payload.size());
    return frame + payload;
}

std::optional<UploadFrame> TakeFrame(QByteArray &buffer, bool *broken)
{
    if (buffer.size() < kHeader)
        return std::nullopt;
    QDataStream in(buffer);
    qint8 kind = 0;
    quint32 size = 0;
    in >> kind >> size;
    if (size > kMaxFramePayload) {
        *broken = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeader + qint64(size))
        return std::nullopt;
    UploadFrame frame{char(kind), buffer.mid(kHeader, size)};
    buffer.remove(0, kHeader + qsizetype(size));
    return frame;
}

namespace {

// What an earlier upload learned about the page travels with the job, and
// what this one learned comes back, so the parent keeps it across children.
QDataStream &operator<<(QDataStream &out, const PageMemory &memory)
{
    return out << memory.mode.has_value() << qint32(memory.mode.value_or(0))
               << memory.mlstNeedsOptions.has_value() << memory.mlstNeedsOptions.value_or(false);
}

QDataStream &operator>>(QDataStream &in, PageMemory &memory)
{
    bool hasMode = false, hasOptions = false, options = false;
    qint32 mode = 0;
    in >> hasMode >> mode >> hasOptions >> options;
    memory.mode = hasMode ? std::optional<int>(mode) : std::nullopt;
    memory.mlstNeedsOptions = hasOptions ? std::optional<bool>(options) : std::nullopt;
    return in;
}

} // namespace

QByteArray EncodeJob(const FtpJob &job)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << job.serverName << job.userName << job.password << job.activeMode << job.binary
        << job.localFile << job.remoteDirectory << job.remoteFileName
        << qint64(job.limits.connect.count()) << qint64(job.limits.response.count())
        << qint64(job.limits.lowSpeed.count()) << qint64(job.limits.total.count())
        << job.trustedCertificate << job.trustedPin << job.knownHostsFile << job.acceptedHostKey
        << job.leftovers << job.known;
    return bytes;
}

std::optional<FtpJob> DecodeJob(const QByteArray &payload)
{
    FtpJob job;
    QDataStream in(payload);
    qint64 connect = 0, response = 0, lowSpeed = 0, total = 0;
    in >> job.serverName >> job.userName >> job.password >> job.activeMode >> job.binary >>
        job.localFile >> job.remoteDirectory >> job.remoteFileName >> connect >> response >>
        lowSpeed >> total >> job.trustedCertificate >> job.trustedPin >> job.knownHostsFile >>
        job.acceptedHostKey >> job.leftovers >> job.known;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    job.limits.connect = std::chrono::milliseconds(connect);
    job.limits.response = std::chrono::milliseconds(response);
    job.limits.lowSpeed = std::chrono::milliseconds(lowSpeed);
    job.limits.total = std::chrono::milliseconds(total);
    return job;
}

QByteArray EncodeResult(const UploadResult &r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const FtpTrust &t = r.outcome.trust;
    out << qint16(r.result) << r.status << qint32(t.kind) << t.server << t.subject << t.fingerprint
        << t.pin << t.reason << t.oldFingerprint << t.oldSubject << t.knownHostsFile
        << r.outcome.leftovers << r.outcome.learned;
    return bytes;
}

std::optional<UploadResult> DecodeResult(const QByteArray &payload)
{
    UploadResult r;
    QDataStream in(payload);
    FtpTrust &t = r.outcome.trust;
    qint16 result = -1;
    qint32 kind = 0;
    in >> result >> r.status >> kind >> t.server >> t.subject >> t.fingerprint >> t.pin >>
        t.reason >> t.oldFingerprint >> t.oldSubject >> t.knownHostsFile >> r.outcome.leftovers >>
        r.outcome.learned;
    if (in.status() != QDataStream::Ok || !in.atEnd() || kind < FtpTrust::None ||
        kind > FtpTrust::RevokedHostKey)
        return std::nullopt;
    r.result = result;
    t.kind = FtpTrust::Kind(kind);
    return r;
}

int RunUploadChild()
{
    // The service stops an upload through its pipe, which lets it remove its
    // copy from the server; a signal to the whole group (Ctrl+C in a
    // terminal, the stop of a service unit) must not cut that short.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    UseBinaryStandardStreams();

    char header[kHeader];
    if (!ReadIn(header, kHeader))
        return 2;
    QByteArray buffer(header, kHeader);
    QDataStream head(buffer);
    qint8 kind = 0;
    quint32 size = 0;
    head >> kind >> size;
    if (kind != kJob || size > kMaxFramePayload)
        return 2;
    QByteArray payload(qsizetype(size), Qt::Uninitialized);
    if (!ReadIn(payload.data(), size))
        return 2;
    std::optional<FtpJob> job = DecodeJob(payload);
    if (!job)
        return 2;

    TransferControl control;
    std::mutex mutex;
    std::condition_variable acked;
    quint64 acks = 0;
    bool parentGone = false;
    // Reads the parent's requests while the upload runs on this thread; the
    // process ends without joining it.
    std::thread([&] {
        char request = 0;
        while (ReadIn(&request, 1)) {
            if (request == kAck) {
                const std::lock_guard lock(mutex);
                ++acks;
                acked.notify_all();
                continue;
            }
            int expected = TransferControl::Run;
            if (request != kCancel ||
                !control.stop.compare_exchange_strong(expected, TransferControl::Cancel))
                control.stop = TransferControl::Stop;
            control.sockets.ShutDownAll();
        }
        // Nobody is left to hear the result.
        control.stop = TransferControl::Stop;
        control.sockets.ShutDownAll();
        const std::lock_guard lock(mutex);
        parentGone = true;
        acked.notify_all();
    }).detach();

    job->progress = [](int percent) {
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << qint32(percent);
        WriteOut(EncodeFrame(kProgress, bytes));
    };
    // On record in the service before the copy goes up, as in the process.
    job->keepLeftovers = [&](const QStringList &paths) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << paths;
        std::unique_lock lock(mutex);
        const quint64 wanted = acks + 1;
        WriteOut(EncodeFrame(kLeftovers, bytes));
        acked.wait(lock, [&] { return acks >= wanted || parentGone; });
    };
    UploadResult result;
    result.result = UploadRun(*job, control, result.status, result.outcome).Run();
    WriteOut(EncodeFrame(kResult, EncodeResult(result)));
    // The reader still waits on the pipe.
    std::_Exit(0);
}

UploadChild::UploadChild(QObject *context) : m_context(context) {}

UploadChild::~UploadChild()
{
    Stop();
}

void UploadChild::Start(const QString &program, const FtpJob &job, Delivery delivery)
{
    if (m_busy)
        Stop();
    m_job = job;
    m_delivery = std::move(delivery);
    m_buffer.clear();
    m_result.reset();
    m_kept = job.leftovers;
    m_cancelled = false;
    m_busy = true;
    m_process = std::make_unique<QProcess>();
    QProcess *process = m_process.get();
    // Its warnings go where the service's own go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::readyReadStandardOutput, m_context, [this] { Read(); });
    QObject::connect(process, &QProcess::finished, m_context, [this] { Ended(); });
    QObject::connect(process, &QProcess::errorOccurred, m_context,
                     [this](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             Ended();
                     });
    process->start(program, {QString::fromLatin1(kUploadChildArgument)});
    // The password goes through the pipe, never through the command line.
    process->write(EncodeFrame(kJob, EncodeJob(job)));
}

bool UploadChild::Busy() const
{
    return m_busy;
}

void UploadChild::Cancel()
{
    if (!m_busy)
        return;
    m_cancelled = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->write(QByteArray(1, kCancel));
}

void UploadChild::Wait(std::chrono::milliseconds limit)
{
    if (!RunEventsWhile([this] { return Busy(); }, limit))
        Stop();
}

void UploadChild::Stop()
{
    m_busy = false;
    m_delivery = nullptr;
    if (!m_process)
        return;
    QObject::disconnect(m_process.get(), nullptr, m_context, nullptr);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->write(QByteArray(1, kStop));
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(1000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    m_process.reset();
}

void UploadChild::Read()
{
    if (!m_process)
        return;
    m_buffer += m_process->readAllStandardOutput();
    bool broken = false;
    while (std::optional<UploadFrame> frame = TakeFrame(m_buffer, &broken)) {
        QDataStream in(frame->payload);
        if (frame->kind == kProgress) {
            qint32 percent = 0;
            in >> percent;
            if (m_job.progress)
                m_job.progress(percent);
        } else if (frame->kind == kLeftovers) {
            QStringList paths;
            in >> paths;
            m_kept = paths;
            if (m_job.keepLeftovers)
                m_job.keepLeftovers(paths);
            m_process->write(QByteArray(1, kAck));
        } else if (frame->kind == kResult) {
            m_result = DecodeResult(frame->payload);
            // Delivered now, as the worker delivers it: the child's exit
            // adds nothing to it.
            if (m_result) {
                Ended();
                return;
            }
        }
    }
    if (broken)
        m_process->kill();
}

void UploadChild::Ended()
{
    if (!m_busy || !m_process)
        return;
    if (!m_result)
        Read();
    if (!m_busy || !m_process)
        return;
    UploadResult result;
    if (m_result) {
        result = *m_result;
    } else {
        result.status = EndedText();
        result.outcome.leftovers = m_kept;
    }
    Delivery delivery = std::move(m_delivery);
    m_busy = false;
    // Not inside its own signal; one that still ends is reaped once it has.
    QProcess *process = m_process.release();
    QObject::disconnect(process, nullptr, m_context, nullptr);
    process->closeWriteChannel();
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QTimer::singleShot(1000, process, [process] { process->kill(); });
    }
    if (delivery)
        delivery(result, m_cancelled);
}
