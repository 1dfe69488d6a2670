// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RemoteMode.h"
#include "RemotePaths.h"
#include "SimpleFtpMod.h"
#include "UploadSession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The whole upload on the calling thread: learn the page, store a copy, give
// it the page's bits, rename it over the page; with the fallbacks and
// clean-ups of each step. An object runs one upload, once; what the steps
// learn on the way is kept in its members.
class UploadRun
{
public:
    UploadRun(const FtpJob &job, TransferControl &control, QString &statusText,
              FtpOutcome &outcome);
    ~UploadRun();
    UploadRun(const UploadRun &) = delete;
    UploadRun &operator=(const UploadRun &) = delete;

    // 0 with statusText "OK", or -1 with the error text in statusText. With
    // page, the session opens before the page is there: page() waits for its
    // local file, or for nothing when no page follows (-1, nothing stored).
    int16_t Run(const std::function<std::optional<QString>()> &page = {});

private:
    // The steps; false ends the upload, with the status text saying why.
    bool Open();
    bool LearnPage();
    bool TrustCertificate(const UploadRequest &learn, CURLcode &code);
    bool StoreInPlaceOnly();
    bool StoreThroughCopy(UploadMethod method);

    // What the steps do on the way.
    void ReadPageFacts();
    void ReadFtpFacts();
    bool AskPage(); // the page's bits once more, when what was kept no longer holds
    QList<QByteArray> MlstCommands(bool options) const;
    void ResolveFolder();
    bool SwapThroughAside(); // true once the copy is the page
    // True once the server said the file is gone.
    bool RemoveTemporary(const QByteArray &path, bool afterFailure, std::chrono::milliseconds total,
                         const FtpTimeLimits &limits, int abortLevel);
    void RemoveCopyAfterCancel();
    CURLcode StoreInPlace(const QList<QByteArray> &after);
    CURLcode Perform(const UploadRequest &request);
    UploadRequest RequestFor(const QByteArray &path) const;
    std::chrono::milliseconds Remaining() const;
    bool Cancelled() const;
    bool FailWith(CURLcode code, UploadPhase phase);
    bool FailWith(CURLcode code, const QString &operation, const QString &reply = {});
    bool Refused(const FtpTrust &trust);
    void Keep(const QStringList &paths);
    QString OnRecord(const QByteArray &path) const;
    QList<QByteArray> RenameCommands(const QByteArray &from, const QByteArray &to) const;
    QList<QByteArray> ModeAgainCommands() const;

    const FtpJob &m_job;
    TransferControl &m_control;
    QString &m_status;
    FtpOutcome &m_outcome;
    // What the keeper of leftovers holds for this server.
    QStringList m_kept;
    QFile m_file;
    const CurlLib *m_api = nullptr;
    std::optional<ServerAddress> m_address;
    bool m_sftp = false;
    std::unique_ptr<UploadSession> m_session;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_bodyTime{0}; // spent sending the page
    std::chrono::milliseconds m_waitTime{0}; // spent waiting for the page
    bool m_stalled = false;                  // the last page sent stopped moving
    UploadTranscript m_transcript; // of the last perform
    RemotePaths m_paths;
    PageFacts m_facts;
    // The page's bits taken from the last upload rather than asked for; a
    // refusal of the steps built on them asks again (m_relearn).
    bool m_factsKept = false;
    bool m_relearn = false;
    bool m_renamedWithMode = false; // the copy took the page's bits and its place
    std::optional<bool> m_mlstNeedsOptions;
    QByteArray m_asked; // what the last MLST named
    // FTP without the login folder: each later session starts there anew and
    // changes into the remote folder first (m_enterDir).
    bool m_fresh = false;
    QList<QByteArray> m_enterDir;
    // The temporary files the server may hold besides the page, while a copy
    // is stored: the copy, and the old page while it lies aside.
    QString m_copyOnRecord;
    bool m_copyMayExist = false;
    QByteArray m_aside;
    bool m_asideMayExist = false;
};
