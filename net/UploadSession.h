// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CurlTransfer.h"
#include "ServerName.h"
#include "SimpleFtpMod.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QFile;
class QTemporaryFile;

// Where in the session a failure happened decides the operation it is
// reported under and what is tried next.
enum class UploadPhase
{
    Connect,
    ChangeDir,
    Put,
    Mode,   // setting the temporary copy's permission bits
    Rename, // moving the copy over the page
};

// One FTP command (its verb only: the arguments of PASS are never kept) and
// the lines of its reply.
struct FtpReply
{
    QString verb;
    QStringList lines;
    bool done = false;
    int Code() const;
};

// What one perform of the session saw: each FTP command with its reply, how
// far it got, and the body of an SFTP directory listing.
struct UploadTranscript
{
    UploadPhase phase = UploadPhase::Connect;
    bool hasDirectory = false;
    bool storStarted = false; // the server accepted STOR: a file may exist
    bool quitting = false;    // the goodbye says nothing about the failure
    QString directory;
    QString remoteName;
    QString *progress = nullptr; // the caller's status text
    QList<FtpReply> replies;     // every FTP command of this perform
    QByteArray listing;          // the body of an SFTP directory listing
    bool listingCut = false;

    const FtpReply *Find(const QString &verb) const;
    // The server's own words after an error: the last reply, when it is one.
    QString ServerError() const;
};

// One perform: the URL, the commands around its transfer and its limits.
struct UploadRequest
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
    int abortLevel = TransferControl::Cancel;
};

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

// One libcurl handle for all steps of an upload, so that they share one
// connection and one login. Each perform sets its options anew; the time
// limits and the control's cancel hold for every one.
class UploadSession
{
public:
    UploadSession(const CurlLib &api, const FtpJob &job, const ServerAddress &address,
                  TransferControl &control);
    ~UploadSession();
    UploadSession(const UploadSession &) = delete;
    UploadSession &operator=(const UploadSession &) = delete;

    bool Valid() const { return m_curl != nullptr && m_multi != nullptr; }
    const FtpTrust &RefusedHostKey() const { return m_keyCheck.refused; }
    QString ErrorText() const { return QString::fromUtf8(m_errorText); }
    // Accepts this public key although the certificate does not verify.
    void PinKey(const QString &pin) { m_pin = pin.toLatin1(); }
    // The login folder an FTP server named; empty when it named none.
    QByteArray EntryPath() const;

    // Whether the last perform ended because its page stopped moving.
    bool Stalled() const { return m_stalled; }

    // Runs the request on the handle, noting what happens in transcript and
    // the steps reached in *progress.
    CURLcode Perform(const UploadRequest &req, UploadTranscript &transcript, QString *progress);

private:
    using EasyHandle = std::unique_ptr<CURL, void (*)(CURL *)>;
    using MultiHandle = std::unique_ptr<CURLM, CURLMcode (*)(CURLM *)>;
    using SList = std::unique_ptr<curl_slist, void (*)(curl_slist *)>;

    void SetTls(CURL *h);
    void PrepareKeyType();
    void SetSsh(CURL *h);

    const CurlLib &m_api;
    const FtpJob &m_job;
    const ServerAddress m_address;
    TransferControl &m_control;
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
    bool m_stalled = false;
    std::unique_ptr<QTemporaryFile> m_keyTypeFile;
    char m_errorText[CURL_ERROR_SIZE];
};
