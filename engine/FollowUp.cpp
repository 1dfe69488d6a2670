// SPDX-License-Identifier: GPL-3.0-or-later
#include "FollowUp.h"

#include "Hook.h"
#include "Publisher.h"
#include "PublisherControls.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

struct FollowUpText
{
    Q_DECLARE_TR_FUNCTIONS(FollowUp)
};

bool Bad(PageCheck check)
{
    // Only Mismatch and Unreachable count as bad; None and Verified do not.
    return check == PageCheck::Mismatch || check == PageCheck::Unreachable;
}

// The page or a name is not seen as it went up.
bool CheckFailed(const HistoryEntry &entry)
{
    return Bad(entry.check) || std::any_of(entry.names.cbegin(), entry.names.cend(),
                                           [](const NameCheck &name) { return Bad(name.check); });
}

// Right after an update a resolver mostly still answers from its cache: a
// name seen with another address, and nothing else wrong, is likely late.
bool OnlyNamesLate(const HistoryEntry &entry)
{
    // A failed target means the publication itself went wrong, so a mismatch then cannot be put
    // down to a late cache.
    const bool targetFailed =
        std::any_of(entry.record.targets.cbegin(), entry.record.targets.cend(),
                    [](const PublicationRecord::TargetOutcome &t) {
                        return t.result == PublicationRecord::TargetOutcome::Result::Failed;
                    });
    // Example: page Verified, every target fine, one name Mismatch and none Unreachable gives
    // true; any Unreachable name or bad page gives false.
    return !targetFailed && !Bad(entry.check) &&
           std::any_of(entry.names.cbegin(), entry.names.cend(),
                       [](const NameCheck &name) { return name.check == PageCheck::Mismatch; }) &&
           std::none_of(entry.names.cbegin(), entry.names.cend(),
                        [](const NameCheck &name) { return name.check == PageCheck::Unreachable; });
}

} // namespace

std::chrono::milliseconds FollowUp::HookLimitDefault()
{
    return HookRun::kTimeLimit;
}

FollowUp::FollowUp(Publisher &publisher, PublisherControls &controls, InetCtrl &inet,
                   QObject *parent)
    : QObject(parent), historyPath(HistoryFilePath()), m_publisher(publisher), m_controls(controls),
      m_verifier(inet), m_names(inet)
{
    // Single-shot: each conclusion schedules at most one second look.
    m_recheck.setSingleShot(true);
    connect(&publisher, &Publisher::PublicationRecorded, this, &FollowUp::Published);
    connect(&m_verifier, &PageVerifier::finished, this, &FollowUp::PageChecked);
    connect(&m_names, &NameVerifier::finished, this, &FollowUp::NamesChecked);
    connect(&m_recheck, &QTimer::timeout, this, &FollowUp::Recheck);
}

bool FollowUp::Busy() const
{
    // Busy while a check round runs or any hook still runs; Idle is emitted only once both are
    // over.
    return m_round || m_hooks > 0;
}

QUrl FollowUp::Resolver() const
{
    const QUrl url(m_controls.DohUrl().trimmed());
    // An invalid resolver URL yields an empty QUrl, which switches the name checks off.
    return url.isValid() ? url : QUrl();
}

void FollowUp::Published(const PublicationRecord &record)
{
    // A cancelled publication is neither checked nor recorded.
    if (record.cancelled)
        return;
    // A newer publication replaces whatever was still being checked.
    m_recheck.stop();
    // A first look interrupted by a newer publication is concluded with what it has; an
    // interrupted recheck round is dropped without an entry.
    if (m_round) {
        m_verifier.cancel();
        m_names.cancel();
        const Round round = *std::exchange(m_round, std::nullopt);
        if (!round.again)
            Conclude(round.entry);
    }
    // Reset so an older round's TTL does not stretch the next recheck when no name check reports
    // one.
    m_staleTtl = 0;
    Round round;
    round.entry.record = record;
    const QUrl url(m_controls.PageUrl().trimmed());
    // The page is checked only with page content and a valid, non-empty page URL; names only with
    // names and a resolver.
    round.page = !record.page.isEmpty() && url.isValid() && !url.isEmpty();
    const QUrl resolver = Resolver();
    round.names = !record.names.isEmpty() && !resolver.isEmpty();
    // With nothing to check the publication is recorded at once.
    if (!round.page && !round.names) {
        Conclude(round.entry);
        return;
    }
    // The round is set before the verifiers start, since their finished handlers return when no
    // round is there.
    m_round = round;
    // Both go on in PageChecked and NamesChecked, from the event loop.
    if (round.page)
        m_verifier.start(url, record.page, checkLimit);
    if (round.names)
        m_names.start(resolver, record.names, checkLimit);
}

void FollowUp::PageChecked(PageCheck check, const QString &text)
{
    // A result with no round, or for a page part already done, is ignored.
    if (!m_round || !m_round->page)
        return;
    m_round->page = false;
    m_round->entry.check = check;
    m_round->entry.checkText = text;
    RoundDone();
}

void FollowUp::NamesChecked(const QList<NameCheck> &names, quint32 staleTtl)
{
    if (!m_round || !m_round->names)
        return;
    m_round->names = false;
    m_round->entry.names = names;
    m_staleTtl = staleTtl;
    RoundDone();
}

void FollowUp::RoundDone()
{
    // Waits until both parts reported; a part never started counts as done because its flag began
    // false.
    if (m_round->page || m_round->names)
        return;
    // The round is cleared before concluding, so Busy can turn false and MaybeIdle may emit Idle.
    const Round round = *std::exchange(m_round, std::nullopt);
    if (round.again)
        Rechecked(round.entry);
    else
        Conclude(round.entry);
}

void FollowUp::Conclude(HistoryEntry entry)
{
    // The previous publication is read before this entry is appended and decides whether the
    // address changed and whether this recovers from a failure.
    const std::optional<HistoryEntry> previous = LastPublication(ReadHistory(historyPath));
    const PublicationRecord &record = entry.record;
    const bool previousFailed = previous && previous->Failed();
    m_lastStatus = record.status;
    entry.addressChanged =
        AddressesChanged(previous.has_value(), previous ? previous->record.ipv4 : QString(),
                         previous ? previous->record.ipv6 : QString(), record.ipv4, record.ipv6);
    entry.event = EventOf(previousFailed, entry.addressChanged, entry.Failed());
    // The status line gains check results only when a page or name check ran.
    if (entry.check != PageCheck::None || !entry.names.isEmpty()) {
        entry.record.status = StatusWithChecks(record.status, entry);
        m_publisher.SetStatusText(entry.record.status);
    }
    Append(entry);
    m_last = entry;
    m_held.reset();
    bool notify = Notifies(entry.event, previousFailed);
    // The user hears of such a name only when the second look finds it so
    // too, and otherwise of the publication as it went.
    if (!previousFailed && OnlyNamesLate(entry)) {
        m_held = entry;
        m_held->event = EventOf(false, entry.addressChanged, false);
        notify = false;
    }
    // A copy or a name that is not there yet may only be late: once more
    // after a while. A resolver's old answer lasts for its TTL.
    if (CheckFailed(entry)) {
        const auto stale = std::chrono::milliseconds(std::chrono::seconds(m_staleTtl));
        // The wait is the resolver's stale TTL, capped by kLongestNameWait and never shorter than
        // recheckAfter; a TTL of 300 s waits 300 s when that lies between the two.
        m_recheck.start(
            std::max(recheckAfter, std::min(stale, std::chrono::milliseconds(kLongestNameWait))));
    }
    emit Recorded(entry, notify);
    // The hook runs for every concluded publication, after Recorded was emitted.
    RunHook(entry);
    MaybeIdle();
}

void FollowUp::Recheck()
{
    Round round;
    round.again = true;
    round.entry.kind = HistoryEntry::Kind::Check;
    const QUrl url(m_controls.PageUrl().trimmed());
    // Only a page that was bad at the last look is checked again.
    round.page =
        Bad(m_last.check) && !m_last.record.page.isEmpty() && url.isValid() && !url.isEmpty();
    QList<PublishedName> names;
    // Only published names whose last check was bad are looked up again, with their published
    // addresses.
    for (const PublishedName &name : std::as_const(m_last.record.names)) {
        for (const NameCheck &check : std::as_const(m_last.names)) {
            if (check.hostname == name.hostname && Bad(check.check))
                names << name;
        }
    }
    const QUrl resolver = Resolver();
    round.names = !names.isEmpty() && !resolver.isEmpty();
    // Nothing bad left to check: no round starts and no entry is written.
    if (!round.page && !round.names)
        return;
    m_round = round;
    if (round.page)
        m_verifier.start(url, m_last.record.page, checkLimit);
    if (round.names)
        m_names.start(resolver, names, checkLimit);
}

void FollowUp::Rechecked(HistoryEntry entry)
{
    // The recheck entry carries its own time, not the publication's.
    entry.record.time = QDateTime::currentDateTimeUtc();
    // Whether the last publication, as known so far, counted as failed before this second look.
    const bool before = m_last.Failed();
    if (entry.check != PageCheck::None) {
        m_last.check = entry.check;
        m_last.checkText = entry.checkText;
    }
    // m_last now holds the combined view: the first look updated by what the recheck found.
    MergeNameChecks(m_last.names, entry.names);
    // For the notification: the status line as it reads now.
    entry.record.status = StatusWithChecks(m_lastStatus, m_last);
    Append(entry);
    m_publisher.SetStatusText(entry.record.status);
    entry.event = EventOf(before, false, m_last.Failed());
    // Without a held entry the user hears of a recheck only when a failure has cleared.
    bool notify = before && !m_last.Failed();
    if (m_held) {
        HistoryEntry held = *std::exchange(m_held, std::nullopt);
        held.record.status = entry.record.status;
        // A late name still wrong at the second look turns the held publication into a failure.
        if (m_last.Failed())
            held.event = PublicationEvent::Failed;
        notify = Notifies(held.event, false);
        // Told as the publication, not as a check that came right.
        emit Recorded(held, notify);
        MaybeIdle();
        return;
    }
    emit Recorded(entry, notify);
    MaybeIdle();
}
void FollowUp::RunHook(const HistoryEntry &entry)
{
    // No hook command configured: nothing runs and nothing is counted.
    const QStringList command = HookCommand(m_controls.Hook());
    if (command.isEmpty())
        return;
    auto *run = new HookRun(this);
    // Counted before the process starts, so Busy stays true until its finished signal arrives.
    ++m_hooks;
    connect(run, &HookRun::finished, this,
            [this, event = entry.event](int exitCode, const QString &errorLine) {
                --m_hooks;
                HistoryEntry hook;
                hook.kind = HistoryEntry::Kind::Hook;
                hook.record.time = QDateTime::currentDateTimeUtc();
                hook.event = event;
                hook.hookExit = exitCode;
                hook.hookError = errorLine;
                Append(hook);
                MaybeIdle();
            });
    run->start(command,
               HookEnvironment(QProcessEnvironment::systemEnvironment(), entry.event, entry.record),
               hookLimit);
}

void FollowUp::Append(const HistoryEntry &entry)
{
    QString reason;
    // A history write failure is only warned about; checks and hooks go on.
    if (!AppendHistory(historyPath, entry, &reason))
        qWarning("%s", qPrintable(FollowUpText::tr("Der Verlauf %1 kann nicht geschrieben "
                                                   "werden: %2")
                                      .arg(historyPath, reason)));
}

void FollowUp::MaybeIdle()
{
    if (!Busy())
        emit Idle();
}

QString StatusWithChecks(const QString &status, const HistoryEntry &entry)
{
    QString line = status;
    QStringList warnings;
    // Verified adds a plain note to the line; any other checked result becomes a warning.
    if (entry.check == PageCheck::Verified)
        line += QStringLiteral(", ") + PageCheckText(entry.check);
    else if (entry.check != PageCheck::None)
        warnings << FollowUpText::tr("Warnung: %1 (%2)")
                        .arg(PageCheckText(entry.check), entry.checkText);
    PageCheck worst = PageCheck::Verified;
    QStringList problems;
    for (const NameCheck &name : entry.names) {
        if (name.check == PageCheck::Verified)
            continue;
        // Once Mismatch is seen it stays the worst; otherwise the latest non-verified check wins,
        // so Unreachable then Mismatch, or Mismatch then Unreachable, both give Mismatch.
        if (worst != PageCheck::Mismatch)
            worst = name.check;
        problems << name.hostname + QStringLiteral(": ") + name.text;
    }
    // All names verified adds "DNS geprüft"; with no names nothing is added.
    if (!entry.names.isEmpty() && problems.isEmpty())
        line += QStringLiteral(", ") + FollowUpText::tr("DNS geprüft");
    else if (!problems.isEmpty())
        warnings << FollowUpText::tr("Warnung: %1 (%2)")
                        .arg(NameCheckText(worst), problems.join(QStringLiteral("; ")));
    // Warnings follow the status after " - ", e.g. "status - Warnung: text (reason)".
    for (const QString &warning : std::as_const(warnings))
        line += QStringLiteral(" - ") + warning;
    return line;
}
