// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

// Every stall of an FTP session is bounded: a server that never answers or
// stops reading fails the upload within about a minute.
struct FtpTimeLimits
{
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds response{20000};
    std::chrono::milliseconds lowSpeed{20000}; // below 1 byte/s for this long
    std::chrono::milliseconds total{60000};
};

// One upload: the nine arguments of FtpUploadSingleFile and its time limits.
struct FtpJob
{
    QString serverName;
    QString userName;
    QString password;
    bool activeMode = true;
    bool binary = true;
    QString localFile;
    QString remoteDirectory;
    QString remoteFileName;
    FtpTimeLimits limits;
};

// FtpUploadSingleFile beside the event loop: a worker thread owns the
// transfer, start() returns at once and finished reports the result and the
// status text ("OK" or the error text) on the caller's thread. The page is
// stored under a temporary name and renamed over the remote name, so neither
// a failure nor cancel() leaves a partial page under that name.
class FtpUpload : public QObject
{
    Q_OBJECT

public:
    // How long a cancelled upload may take to delete its temporary copy on
    // the server.
    static constexpr std::chrono::milliseconds kCancelCleanup{2000};

    explicit FtpUpload(QObject *parent = nullptr);
    ~FtpUpload() override;

    void start(const FtpJob &job);
    // True from start() until finished, and while a cancelled upload still
    // deletes its temporary copy.
    bool running() const;
    // Ends the transfer at once; finished is not emitted for it. A temporary
    // copy that the server may already hold is deleted in one short session
    // (at most kCancelCleanup), during which running() stays true. A second
    // cancel() ends that session too.
    void cancel();
    // Lets events run until running() is false, at most limit; then stops
    // whatever is left.
    void wait(std::chrono::milliseconds limit);

signals:
    void finished(int16_t result, const QString &statusText);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Uploads localFile as remoteFileName, after changing to remoteDirectory when
// it is not empty. The server name may carry ":port" (default 21). Returns 0
// with statusText "OK", or -1 with the error text in statusText. Blocks the
// calling thread: for tools and tests; the program uses FtpUpload.
int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText);
int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText,
                            const FtpTimeLimits &limits);

// operation + " error code: " + code + " Message: " + the message, then CR LF
// and the server's reply when the server answered with an error. The codes a
// user meets get a German message; rare ones keep the library's text.
QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply = {});
// The German message for a code, or empty where the library's text is kept.
QString FtpErrorMessage(int32_t code, const QString &operation, const QString &serverReply);
