// SPDX-License-Identifier: GPL-3.0-or-later
#include "Publisher.h"

#include "AddressChanges.h"
#include "Ansi.h"
#include "DnsTarget.h"
#include "DynIpMod.h"
#include "Invitation.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "PageGen.h"
#include "Printable.h"
#include "PublicationSettings.h"
#include "PublisherRules.h"
#include "PublisherTexts.h"
#include "ServerName.h"
#include "ServiceEndpoints.h"
#include "TrustedServers.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t kTickWrap = 600000;
constexpr int kWatchEverySeconds = 5;
// The router is on the LAN and answers in milliseconds, but its address
// rarely changes without the adapters noticing something too.
constexpr int kRouterWatchSeconds = 60;

// Shows "updating" from the page file on, and restores the active or
// inactive display however the publication ends.
class UpdatingDisplay
{
public:
    explicit UpdatingDisplay(Publisher &publisher) : m_publisher(publisher)
    {
        m_publisher.ShowPublisherState(true);
    }
    ~UpdatingDisplay()
    {
        if (!m_dismissed)
            m_publisher.ShowPublisherState();
    }
    UpdatingDisplay(const UpdatingDisplay &) = delete;
    UpdatingDisplay &operator=(const UpdatingDisplay &) = delete;

    // For an engine that ends with its window: nothing is left to show.
    void Dismiss() { m_dismissed = true; }

private:
    Publisher &m_publisher;
    bool m_dismissed = false;
};

// A target may be the one delivering its result as its publication ends.
struct TargetDeleter
{
    void operator()(PublicationTarget *target) const
    {
        target->Cancel();
        target->deleteLater();
    }
};

} // namespace

// One publication, from its reading of the controls to its end. The members
// end in reverse order: the page file goes before the display returns to
// the active or inactive state.
struct Publisher::Publication
{
    Publication(quint64 number, PublicationSettings read, bool byHand, const AdapterLook &look)
        : serial(number), settings(std::move(read)), manual(byHand), adapter(look)
    {
    }

    const quint64 serial;
    const PublicationSettings settings;
    const bool manual;         // "Man. Update": the user is there to answer
    const AdapterLook adapter; // what the watcher compared; unset: the adapters now
    NeededAddresses needs;     // what the targets asked for as it started
    NeededAddresses pageNeeds; // what the wrapper asked for
    QString learned;           // the IPv4 address while the IPv6 one is learned
    QString origin;            // where the IPv4 address came from, when it was not the adapter
    QString routerAddress;     // as the router said it, public or not
    QString routerAddress6;    // a Fritz!Box's IPv6 address
    QStringList routerReasons; // why the router gave no address
    int targets = 0;           // Target bits: what this publication runs

    // From the start of the targets on, when DNS names are among them.
    std::unique_ptr<PublicationTarget, TargetDeleter> names;
    bool started = false;
    bool pagePending = false;
    bool namesPending = false;
    QString shown; // the learned addresses as the status line names them
    // The page's share of the status line, without its time stamp.
    QString pageText;
    std::optional<PublicationFailure> pageFailure;
    TargetResult namesResult;
    bool pageOk = false;
    bool succeeded = false;

    // From the page file on.
    std::optional<UpdatingDisplay> display;
    PageFile page;
    QString address;
    QString address6;
    bool asked = false;      // about a server's certificate or key, once
    QString acceptedHostKey; // as the user just accepted it

    // For its record.
    PublicationRecord::Trigger trigger = PublicationRecord::Trigger::Manual;
    QString learned4;
    QString learned6;
    QString lastStatus;
    QByteArray pageBytes;
    QDateTime nextTry;
    int shownPercent = 0;    // of the page, in the status line
};

Publisher::Publisher(PublisherControls &controls, InetCtrl &inet, QObject *parent)
    : QObject(parent), AddressSource(&GetLocalPublicIp), Address6Source(&GetLocalPublicIp6),
      AnyScope6Source(&GetAdapterIPv6Look), Clock([] { return QDateTime::currentDateTime(); }),
      m_controls(controls), m_inet(inet),
      m_services(new ServicesSource(inet, ReportLimits, &IpReportUrls, this)),
      m_router(new RouterSource(RouterLimits, this)),
      m_routerWatch(new RouterSource(RouterLimits, this)),
      m_search6(new IpReportSearch(inet, this)), m_upload(new FtpUpload(this)),
      m_mail(new MailSend(this)), m_changes(new AddressChangeNotifier(this))
{
    connect(m_services, &LanSource::Finished, this, &Publisher::ServicesEnded);
    connect(m_router, &LanSource::Finished, this, &Publisher::RouterEnded);
    connect(m_routerWatch, &LanSource::Finished, this, &Publisher::RouterWatched);
    connect(m_search6, &IpReportSearch::finished, this, &Publisher::IpReport6SearchEnded);
    connect(m_upload, &FtpUpload::finished, this, &Publisher::UploadFinished);
    connect(m_upload, &FtpUpload::progress, this, &Publisher::UploadProgressed);
    connect(m_mail, &MailSend::finished, this, &Publisher::InvitationMailed);
    connect(m_changes, &AddressChangeNotifier::changed, this, &Publisher::AddressesChanged);
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(AddressChangeNotifier::kBurstMs);
    connect(&m_recheck, &QTimer::timeout, this, &Publisher::AddressesChanged);
}

Publisher::~Publisher()
{
    // The display belongs to a window that may be half gone by now, and the
    // HTTP client may have gone before the engine.
    m_upload->cancel();
    m_mail->cancel();
    if (m_publication && m_publication->display)
        m_publication->display->Dismiss();
    m_publication.reset();
}

bool Publisher::IsFtpDataComplete() const
{
    return ReadPublicationSettings(m_controls).FtpDataComplete();
}

bool Publisher::IsConfigurationComplete() const
{
    return ReadPublicationSettings(m_controls).Complete();
}

void Publisher::Tick_Timer()
{
    State.TickCount += 1;
    if (State.TickCount == kTickWrap)
        State.TickCount = 0;
    // A later send of DNS names the providers' discipline asked for.
    if (m_namesDue.isValid() && Clock() >= m_namesDue && !PublicationRunning() && !m_ending &&
        m_controls.AppActiveState() != 0) {
        m_namesDue = {};
        StartPublication(false, {}, NamesTarget);
    }
    const bool first = std::exchange(m_firstTickDue, false);
    if (m_controls.UpdateByTimer()) {
        m_retry.Reset(); // the next due tick is the next try
        m_namesRetry.Reset();
        if (TimerPublicationDue(State.TickCount, State.IntervalSeconds, first,
                                m_controls.AppActiveState() != 0))
            PublishCurrentIp(false);
        return;
    }
    // The watch first: a new address replaces a due try.
    if (State.TickCount % kWatchEverySeconds == 0)
        WatchLocalAddress();
    WatchRouter(false);
    RetryWhenDue();
}

void Publisher::StartupOver()
{
    State.StartupComplete = true;
    m_firstTickDue = true;
}

void Publisher::RetryWhenDue()
{
    // A due try waits while publishing is off or another publication runs;
    // it runs only the targets that failed.
    const bool pageDue = m_retry.Tick();
    const bool namesDue = m_namesRetry.Tick();
    if ((!pageDue && !namesDue) || m_controls.AppActiveState() == 0 || PublicationRunning() ||
        m_ending)
        return;
    int targets = 0;
    if (pageDue) {
        m_retry.Take();
        targets |= PageTarget;
    }
    if (namesDue) {
        m_namesRetry.Take();
        targets |= NamesTarget;
    }
    StartPublication(false, {}, targets);
}

void Publisher::AddressesChanged()
{
    // Only the watcher reacts, and only once the window's timer runs.
    if (!State.StartupComplete || m_ending || m_controls.UpdateByTimer())
        return;
    if (PublicationRunning()) {
        m_recheck.start();
        return;
    }
    WatchLocalAddress();
    WatchRouter(true);
}

void Publisher::WatchRouter(bool now)
{
    if (!now && --m_routerWatchTicks > 0)
        return;
    // A publication asks the router itself; the next tick looks again. The
    // switches are read only when a look is due.
    if (PublicationRunning() || m_routerWatching || m_ending)
        return;
    if (m_controls.AppActiveState() == 0 || !m_controls.LanAccess() ||
        m_controls.AddressSourceSetting() == AddressSourceChoice::Services)
        return;
    m_routerWatchTicks = kRouterWatchSeconds;
    m_routerWatching = true;
    m_routerWatch->Start(false); // goes on in RouterWatched
}

void Publisher::RouterWatched(const SourcedAddress &result)
{
    m_routerWatching = false;
    // A router without a public address of its own is no news: the
    // services are not asked every minute for it. A publication that runs
    // meanwhile learns the address itself.
    if (m_ending || PublicationRunning() || result.address.isEmpty() ||
        result.address == State.LastRouterAddress)
        return;
    State.LastRouterAddress = result.address;
    m_retry.Reset();
    m_namesRetry.Reset();
    PublishCurrentIp(false);
}

void Publisher::WatchLocalAddress()
{
    // A change seen while a publication runs would be dropped; the next
    // watch after it still sees it. A publication this look starts runs
    // before any message box, so no tick during one looks again.
    if (PublicationRunning())
        return;
    // Only the addresses the page shows and the names keep count: a change
    // of either is new.
    const NeededAddresses needs = WatchedNeeds();
    State.CurrentAddress = needs.ipv4 ? AddressSource() : QString();
    State.CurrentAddress6 = needs.ipv6 ? Address6Source() : QString();
    // Behind a router that translates IPv6 (unique-local addresses, NAT66)
    // no adapter has a public address; in LAN mode the services tell it,
    // and the adapters' own addresses of any scope tell of a new connection.
    QString watched6 = State.CurrentAddress6;
    if (needs.ipv6 && watched6.isEmpty() && m_controls.LanAccess())
        watched6 = AnyScope6Source();
    const bool changed =
        State.CurrentAddress != State.LastSeenAddress || watched6 != State.LastSeenAddress6;
    const bool offline = State.CurrentAddress.isEmpty() && watched6.isEmpty();
    // A new address, or none, ends the tries for the old one.
    if (changed) {
        m_retry.Reset();
        m_namesRetry.Reset();
    }
    if (changed && !offline) {
        AdapterLook compared;
        if (needs.ipv4)
            compared.address = State.CurrentAddress;
        if (needs.ipv6 && !State.CurrentAddress6.isEmpty())
            compared.address6 = State.CurrentAddress6;
        PublishCurrentIp(false, compared);
        // Kept for the moment publishing is switched on.
        if (!PublicationRunning() && m_controls.AppActiveState() == 0)
            m_changeSeenWhileOff = true;
    }
    if (changed && offline) {
        m_changeSeenWhileOff = false;
        SetStatusText(OfflineText(), StatusKind::Warning);
    }
    State.LastSeenAddress = State.CurrentAddress;
    State.LastSeenAddress6 = watched6;
}

bool Publisher::PublicationRunning() const
{
    return m_publication != nullptr;
}

bool Publisher::StillRunning(quint64 serial) const
{
    return m_publication && m_publication->serial == serial;
}

NeededAddresses Publisher::WatchedNeeds()
{
    const QString wrapper = m_controls.FtpText(PublisherControls::WrapperFile);
    const QList<DnsName> names = m_controls.DnsNames();
    if (names.isEmpty())
        return WrapperNeeds(wrapper);
    NeededAddresses needs = DnsNeeds(names);
    if (!wrapper.isEmpty()) {
        const NeededAddresses page = WrapperNeeds(wrapper);
        needs.ipv4 = needs.ipv4 || page.ipv4;
        needs.ipv6 = needs.ipv6 || page.ipv6;
    }
    if (!needs.ipv4 && !needs.ipv6)
        needs.ipv4 = true;
    return needs;
}

void Publisher::PublishCurrentIp(bool manual, const AdapterLook &adapter)
{
    StartPublication(manual, adapter, PageTarget | NamesTarget);
}

void Publisher::StartPublication(bool manual, const AdapterLook &adapter, int targets)
{
    if (m_ending)
        return;
    if (PublicationRunning()) {
        if (manual)
            SetStatusText(AlreadyRunningText());
        return;
    }
    if (manual) {
        m_retry.Reset();
        m_namesRetry.Reset();
    }
    // Read once: every later step of this publication uses these values.
    PublicationSettings settings = ReadPublicationSettings(m_controls);
    if (!settings.active && !manual) {
        SetStatusText(NotActiveText());
        return;
    }
    // Running from here on: a tick while a message box below waits starts nothing.
    m_publication = std::make_unique<Publication>(++m_publicationsStarted, std::move(settings),
                                                  manual, adapter);
    m_lastSucceeded = false;
    emit PublicationStarted();
    Publication &publication = *m_publication;
    using Trigger = PublicationRecord::Trigger;
    publication.trigger = manual                                  ? Trigger::Manual
                          : targets != (PageTarget | NamesTarget) ? Trigger::Retry
                          : adapter.address || adapter.address6 || !publication.settings.byTimer
                              ? Trigger::Change
                              : Trigger::Timer;
    if (!publication.settings.Complete()) {
        const quint64 serial = publication.serial;
        m_controls.MessageBox(IncompleteText(publication.settings), MsgIcon::Stop, MsgButtons::Ok);
        if (StillRunning(serial))
            PublicationFailed(PublicationFailure::LoginIncomplete, CheckLoginText());
        return;
    }
    // A retry or a due update runs its own targets, as far as they are
    // still configured.
    const int configured = (publication.settings.FtpDataComplete() ? PageTarget : 0) |
                           (publication.settings.dnsNames.isEmpty() ? 0 : NamesTarget);
    publication.targets = (configured & targets) != 0 ? configured & targets : configured;
    if (publication.targets & PageTarget) {
        publication.pageNeeds = WrapperNeeds(publication.settings.wrapperFile);
        publication.needs = publication.pageNeeds;
    } else {
        publication.needs = {false, false};
    }
    if (publication.targets & NamesTarget) {
        const NeededAddresses names = DnsNeeds(publication.settings.dnsNames);
        publication.needs.ipv4 = publication.needs.ipv4 || names.ipv4;
        publication.needs.ipv6 = publication.needs.ipv6 || names.ipv6;
        if (!publication.needs.ipv4 && !publication.needs.ipv6)
            publication.needs.ipv4 = true;
    }
    // Only an IPv4 address learned behind a router can be a shared one.
    if (!publication.needs.ipv4 || !publication.settings.lanAccess)
        SetLineWarning({});
    // Behind a router the address takes a few round trips: the FTP session
    // opens meanwhile where a page follows the address. Without one it is
    // closed again (EndPublication).
    if ((publication.targets & PageTarget) && publication.settings.lanAccess &&
        FileExists(publication.settings.wrapperFile))
        m_upload->prepare(UploadJob());
    if (!publication.needs.ipv4) {
        LearnIPv6(); // a page with only %IP6% does without IPv4
        return;
    }
    if (publication.settings.lanAccess) {
        StartLanSource(); // goes on in RouterEnded or ServicesEnded
        return;
    }
    ProcessLearnedAddress(publication.adapter.address ? *publication.adapter.address
                                                      : AddressSource());
}

NeededAddresses Publisher::WrapperNeeds(const QString &path)
{
    // A stat per look; the file is read only when it changed. A wrapper
    // that is missing needs what a wrapper without placeholders needs: the
    // publication then says that it is missing.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return {};
    const WrapperVersion version{path, info.lastModified().toMSecsSinceEpoch(), info.size()};
    if (version != m_wrapperVersion) {
        QByteArray content;
        QString error;
        if (!ReadWrapperFile(path, &content, &error))
            return {};
        m_wrapperNeeds = AddressesNeededBy(content);
        m_wrapperVersion = version;
    }
    return m_wrapperNeeds;
}

void Publisher::ProcessLearnedAddress(const QString &address, const QString &why)
{
    if (!address.isEmpty() && m_publication->needs.ipv6) {
        m_publication->learned = address;
        LearnIPv6();
        return;
    }
    if (!address.isEmpty()) {
        StartTargets(address, QString());
        return;
    }
    AddressMissing(false, why);
}

// The PC's own stable address comes first, in LAN mode too: behind an IPv6
// router it is the public one, and a service would see the temporary address
// the PC uses for its own connections. Services are asked only when no
// adapter has a public IPv6 address (a router that translates IPv6).
void Publisher::LearnIPv6()
{
    const Publication &publication = *m_publication;
    const QString adapter =
        publication.adapter.address6 ? *publication.adapter.address6 : Address6Source();
    if (!adapter.isEmpty() || !publication.settings.lanAccess) {
        ProcessLearnedAddress6(adapter);
        return;
    }
    // A Fritz!Box that told its IPv6 address with its IPv4 one.
    if (!publication.routerAddress6.isEmpty()) {
        ProcessLearnedAddress6(publication.routerAddress6);
        return;
    }
    m_search6->start(IpReport6Urls(), ReportLimits,
                     AddressFamily::IPv6); // goes on in IpReport6SearchEnded
}

void Publisher::ProcessLearnedAddress6(const QString &address6, const QString &why)
{
    if (address6.isEmpty()) {
        AddressMissing(true, why);
        return;
    }
    StartTargets(m_publication->learned, address6);
}

void Publisher::StartTargets(const QString &address, const QString &address6)
{
    Publication &publication = *m_publication;
    publication.shown = LearnedAddressText(address, address6);
    if (!publication.origin.isEmpty() && !address.isEmpty())
        publication.shown += QStringLiteral(", ") + publication.origin;
    publication.learned4 = address;
    publication.learned6 = address6;
    if (!(publication.targets & NamesTarget)) {
        SetStatusText(StartingUploadText(publication.shown));
        PublishIpPage(address, address6);
        return;
    }
    const bool page = publication.targets & PageTarget;
    SetStatusText(page ? StartingUploadText(publication.shown)
                       : StartingDnsText(publication.shown));
    publication.started = true;
    publication.pagePending = page;
    publication.namesPending = true;
    publication.display.emplace(*this);
    auto *names = new DnsTarget(publication.settings.dnsNames, m_inet, Clock);
    publication.names.reset(names);
    connect(names, &PublicationTarget::Finished, this, &Publisher::NamesEnded);
    names->Start(address, address6, publication.manual); // goes on in NamesEnded
    if (page)
        PublishIpPage(publication.pageNeeds.ipv4 ? address : QString(),
                      publication.pageNeeds.ipv6 ? address6 : QString());
}

void Publisher::NamesEnded(const TargetResult &result)
{
    if (!m_publication || !m_publication->namesPending)
        return;
    m_publication->namesResult = result;
    m_publication->namesPending = false;
    Conclude();
}

void Publisher::PageEnded()
{
    if (!m_publication)
        return;
    if (!m_publication->started) {
        m_publication->succeeded = m_publication->pageOk;
        EndPublication();
        return;
    }
    m_publication->pagePending = false;
    Conclude();
}

void Publisher::Conclude()
{
    Publication &publication = *m_publication;
    if (publication.pagePending || publication.namesPending)
        return;
    const QDateTime now = Clock();
    int pause = -1;
    const auto failed = [&pause](RetrySchedule &schedule) {
        const int seconds = schedule.Failed();
        pause = pause < 0 ? seconds : std::min(pause, seconds);
    };
    bool succeeded = true;
    QString line;
    if (publication.targets & PageTarget) {
        line = publication.pageText;
        if (publication.pageOk) {
            m_retry.Reset();
        } else {
            succeeded = false;
            if (publication.pageFailure && Retries(*publication.pageFailure))
                failed(m_retry);
            else
                m_retry.Reset();
        }
    }
    if (line.isEmpty())
        line = CurrentAddressText(publication.shown);
    const TargetResult &names = publication.namesResult;
    line += NamesResultText(names.text);
    switch (names.kind) {
    case TargetResult::Kind::Succeeded:
    case TargetResult::Kind::NothingToDo:
        m_namesRetry.Reset();
        break;
    case TargetResult::Kind::Later:
        succeeded = false;
        m_namesRetry.Reset();
        break;
    case TargetResult::Kind::Failed:
        succeeded = false;
        if (names.retry && Retries(PublicationFailure::UploadFailed))
            failed(m_namesRetry);
        else
            m_namesRetry.Reset();
        break;
    }
    // The provider's pause or the one request a minute: sent then, with
    // the addresses current then.
    if (names.due.isValid())
        m_namesDue = names.due;
    line += TimeStamp();
    if (pause >= 0) {
        line += NextTryText(now.addSecs(pause), now.date());
        publication.nextTry = now.addSecs(pause);
    }
    // A failure that is tried again (or sent later) is a warning.
    SetStatusText(line, succeeded                           ? StatusKind::Info
                        : pause >= 0 || names.due.isValid() ? StatusKind::Warning
                                                            : StatusKind::Error);
    publication.succeeded = succeeded;
    EndPublication();
}

void Publisher::AddressMissing(bool ipv6, const QString &why)
{
    QString text = NoAddressText(ipv6, m_publication->settings.lanAccess);
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why + TimeStamp();
    PublicationFailed(PublicationFailure::NoAddress, text);
}

void Publisher::PublishIpPage(const QString &address, const QString &address6)
{
    Publication &publication = *m_publication;
    const QString wrapper = publication.settings.wrapperFile;
    if (!FileExists(wrapper)) {
        const quint64 serial = publication.serial;
        m_controls.MessageBox(WrapperMissingText(), MsgIcon::Stop, MsgButtons::Ok);
        // The status line no longer says the upload starts.
        if (StillRunning(serial))
            PublicationFailed(PublicationFailure::WrapperMissing,
                              WrapperMissingText() + TimeStamp());
        return;
    }
    // A wrapper that cannot be read must not replace the published page.
    QByteArray content;
    QString error;
    if (!ReadWrapperFile(wrapper, &content, &error)) {
        PublicationFailed(PublicationFailure::PageNotWritten,
                          UploadProblemText(error) + TimeStamp());
        return;
    }

    // The wrapper may have changed since the addresses were learned.
    const NeededAddresses needs = AddressesNeededBy(content);
    if ((needs.ipv4 && address.isEmpty()) || (needs.ipv6 && address6.isEmpty())) {
        AddressMissing(needs.ipv6 && address6.isEmpty(), QString());
        return;
    }

    publication.address = address;
    publication.address6 = address6;
    if (!publication.display)
        publication.display.emplace(*this);
    publication.pageBytes = FillPageText(content, TextToAnsi(address), TextToAnsi(address6));
    if (!publication.page.Create(publication.pageBytes, &error)) {
        PublicationFailed(PublicationFailure::PageNotWritten,
                          UploadProblemText(error) + TimeStamp());
        return;
    }
    StartUpload();
}

void Publisher::StartUpload()
{
    m_upload->start(UploadJob()); // goes on in UploadFinished
}

FtpJob Publisher::UploadJob() const
{
    const Publication &publication = *m_publication;
    const PublicationSettings &settings = publication.settings;
    FtpJob job;
    job.serverName = settings.serverName;
    job.userName = settings.userName;
    job.password = settings.password;
    job.activeMode = !settings.passive;
    job.binary = true;
    job.localFile = publication.page.path();
    job.remoteDirectory = settings.remoteDirectory;
    job.remoteFileName = settings.remoteName;
    job.limits = FtpLimits;
    if (const std::optional<ServerAddress> server = ParseServerName(job.serverName)) {
        if (server->protocol == FileProtocol::Sftp) {
            job.knownHostsFile = KnownHostsFile();
            job.acceptedHostKey = publication.acceptedHostKey;
        } else if (server->Encrypted()) {
            if (const std::optional<PinnedCertificate> pinned =
                    TrustedCertificate(server->HostPort())) {
                job.trustedCertificate = pinned->fingerprint;
                job.trustedPin = pinned->pin;
            }
        }
    }
    job.leftovers = Leftovers(job.serverName);
    // Written from the upload's thread, before the copy goes up: a run that
    // ends without waiting for the upload still leaves it on record.
    job.keepLeftovers = [server = job.serverName](const QStringList &paths) {
        KeepLeftovers(server, paths);
    };
    return job;
}

bool Publisher::AcceptedTrust(const FtpTrust &trust)
{
    // Nothing to compare, nothing to keep: never a question.
    if (!m_publication->manual || m_publication->asked || trust.fingerprint.isEmpty())
        return false;
    m_publication->asked = true;
    // The run may end while the question waits (a signal): then no
    // publication is left to go on with.
    const quint64 serial = m_publication->serial;
    if (trust.kind == FtpTrust::Certificate) {
        if (trust.pin.isEmpty() ||
            !m_controls.TrustServer(trust, CertificateQuestion(trust),
                                    trust.oldFingerprint.isEmpty() ? MsgIcon::Question
                                                                   : MsgIcon::Exclamation) ||
            !StillRunning(serial))
            return false;
        TrustCertificate(trust.server, {trust.fingerprint, trust.pin});
        return true;
    }
    if (trust.kind == FtpTrust::HostKey) {
        if (!m_controls.TrustServer(trust, HostKeyQuestion(trust), MsgIcon::Question) ||
            !StillRunning(serial))
            return false;
        m_publication->acceptedHostKey = trust.fingerprint;
        return true;
    }
    // A changed key is never accepted here: the user removes the old one. A
    // revoked one is not even that.
    m_controls.MessageBox(
        FtpTrustText(trust) + QStringLiteral(".") +
            (trust.kind == FtpTrust::RevokedHostKey
                 ? QString()
                 : QString(QChar(13)) + QChar(13) + ChangedKeyAdvice(KnownHostsFile())),
        MsgIcon::Exclamation, MsgButtons::Ok);
    return false;
}

void Publisher::UploadFinished(int16_t result, const QString &text)
{
    if (!m_publication)
        return;
    const FtpOutcome outcome = m_upload->outcome();
    KeepLeftovers(m_publication->settings.serverName, outcome.leftovers);
    const quint64 serial = m_publication->serial;
    const QString address = m_publication->address;
    const QString address6 = m_publication->address6;
    if (result != 0) {
        if (outcome.trust.kind != FtpTrust::None && AcceptedTrust(outcome.trust) && !m_ending) {
            StartUpload(); // the same page, now to a trusted server
            return;
        }
        if (StillRunning(serial))
            PublicationFailed(PublicationFailure::UploadFailed,
                              UploadProblemText(text) + TimeStamp());
        return;
    }
    m_retry.Reset();
    m_publication->pageOk = true;
    SetStatusText(UploadedText(m_publication->shown) + TimeStamp());
    if (m_publication->started)
        m_publication->pageText = UploadedText(m_publication->shown);
    emit PageUploaded(address);
    // Once per new address, either of them: a refused invitation is not repeated.
    if (m_publication->settings.invite &&
        (address != State.LastInvitedAddress || address6 != State.LastInvitedAddress6)) {
        State.LastInvitedAddress = address;
        State.LastInvitedAddress6 = address6;
        SendInvitation(address, address6); // goes on in InvitationReplied or InvitationMailed
        return;
    }
    PageEnded();
}

void Publisher::SendInvitation(const QString &address, const QString &address6)
{
    const InvitationTexts &texts = m_publication->settings.invitation;
    if (!texts.mailServer.isEmpty()) {
        MailJob job = InvitationMail(texts, address, address6);
        job.limits = FtpLimits;
        m_mail->start(job); // goes on in InvitationMailed
        return;
    }
    m_inet.Fetch(
        InvitationRequest(InviteEndpoint(), texts, address, address6, State.InstallationId),
        [self = QPointer<Publisher>(this)](const FetchResult &reply) {
            if (self)
                self->InvitationReplied(reply);
        });
}

void Publisher::InvitationReplied(const FetchResult &reply)
{
    // The address carries a password: it is never shown, not even in an error.
    if (!reply.ok)
        InvitationFailed(reply.info);
    else if (reply.body.startsWith(QStringLiteral("ERR:")))
        InvitationFailed(ServerText(TrimBlanks(reply.body.mid(4))));
    PageEnded();
}

void Publisher::InvitationMailed(const QString &problem)
{
    if (!problem.isEmpty())
        InvitationFailed(problem);
    PageEnded();
}

void Publisher::InvitationFailed(const QString &problem)
{
    SetStatusText(MailProblemText(problem), StatusKind::Warning);
    if (m_publication && m_publication->started)
        m_publication->pageText += QStringLiteral("; ") + MailProblemText(problem);
}

void Publisher::PublicationFailed(PublicationFailure failure, const QString &text)
{
    Publication &publication = *m_publication;
    if (publication.started) {
        // The page's share of the one status line; its time stamp comes at
        // the end of that line.
        static const QRegularExpression stamp(QStringLiteral(" \\[[^\\]]*\\]$"));
        publication.pageFailure = failure;
        publication.pageText = QString(text).remove(stamp);
        PageEnded();
        return;
    }
    if (!Retries(failure)) {
        m_retry.Reset();
        m_namesRetry.Reset();
        if (!text.isEmpty())
            SetStatusText(text, StatusKind::Error);
    } else {
        // Before any target started: each of this publication's is tried again.
        int pause = -1;
        for (RetrySchedule *schedule : {&m_retry, &m_namesRetry}) {
            const bool names = schedule == &m_namesRetry;
            const bool runs = names ? (publication.targets & NamesTarget) != 0
                                    : (publication.targets & NamesTarget) == 0 ||
                                          (publication.targets & PageTarget) != 0;
            if (!runs)
                continue;
            const int seconds = schedule->Failed();
            pause = pause < 0 ? seconds : std::min(pause, seconds);
        }
        const QDateTime now = Clock();
        publication.nextTry = now.addSecs(pause);
        if (!text.isEmpty())
            SetStatusText(text + NextTryText(now.addSecs(pause), now.date()), StatusKind::Warning);
    }
    EndPublication();
}

void Publisher::EndPublication()
{
    if (!m_publication)
        return;
    // A session opened for a page that did not come.
    m_upload->release();
    m_lastSucceeded = m_publication->started ? m_publication->succeeded : m_publication->pageOk;
    if (m_lastSucceeded)
        m_changeSeenWhileOff = false;
    const PublicationRecord record = RecordOf(*m_publication);
    m_publication.reset();
    emit PublicationRecorded(record);
    emit PublicationEnded();
}

PublicationRecord Publisher::RecordOf(const Publication &publication) const
{
    using Outcome = PublicationRecord::TargetOutcome;
    static const QRegularExpression stamp(QStringLiteral(" \\[[^\\]]*\\]$"));
    PublicationRecord record;
    // The time on record is the system's, whatever clock the status line
    // reads: asking that one again would move a test's clock on.
    record.time = QDateTime::currentDateTimeUtc();
    record.trigger = publication.trigger;
    record.ipv4 = publication.learned4;
    record.ipv6 = publication.learned6;
    record.succeeded = m_lastSucceeded;
    record.cancelled = m_cancelling || m_ending;
    record.status = publication.lastStatus;
    record.nextTry = publication.nextTry;
    if (publication.pageOk)
        record.page = publication.pageBytes;
    const bool page = (publication.targets & PageTarget) || publication.targets == 0;
    if (page) {
        const QString text = publication.started ? publication.pageText : publication.lastStatus;
        record.targets.append({QStringLiteral("page"),
                               publication.pageOk ? Outcome::Result::Ok : Outcome::Result::Failed,
                               QString(text).remove(stamp)});
    }
    if (publication.targets & NamesTarget) {
        Outcome names{QStringLiteral("dns"), Outcome::Result::Failed, {}};
        if (publication.started) {
            const TargetResult &result = publication.namesResult;
            names.reason = result.text;
            record.names = result.names;
            switch (result.kind) {
            case TargetResult::Kind::Succeeded:
                names.result = Outcome::Result::Ok;
                break;
            case TargetResult::Kind::NothingToDo:
                names.result = Outcome::Result::Unchanged;
                break;
            case TargetResult::Kind::Later:
                names.result = Outcome::Result::Later;
                break;
            case TargetResult::Kind::Failed:
                break;
            }
        } else {
            names.reason = QString(publication.lastStatus).remove(stamp);
        }
        record.targets.append(names);
    }
    return record;
}

void Publisher::CancelPublication()
{
    m_services->Cancel();
    m_router->Cancel();
    m_search6->cancel();
    if (m_ending) {
        m_routerWatch->Cancel();
        m_routerWatching = false;
    }
    m_inet.CancelFetch();
    m_upload->cancel();
    m_mail->cancel();
    m_cancelling = true;
    EndPublication();
    m_cancelling = false;
}

void Publisher::CancelByUser()
{
    if (!PublicationRunning())
        return;
    CancelPublication();
    SetStatusText(CancelledText() + TimeStamp());
}

void Publisher::ActiveSwitched()
{
    ShowPublisherState(PublicationRunning() && m_publication->display.has_value());
    // The switch as it is loaded at the start says nothing yet; a publication
    // that runs goes on with what it read.
    if (!State.StartupComplete || m_ending || PublicationRunning())
        return;
    // Cleared, the box leaves the status line as it is: an edit clears it too,
    // and the line may tell what is wrong with that edit.
    if (m_controls.AppActiveState() == 0)
        return;
    switch (StepOnSwitchOn(m_controls.UpdateByTimer(), m_changeSeenWhileOff)) {
    case SwitchOnStep::Publish:
        // The watcher looks anew and publishes what it sees now.
        State.LastSeenAddress.clear();
        State.LastSeenAddress6.clear();
        WatchLocalAddress();
        break;
    case SwitchOnStep::ClearNotActive:
        if (m_notActiveShown)
            SetStatusText(QString());
        break;
    }
}

bool Publisher::Retries(PublicationFailure failure) const
{
    const PublicationSettings &settings = m_publication->settings;
    return !OneShot && RetriesAfter(failure, settings.byTimer, settings.active);
}

void Publisher::UploadProgressed(int percent)
{
    // Only a page that takes a while shows its way, in steps of ten percent
    // (each is a log line without a window); a small one goes up at once.
    if (!m_publication || !m_upload->running() || percent >= 100 ||
        percent / 10 <= m_publication->shownPercent / 10)
        return;
    m_publication->shownPercent = percent;
    SetStatusText(UploadProgressText(m_publication->shown, percent));
}

void Publisher::EndOfRun()
{
    m_ending = true;
    CancelPublication();
    m_upload->wait(FtpUpload::kCancelCleanup + std::chrono::milliseconds(500));
}

void Publisher::SetStatusText(const QString &text, StatusKind kind)
{
    m_notActiveShown = text == NotActiveText();
    if (m_publication)
        m_publication->lastStatus = PrintableText(text);
    // While a publication runs, its every line keeps the warning in view.
    if (m_publication && !m_lineWarning.isEmpty() && !text.isEmpty())
        m_controls.ReportStatus(PrintableText(text + QStringLiteral(" – ") + m_lineWarning), kind);
    else
        m_controls.ReportStatus(PrintableText(text), kind);
}

void Publisher::SetLineWarning(const QString &warning)
{
    if (warning == m_lineWarning)
        return;
    m_lineWarning = warning;
    if (!m_publication || !m_publication->display)
        ShowPublisherState();
}

void Publisher::ShowPublisherState(bool updating)
{
    const StateImage image = updating                           ? StateImage::Updating
                             : m_controls.AppActiveState() != 0 ? StateImage::Active
                                                                : StateImage::Inactive;
    QString tip = StateTip(image);
    if (!m_lineWarning.isEmpty())
        tip += QLatin1Char('\n') + m_lineWarning + QLatin1Char('\n') + NoPublicIPv4Advice();
    m_controls.ShowStateImage(image, tip);
}

void Publisher::StartLanSource()
{
    const Publication &publication = *m_publication;
    if (publication.settings.addressSource == AddressSourceChoice::Services)
        m_services->Start(false);
    else
        m_router->Start(publication.needs.ipv6);
}

void Publisher::RouterEnded(const SourcedAddress &result)
{
    if (!m_publication)
        return;
    Publication &publication = *m_publication;
    publication.routerAddress = result.routerAddress;
    publication.routerAddress6 = result.address6;
    if (!result.address.isEmpty()) {
        publication.origin = result.origin;
        State.LastRouterAddress = result.address;
        SetLineWarning({});
        ProcessLearnedAddress(result.address);
        return;
    }
    // A router that gave none, or one the Internet cannot reach.
    publication.routerReasons = result.reasons;
    if (publication.settings.addressSource == AddressSourceChoice::Auto) {
        m_services->Start(false); // goes on in ServicesEnded
        return;
    }
    SetLineWarning(LineWarningText(JudgeLine(result.routerAddress), result.routerAddress, {}));
    ProcessLearnedAddress({}, result.reasons.join(QStringLiteral("; ")));
}

void Publisher::ServicesEnded(const SourcedAddress &result)
{
    // No service answered at all: the beep of an unreachable network.
    if (!m_publication)
        return;
    Publication &publication = *m_publication;
    if (result.unanswered)
        m_controls.Beep();
    if (publication.settings.addressSource != AddressSourceChoice::Services)
        publication.origin = result.origin;
    SetLineWarning(LineWarningText(JudgeLine(publication.routerAddress), publication.routerAddress,
                                   result.address));
    ProcessLearnedAddress(result.address,
                          (publication.routerReasons + result.reasons).join(QStringLiteral("; ")));
}

void Publisher::IpReport6SearchEnded(const IpReportResult &result)
{
    // No service answered: the beep of an unreachable network, but not when
    // IPv4 just got through and only IPv6 is missing.
    if (!m_publication)
        return;
    if (result.unanswered && m_publication->learned.isEmpty())
        m_controls.Beep();
    ProcessLearnedAddress6(result.address, result.reasons.join(QStringLiteral("; ")));
}

QString Publisher::TimeStamp() const
{
    return QStringLiteral(" [") + TimeOfDayText(Clock().time()) + QLatin1Char(']');
}
