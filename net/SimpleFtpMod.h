// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RemoteMode.h"
#include "RemotePaths.h"
#include "TransferLimits.h"
#include "UploadTexts.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// A server that an upload did not trust, and what the user is shown about it.
struct FtpTrust
{
    enum Kind
    {
        None,
        Certificate,    // a TLS certificate that does not verify, or not the pinned one
        HostKey,        // an SSH host key not yet in known_hosts
        ChangedHostKey, // an SSH host key other than the one known: never accepted here
        RevokedHostKey, // an SSH host key marked @revoked in known_hosts: never accepted
    };
    Kind kind = None;
    QString server;      // "host:port"
    QString subject;     // the certificate's subject, or the key's type
    QString fingerprint; // "AB:CD:…" (certificate) or "SHA256:…" (key)
    QString pin;         // the certificate's public-key pin, kept with its fingerprint
    QString reason;      // why the certificate does not verify, for the user
    // The key known so far, for a changed key; the certificate trusted so
    // far, for a changed certificate.
    QString oldFingerprint;
    QString oldSubject;     // that key's type
    QString knownHostsFile; // the file that revokes a key
};

// One upload: the nine arguments of FtpUploadSingleFile, its time limits and
// what it may trust.
struct FtpJob
{
    QString serverName; // "host[:port]", or with ftp://, ftpes://, ftps:// or sftp://
    QString userName;
    QString password;
    bool activeMode = true; // plain FTP only; TLS and SFTP always use passive data connections
    bool binary = true;
    QString localFile;
    QString remoteDirectory;
    QString remoteFileName;
    FtpTimeLimits limits;
    // A certificate the user accepted for this server although it does not
    // verify: its fingerprint and its public-key pin ("sha256//…").
    QString trustedCertificate;
    QString trustedPin;
    // The OpenSSH known_hosts file for SFTP host keys, and a host key the user
    // has just accepted ("SHA256:…"), which is added to it.
    QString knownHostsFile;
    QString acceptedHostKey;
    // Temporary files that earlier uploads could not remove from this server;
    // they are removed in this session.
    QStringList leftovers;
    // Called on the upload's thread with the temporary files this server may
    // hold from now on: the copy's name before its transfer starts, the old
    // page's temporary name before it is moved aside, and again once they are
    // renamed or removed. Whoever keeps leftovers stores them here, so that a
    // copy stays on record when the process is killed meanwhile.
    std::function<void(const QStringList &paths)> keepLeftovers;
    // Called on the upload's thread with the whole percent of the page sent,
    // whenever it changes.
    std::function<void(int percent)> progress;
    // What an earlier upload of this page learned (FtpUpload fills it in).
    PageMemory known;
};

// What an upload reports beside its result and status text.
struct FtpOutcome
{
    FtpTrust trust;        // set when a server was refused for want of trust
    QStringList leftovers; // temporary files still on the server after this session
    PageMemory learned;    // for the next upload of the same page
};

class PageHandoff;

// FtpUploadSingleFile beside the event loop: a worker thread owns the
// transfer, start() returns at once and finished reports the result and the
// status text ("OK" or the error text) on the caller's thread. The page is
// stored under a temporary name and renamed over the remote name, so neither
// a failure nor cancel() leaves a partial page under that name. What an
// upload learns about the page is kept for the next one to the same page
// for as long as the object lives.
class FtpUpload : public QObject
{
    Q_OBJECT

public:
    // How long a cancelled upload may take to delete its temporary copy on
    // the server.
    static constexpr std::chrono::milliseconds kCancelCleanup{2000};

    explicit FtpUpload(QObject *parent = nullptr);
    ~FtpUpload() override;

    // Stores job.localFile. After prepare() with the same job it goes on in
    // the session opened there.
    void start(const FtpJob &job);
    // Opens the session ahead of the page, while the caller still learns the
    // address: connects, logs in and learns the page; job.localFile is not
    // read. start() then only stores the page, release() closes the session
    // (QUIT) when no page follows. running() is true meanwhile.
    void prepare(const FtpJob &job);
    void release();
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
    // Of the upload that finished last.
    FtpOutcome outcome() const;

signals:
    void finished(int16_t result, const QString &statusText);
    // The share of the page sent so far, on the caller's thread.
    void progress(int percent);

private:
    void Begin(const FtpJob &job, const std::shared_ptr<PageHandoff> &handoff);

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
int16_t FtpUploadSingleFile(const FtpJob &job, QString &statusText, FtpOutcome *outcome = nullptr);
