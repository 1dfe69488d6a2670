// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSource.h"
#include "InetCtrl.h"
#include "IpReportSearch.h"
#include "MailSend.h"
#include "PageGen.h"
#include "PublicationRecord.h"
#include "PublicationSettings.h"
#include "PublicationTarget.h"
#include "PublisherControls.h"
#include "Retry.h"
#include "SimpleFtpMod.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AddressChangeNotifier;

// The engine's run-time values; in memory for one run, never stored.
struct PublisherState
{
    int32_t IntervalSeconds = 60;
    int32_t TickCount = 0;
    QString LastSeenAddress;
    QString CurrentAddress;
    // The IPv6 address the watcher saw, when the wrapper asks for one.
    QString LastSeenAddress6;
    QString CurrentAddress6;
    // Behind a router, in watch mode: its address at the last look.
    QString LastRouterAddress;
    QString LastInvitedAddress;
    QString LastInvitedAddress6;
    QString InstallationId;
    bool StartupComplete = false;
};

// The publisher: scheduler, change watcher, publishing cycle and status
// display, together with the handler of the search for the address.
// Every transfer runs on the event loop: a publication goes on in the
// handlers of its request, its upload and its invitation.
class Publisher : public QObject
{
    Q_OBJECT

public:
    Publisher(PublisherControls &controls, InetCtrl &inet, QObject *parent = nullptr);
    ~Publisher() override;

    PublisherState State;

    // Replaceable for tests: where the adapter addresses and the date and
    // time come from, how long an FTP or mail session may stall and how long the
    // IP-report services are waited for.
    std::function<QString()> AddressSource;
    std::function<QString()> Address6Source;
    // The adapters' IPv6 addresses of any scope, for the watcher in LAN mode
    // when no adapter has a public one: a change there is a new connection.
    std::function<QString()> AnyScope6Source;
    std::function<QDateTime()> Clock;
    FtpTimeLimits FtpLimits;
    IpReportSearch::Limits ReportLimits;
    RouterSearch::Limits RouterLimits;
    // A run that publishes once and ends (`homeflag publish`): nothing is
    // tried again, so no status text names a next try.
    bool OneShot = false;

    bool IsFtpDataComplete() const;
    // Something to publish: complete FTP data or a DNS name.
    bool IsConfigurationComplete() const;
    // True from the start of a publication to its PublicationEnded: its
    // reading of the controls, message boxes, its search for the address,
    // its upload and its invitation. Nothing new starts meanwhile. The
    // window asks it before it ends; tests and benches wait for it.
    bool PublicationRunning() const;
    // Stops the running publication at once: no partial page under the
    // remote name, the page file deleted, the state display restored.
    void CancelPublication();
    // The user's cancel from the window: as CancelPublication, and the status
    // line says so.
    void CancelByUser();
    // "Publisher aktiv" was ticked or cleared: the display follows, and a
    // tick publishes an address the watcher saw while it was off, or else
    // takes back the status text that said it was off.
    void ActiveSwitched();
    // The end of the run: cancels whatever runs, waits for the cancelled
    // upload to delete its temporary copy (about two seconds at most) and
    // starts nothing afterwards.
    void EndOfRun();

    void Tick_Timer();
    // The end of the start-up: the watcher follows the system's reports, and
    // timer mode publishes on the next tick when publishing is on.
    void StartupOver();
    void WatchLocalAddress();
    // The adapter addresses the watcher compared, for the publication it
    // starts: a second look could see another one after a fast change back
    // and forth, and the page would keep it while the watcher remembers the
    // first. Unset: look at the adapters.
    struct AdapterLook
    {
        std::optional<QString> address;
        std::optional<QString> address6;
    };
    // Starts a publication unless one runs, the run ends, or publishing is
    // off and it was not asked for by hand.
    void PublishCurrentIp(bool manual, const AdapterLook &adapter = {});
    void SetStatusText(const QString &text, StatusKind kind = StatusKind::Info);
    // The state display: updating, or else active or inactive as the
    // switch stands now.
    void ShowPublisherState(bool updating = false);
    // Whether the last publication that ended had every target succeed or
    // find nothing to do: `publish` exits with it.
    bool LastPublicationSucceeded() const { return m_lastSucceeded; }

signals:
    // A publication begins; PublicationEnded follows.
    void PublicationStarted();
    // Once for every publication that started, however it ended: its page
    // up (and its invitation answered), a failure, a cancel or the end of
    // the run. Never for one refused before it started (one runs already,
    // publishing is off, the run ends). PublicationRunning() is false by then.
    void PublicationEnded();
    // Just before PublicationEnded: what the publication did, for those who
    // keep or tell it (history, hook, notifications).
    void PublicationRecorded(const PublicationRecord &record);
    // The page with this address is on the server; the invitation may follow.
    void PageUploaded(const QString &address);

private:
    struct Publication;
    // The targets of a publication, as a set of bits.
    enum Target
    {
        PageTarget = 1,
        NamesTarget = 2,
    };

    // PublishCurrentIp for the given targets: a retry or a due DNS update
    // runs only its own.
    void StartPublication(bool manual, const AdapterLook &adapter, int targets);
    // The addresses are learned: each target of the publication starts.
    void StartTargets(const QString &address, const QString &address6);
    // The page is done (up and its invitation answered, or failed).
    void PageEnded();
    void NamesEnded(const TargetResult &result);
    // Both targets are done: one status line for both, the retries, the end.
    void Conclude();
    // What the watcher compares: the addresses the page shows and the
    // names keep.
    NeededAddresses WatchedNeeds();

    // why: for an empty address, what the IP-report services said.
    void ProcessLearnedAddress(const QString &address, const QString &why = {});
    // The IPv6 step, when the wrapper asks for IPv6: after the IPv4 address,
    // or alone when the wrapper needs no IPv4.
    void ProcessLearnedAddress6(const QString &address6, const QString &why = {});
    void PublishIpPage(const QString &address, const QString &address6);
    void SendInvitation(const QString &address, const QString &address6);
    // LAN mode: the router and the IP-report services, as the setting says.
    void StartLanSource();
    void RouterEnded(const SourcedAddress &result);
    void ServicesEnded(const SourcedAddress &result);
    // Watch mode behind a router: a look at the router once a minute, and
    // at once (now) after a change of the adapters; a new address publishes.
    void WatchRouter(bool now);
    void RouterWatched(const SourcedAddress &result);
    // What the status line and the state display's tip add while the line
    // has no public IPv4 address of its own; empty when it has.
    void SetLineWarning(const QString &warning);
    void IpReport6SearchEnded(const IpReportResult &result);
    // After a message box: whether the publication that asked still runs (a
    // signal may have ended the run while the box waited).
    bool StillRunning(quint64 serial) const;

    QString TimeStamp() const;
    // What the wrapper file asks for; read again only when the file changed,
    // as the watcher asks every few seconds.
    NeededAddresses WrapperNeeds(const QString &path);
    void LearnIPv6();
    // No IPv4 (or IPv6) address could be learned: says so, tried again.
    void AddressMissing(bool ipv6, const QString &why);
    void StartUpload();
    // The upload of the running publication's page.
    FtpJob UploadJob() const;
    // Asks about a refused server on a manual update, once; true when the
    // user now trusts it.
    bool AcceptedTrust(const FtpTrust &trust);
    void UploadFinished(int16_t result, const QString &text);
    void UploadProgressed(int percent);
    // Whether a failure of this kind is tried again in this run.
    bool Retries(PublicationFailure failure) const;
    void InvitationReplied(const FetchResult &reply);
    void InvitationMailed(const QString &problem);
    // The invitation's problem, in the status line and the page's share of it.
    void InvitationFailed(const QString &problem);
    // The one end of every publication: its page file deleted, the display
    // restored, then PublicationEnded.
    void EndPublication();
    PublicationRecord RecordOf(const Publication &publication) const;
    // Reports a failed publication (an empty text leaves the status line as
    // it is) and, where it is tried again, when that comes; then ends it.
    void PublicationFailed(PublicationFailure failure, const QString &text);
    void RetryWhenDue();
    // The system reported a change of the adapters: the watcher runs now.
    void AddressesChanged();

    PublisherControls &m_controls;
    InetCtrl &m_inet;
    ServicesSource *m_services;
    RouterSource *m_router;
    RouterSource *m_routerWatch; // the watcher's own looks, outside publications
    bool m_routerWatching = false;
    int m_routerWatchTicks = 0; // until the next look
    IpReportSearch *m_search6;
    FtpUpload *m_upload;
    MailSend *m_mail;
    std::unique_ptr<Publication> m_publication; // the running one
    quint64 m_publicationsStarted = 0;
    struct WrapperVersion
    {
        QString path;
        qint64 modified = -1;
        qint64 size = -1;
        friend bool operator==(const WrapperVersion &, const WrapperVersion &) = default;
    };
    NeededAddresses m_wrapperNeeds; // of this version of the wrapper file
    WrapperVersion m_wrapperVersion;
    bool m_ending = false;
    RetrySchedule m_retry;      // of the page (or a publication without targets yet)
    RetrySchedule m_namesRetry; // of the DNS names
    QDateTime m_namesDue;       // a later send of DNS names the schedule asked for
    bool m_lastSucceeded = false;
    QString m_lineWarning; // of the last address learned behind a router
    bool m_cancelling = false;
    bool m_changeSeenWhileOff = false; // the watcher saw an address while publishing was off
    bool m_firstTickDue = false;       // the start-up is over, its first tick to come
    bool m_notActiveShown = false;     // the status line says publishing is off
    AddressChangeNotifier *m_changes;
    QTimer m_recheck; // a reported change waits for the running publication
};
