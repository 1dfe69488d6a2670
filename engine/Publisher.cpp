// SPDX-License-Identifier: GPL-3.0-or-later
#include "Publisher.h"

#include "AddressChanges.h"
#include "Ansi.h"
#include "DynIpMod.h"
#include "Invitation.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "PageGen.h"
#include "Printable.h"
#include "PublicationSettings.h"
#include "PublisherTexts.h"
#include "ServerName.h"
#include "ServiceEndpoints.h"
#include "TrustedServers.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace {

constexpr int32_t kTickWrap = 600000;
constexpr int kWatchEverySeconds = 5;

// Restores the active or inactive display however a publication ends.
class UpdatingDisplay
{
public:
    explicit UpdatingDisplay(Publisher &publisher) : m_publisher(publisher)
    {
        m_publisher.ShowPublisherState(1);
    }
    ~UpdatingDisplay()
    {
        if (!m_dismissed)
            m_publisher.ShowPublisherState(0);
    }
    UpdatingDisplay(const UpdatingDisplay &) = delete;
    UpdatingDisplay &operator=(const UpdatingDisplay &) = delete;

    // For an engine that ends with its window: nothing is left to show.
    void Dismiss() { m_dismissed = true; }

private:
    Publisher &m_publisher;
    bool m_dismissed = false;
};

} // namespace

// One publication from its page file to the end of its invitation. The
// members end in reverse order: the page file goes before the display
// returns to the active or inactive state.
struct Publisher::Cycle
{
    Cycle(Publisher &publisher, const QString &learned, const QString &learned6, bool byHand)
        : display(publisher), address(learned), address6(learned6), manual(byHand)
    {
    }

    UpdatingDisplay display;
    PageFile page;
    QString address;
    QString address6;
    bool manual;             // "Man. Update": the user is there to answer
    bool asked = false;      // about a server's certificate or key, once
    QString acceptedHostKey; // as the user just accepted it
    QString server;          // the server-name box's text the upload went to
};

Publisher::Publisher(PublisherControls &controls, InetCtrl &inet, QObject *parent)
    : QObject(parent), AddressSource(&GetLocalPublicIp), Address6Source(&GetLocalPublicIp6),
      Clock([] { return QDateTime::currentDateTime(); }), m_controls(controls), m_inet(inet),
      m_search(new IpReportSearch(inet, this)), m_search6(new IpReportSearch(inet, this)),
      m_upload(new FtpUpload(this)), m_mail(new MailSend(this)),
      m_changes(new AddressChangeNotifier(this))
{
    connect(m_search, &IpReportSearch::finished, this, &Publisher::IpReportSearchEnded);
    connect(m_search6, &IpReportSearch::finished, this, &Publisher::IpReport6SearchEnded);
    connect(m_upload, &FtpUpload::finished, this, &Publisher::UploadFinished);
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
    if (m_cycle) {
        m_cycle->display.Dismiss();
        m_cycle.reset();
    }
}

bool Publisher::IsFtpDataComplete() const
{
    return ReadPublicationSettings(m_controls).FtpDataComplete();
}

void Publisher::Tick_Timer()
{
    State.TickCount += 1;
    if (State.TickCount == kTickWrap)
        State.TickCount = 0;
    if (m_controls.UpdateByTimer()) {
        m_retry.Reset(); // the next due tick is the next try
        if (State.IntervalSeconds > 0 && State.TickCount % State.IntervalSeconds == 0)
            PublishCurrentIp(false);
        return;
    }
    // The watch first: a new address replaces a due try.
    if (State.TickCount % kWatchEverySeconds == 0)
        WatchLocalAddress();
    RetryWhenDue();
}

void Publisher::RetryWhenDue()
{
    // A due try waits while publishing is off or another publication runs.
    if (!m_retry.Tick() || m_controls.AppActiveState() == 0 || Busy() || m_ending)
        return;
    m_retry.Take();
    PublishCurrentIp(false);
}

void Publisher::AddressesChanged()
{
    // Only the watcher reacts, and only once the window's timer runs.
    if (!State.StartupComplete || m_ending || m_controls.UpdateByTimer())
        return;
    if (State.WatcherBusy || Busy()) {
        m_recheck.start();
        return;
    }
    WatchLocalAddress();
}

void Publisher::WatchLocalAddress()
{
    // A change seen while a publication runs would be dropped; the next
    // watch after it still sees it.
    if (State.WatcherBusy || Busy())
        return;
    State.WatcherBusy = true;
    // Only the addresses the page shows count: a change of either is new.
    const NeededAddresses needs = WrapperNeeds(m_controls.FtpText(PublisherControls::WrapperFile));
    State.CurrentAddress = needs.ipv4 ? AddressSource() : QString();
    State.CurrentAddress6 = needs.ipv6 ? Address6Source() : QString();
    const bool changed = State.CurrentAddress != State.LastSeenAddress ||
                         State.CurrentAddress6 != State.LastSeenAddress6;
    const bool offline = State.CurrentAddress.isEmpty() && State.CurrentAddress6.isEmpty();
    // A new address, or none, ends the tries for the old one.
    if (changed)
        m_retry.Reset();
    if (changed && !offline) {
        AdapterLook compared;
        if (needs.ipv4)
            compared.address = State.CurrentAddress;
        if (needs.ipv6)
            compared.address6 = State.CurrentAddress6;
        PublishCurrentIp(false, compared);
    }
    if (changed && offline)
        SetStatusText(OfflineText());
    State.LastSeenAddress = State.CurrentAddress;
    State.LastSeenAddress6 = State.CurrentAddress6;
    State.WatcherBusy = false;
}

bool Publisher::Busy() const
{
    return m_starting > 0 || m_search->running() || m_search6->running() || m_cycle != nullptr;
}

void Publisher::PublishCurrentIp(bool manual, const AdapterLook &adapter)
{
    if (m_ending)
        return;
    if (Busy()) {
        if (manual)
            SetStatusText(AlreadyRunningText());
        return;
    }
    // A tick that comes while a message box below waits must start nothing.
    ++m_starting;
    // Read once: every later step of this publication uses these values.
    m_settings = ReadPublicationSettings(m_controls);
    m_manual = manual; // the address may come later, from the report request
    m_adapter = adapter;
    const auto started = qScopeGuard([this] { --m_starting; });
    if (manual)
        m_retry.Reset();
    if (!m_settings.active && !manual) {
        SetStatusText(NotActiveText());
        return;
    }
    if (!m_settings.FtpDataComplete()) {
        m_controls.MessageBox(IncompleteLoginText(), MsgIcon::Stop, MsgButtons::Ok);
        PublicationFailed(PublicationFailure::LoginIncomplete, CheckLoginText());
        return;
    }
    m_needs = WrapperNeeds(m_settings.wrapperFile);
    m_learned.clear();
    if (!m_needs.ipv4) {
        LearnIPv6(); // a page with only %IP6% does without IPv4
        return;
    }
    if (m_settings.lanAccess) {
        m_search->start(IpReportUrls(), ReportLimits); // goes on in IpReportSearchEnded
        return;
    }
    ProcessLearnedAddress(m_adapter.address ? *m_adapter.address : AddressSource());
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
    if (!address.isEmpty() && m_needs.ipv6) {
        m_learned = address;
        LearnIPv6();
        return;
    }
    if (!address.isEmpty()) {
        SetStatusText(StartingUploadText(address));
        PublishIpPage(address);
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
    const QString adapter = m_adapter.address6 ? *m_adapter.address6 : Address6Source();
    if (!adapter.isEmpty() || !m_settings.lanAccess) {
        ProcessLearnedAddress6(adapter);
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
    SetStatusText(StartingUploadText(LearnedAddressText(m_learned, address6)));
    PublishIpPage(m_learned, address6);
}

void Publisher::AddressMissing(bool ipv6, const QString &why)
{
    QString text = NoAddressText(ipv6, m_settings.lanAccess);
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why + TimeStamp();
    PublicationFailed(PublicationFailure::NoAddress, text);
}

void Publisher::PublishIpPage(const QString &address, const QString &address6)
{
    const QString wrapper = m_settings.wrapperFile;
    if (!FileExists(wrapper)) {
        m_controls.MessageBox(WrapperMissingText(), MsgIcon::Stop, MsgButtons::Ok);
        PublicationFailed(PublicationFailure::WrapperMissing, QString());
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

    auto cycle = std::make_unique<Cycle>(*this, address, address6, m_manual);
    if (!cycle->page.Create(FillPageText(content, TextToAnsi(address), TextToAnsi(address6)),
                            &error)) {
        PublicationFailed(PublicationFailure::PageNotWritten,
                          UploadProblemText(error) + TimeStamp());
        return;
    }
    m_cycle = std::move(cycle);
    StartUpload();
}

void Publisher::StartUpload()
{
    FtpJob job;
    job.serverName = m_settings.serverName;
    job.userName = m_settings.userName;
    job.password = m_settings.password;
    job.activeMode = !m_settings.passive;
    job.binary = true;
    job.localFile = m_cycle->page.path();
    job.remoteDirectory = m_settings.remoteDirectory;
    job.remoteFileName = m_settings.remoteName;
    job.limits = FtpLimits;
    if (const std::optional<ServerAddress> server = ParseServerName(job.serverName)) {
        if (server->protocol == FileProtocol::Sftp) {
            job.knownHostsFile = KnownHostsFile();
            job.acceptedHostKey = m_cycle->acceptedHostKey;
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
    m_cycle->server = job.serverName;
    m_upload->start(job); // goes on in UploadFinished
}

bool Publisher::AcceptedTrust(const FtpTrust &trust)
{
    // Nothing to compare, nothing to keep: never a question.
    if (!m_cycle->manual || m_cycle->asked || trust.fingerprint.isEmpty())
        return false;
    m_cycle->asked = true;
    // The run may end while the question waits (a signal): then no cycle is
    // left to go on with.
    if (trust.kind == FtpTrust::Certificate) {
        if (trust.pin.isEmpty() ||
            !m_controls.TrustServer(trust, CertificateQuestion(trust),
                                    trust.oldFingerprint.isEmpty() ? MsgIcon::Question
                                                                   : MsgIcon::Exclamation) ||
            !m_cycle)
            return false;
        TrustCertificate(trust.server, {trust.fingerprint, trust.pin});
        return true;
    }
    if (trust.kind == FtpTrust::HostKey) {
        if (!m_controls.TrustServer(trust, HostKeyQuestion(trust), MsgIcon::Question) || !m_cycle)
            return false;
        m_cycle->acceptedHostKey = trust.fingerprint;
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
    if (!m_cycle)
        return;
    const FtpOutcome outcome = m_upload->outcome();
    KeepLeftovers(m_cycle->server, outcome.leftovers);
    const QString address = m_cycle->address;
    const QString address6 = m_cycle->address6;
    if (result != 0) {
        if (outcome.trust.kind != FtpTrust::None && AcceptedTrust(outcome.trust) && !m_ending) {
            StartUpload(); // the same page, now to a trusted server
            return;
        }
        if (!m_cycle)
            return;
        PublicationFailed(PublicationFailure::UploadFailed, UploadProblemText(text) + TimeStamp());
        EndCycle();
        return;
    }
    m_retry.Reset();
    SetStatusText(UploadedText(LearnedAddressText(address, address6)) + TimeStamp());
    emit PageUploaded(address);
    // Once per new address, either of them: a refused invitation is not repeated.
    if (m_settings.invite &&
        (address != State.LastInvitedAddress || address6 != State.LastInvitedAddress6)) {
        State.LastInvitedAddress = address;
        State.LastInvitedAddress6 = address6;
        SendInvitation(address, address6); // goes on in InvitationReplied or InvitationMailed
        return;
    }
    EndCycle();
}

void Publisher::SendInvitation(const QString &address, const QString &address6)
{
    const InvitationTexts &texts = m_settings.invitation;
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
        SetStatusText(MailProblemText(reply.info));
    else if (reply.body.startsWith(QStringLiteral("ERR:")))
        SetStatusText(MailProblemText(ServerText(TrimBlanks(reply.body.mid(4)))));
    EndCycle();
}

void Publisher::InvitationMailed(const QString &problem)
{
    if (!problem.isEmpty())
        SetStatusText(MailProblemText(problem));
    EndCycle();
}

void Publisher::PublicationFailed(PublicationFailure failure, const QString &text)
{
    if (!RetriesAfter(failure, m_settings.byTimer, m_settings.active)) {
        m_retry.Reset();
        if (!text.isEmpty())
            SetStatusText(text);
        return;
    }
    const int pause = m_retry.Failed();
    if (!text.isEmpty()) {
        const QDateTime now = Clock();
        SetStatusText(text + NextTryText(now.addSecs(pause), now.date()));
    }
}

void Publisher::EndCycle()
{
    if (!m_cycle)
        return;
    m_cycle.reset();
    emit PublicationEnded();
}

void Publisher::CancelPublication()
{
    m_search->cancel();
    m_search6->cancel();
    m_inet.CancelFetch();
    m_upload->cancel();
    m_mail->cancel();
    EndCycle();
}

void Publisher::EndOfRun()
{
    m_ending = true;
    CancelPublication();
    m_upload->wait(FtpUpload::kCancelCleanup + std::chrono::milliseconds(500));
}

void Publisher::SetStatusText(const QString &text)
{
    m_controls.SetStatusBarText(PrintableText(text));
}

void Publisher::ShowPublisherState(int mode)
{
    const StateImage image = mode == 1                          ? StateImage::Updating
                             : m_controls.AppActiveState() != 0 ? StateImage::Active
                                                                : StateImage::Inactive;
    m_controls.ShowStateImage(image, StateTip(image));
}

void Publisher::IpReportSearchEnded(const IpReportResult &result)
{
    // No service answered at all: the beep of an unreachable network.
    if (result.unanswered)
        m_controls.Beep();
    ProcessLearnedAddress(result.address, result.reasons.join(QStringLiteral("; ")));
}

void Publisher::IpReport6SearchEnded(const IpReportResult &result)
{
    // No service answered: the beep of an unreachable network, but not when
    // IPv4 just got through and only IPv6 is missing.
    if (result.unanswered && m_learned.isEmpty())
        m_controls.Beep();
    ProcessLearnedAddress6(result.address, result.reasons.join(QStringLiteral("; ")));
}

QString Publisher::TimeStamp() const
{
    return QStringLiteral(" [") + TimeOfDayText(Clock().time()) + QLatin1Char(']');
}
