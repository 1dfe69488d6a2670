// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An upload in a short-lived child process of the program. libcurl and the
// TLS, SSH and Kerberos libraries it pulls in take more memory than the
// whole service; in the process they would stay mapped (OpenSSL cannot be
// unloaded) for the rest of a run that may upload once a day. The child
// holds them, and the password, only while it runs, and a crash in one of
// them ends the child, not the service.
#include "SimpleFtpMod.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The argument that makes the program the child: it reads one job from its
// standard input, reports on its standard output and ends.
inline constexpr char kUploadChildArgument[] = "--upload-child";

// From now on FtpUpload runs each upload in a child process of this program
// (started with kUploadChildArgument); empty: in a thread of this process.
void RunUploadsInChild(const QString &program);
QString UploadChildProgram();

// The child's side; returns the process's exit code.
int RunUploadChild();
// The platform's part: standard input and output without any translation.
void UseBinaryStandardStreams();

// What goes through the pipes: a kind, the payload's length and the payload.
struct UploadFrame
{
    char kind = 0;
    QByteArray payload;
};
QByteArray EncodeFrame(char kind, const QByteArray &payload);
// Takes one whole frame from the front of the buffer; nothing while the
// buffer holds only part of one. A length beyond kMaxFramePayload ends the
// stream: *broken is set.
std::optional<UploadFrame> TakeFrame(QByteArray &buffer, bool *broken);
inline constexpr qint64 kMaxFramePayload = 1 << 20;
QByteArray EncodeJob(const FtpJob &job);
std::optional<FtpJob> DecodeJob(const QByteArray &payload);
struct UploadResult
{
    int16_t result = -1;
    QString status;
    FtpOutcome outcome;
};
QByteArray EncodeResult(const UploadResult &result);
std::optional<UploadResult> DecodeResult(const QByteArray &payload);

// The parent's side: one child at a time, with the interface of the
// transfer worker. The job's progress and keepLeftovers are called on the
// owner's thread.
class UploadChild
{
public:
    using Delivery = std::function<void(const UploadResult &result, bool cancelled)>;

    explicit UploadChild(QObject *context);
    ~UploadChild();
    UploadChild(const UploadChild &) = delete;
    UploadChild &operator=(const UploadChild &) = delete;

    // Stops a child that still runs, then starts one for the job.
    void Start(const QString &program, const FtpJob &job, Delivery delivery);
    bool Busy() const;
    // The first call asks the upload to stop, a second one stops its
    // clean-up too.
    void Cancel();
    void Wait(std::chrono::milliseconds limit);
    // Ends a child that still runs, within about a second; its delivery is
    // dropped.
    void Stop();

private:
    void Read();
    void Ended();

    QObject *m_context;
    std::unique_ptr<QProcess> m_process;
    FtpJob m_job;
    Delivery m_delivery;
    QByteArray m_buffer;
    std::optional<UploadResult> m_result;
    QStringList m_kept; // the leftovers last kept, for a child that ends early
    bool m_cancelled = false;
    bool m_busy = false;
};
