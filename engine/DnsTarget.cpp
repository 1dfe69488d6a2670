// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsTarget.h"

#include "InetCtrl.h"

#include <QCoreApplication>

namespace {

int Rank(TargetResult::Kind kind)
{
    switch (kind) {
    case TargetResult::Kind::NothingToDo:
        return 0;
    case TargetResult::Kind::Succeeded:
        return 1;
    case TargetResult::Kind::Later:
        return 2;
    case TargetResult::Kind::Failed:
        return 3;
    }
    return 3;
}

} // namespace

NeededAddresses DnsNeeds(const QList<DnsName> &names)
{
    NeededAddresses needs{false, false};
    for (const DnsName &name : names) {
        needs.ipv4 = needs.ipv4 || name.keepA;
        needs.ipv6 = needs.ipv6 || name.keepAAAA;
    }
    return needs;
}

DnsTarget::DnsTarget(QList<DnsName> names, InetCtrl &client, std::function<QDateTime()> clock,
                     QObject *parent)
    : PublicationTarget(parent), m_names(std::move(names)), m_client(client),
      m_clock(std::move(clock))
{
}

DnsTarget::~DnsTarget()
{
    Cancel();
}

NeededAddresses DnsTarget::Needs() const
{
    return DnsNeeds(m_names);
}

void DnsTarget::Start(const QString &ipv4, const QString &ipv6, bool manual)
{
    // Cancel comes first, so a provider still running from an earlier start is stopped and the
    // generation moves on; Sent returns early while m_provider is null.
    Cancel();
    m_ipv4 = ipv4;
    m_ipv6 = ipv6;
    m_manual = manual;
    m_next = 0;
    m_texts.clear();
    // The combined result starts at NothingToDo, the lowest rank, so Note can only raise it.
    m_result = {TargetResult::Kind::NothingToDo, {}, false, {}, {}};
    // Read anew each time: another run of the program may have sent meanwhile.
    m_states = ReadDnsState(StatePath);
    // Next runs from the event loop, not inside Start; the captured generation drops this call if
    // Cancel or another Start comes before it runs.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation == m_generation)
                Next();
        },
        Qt::QueuedConnection);
}

void DnsTarget::Cancel()
{
    ++m_generation;
    if (m_provider) {
        m_provider->cancel();
        // It may be the one delivering right now.
        m_provider->deleteLater();
        m_provider = nullptr;
    }
}

void DnsTarget::Next()
{
    const QDateTime now = m_clock();
    // Names are handled in list order; m_next stays on the name being sent so that Sent finds it,
    // and only a SendNow leaves the loop early.
    while (m_next < m_names.size()) {
        const DnsName &name = m_names[m_next];
        const DnsPlan plan =
            PlanDnsUpdate(m_states.value(DnsStateKey(name)), name, m_ipv4, m_ipv6, now, m_manual);
        if (plan.step == DnsStep::SendNow) {
            std::unique_ptr<DnsProvider> provider = MakeDnsProvider(name.provider, m_client);
            if (!provider) {
                Note(name, TargetResult::Kind::Failed,
                     QCoreApplication::translate("Publisher", "unbekannter Anbieter %1")
                         .arg(name.provider));
                // An unknown provider fails this name only; the loop goes on with the next name.
                ++m_next;
                continue;
            }
            // From here the target holds the provider as a raw pointer; Cancel and Sent both
            // release it through deleteLater.
            m_provider = provider.release();
            m_provider->Now = m_clock;
            // Kept for Sent, where AfterDnsUpdate records exactly what this request carried.
            m_sent = plan.addresses;
            connect(m_provider, &DnsProvider::finished, this, &DnsTarget::Sent);
            m_provider->send(name, plan.addresses, Limit); // goes on in Sent
            return;
        }
        switch (plan.step) {
        case DnsStep::NothingToDo:
            Note(name, TargetResult::Kind::NothingToDo,
                 plan.reason.isEmpty() ? QCoreApplication::translate("DnsSchedule", "unverändert")
                                       : plan.reason);
            // Nothing sent: looked up only when the user asked for the update.
            if (m_manual)
                Published(name);
            break;
        case DnsStep::SendLater:
            Note(name, TargetResult::Kind::Later, plan.reason, false, plan.at);
            break;
        case DnsStep::Stopped:
            Note(name, TargetResult::Kind::Failed, plan.reason);
            break;
        // SendNow was handled above and never reaches this switch; the case only keeps the switch
        // complete.
        case DnsStep::SendNow:
            break;
        }
        ++m_next;
    }
    // Reached once every name is through; with an empty name list Finished carries NothingToDo and
    // an empty text.
    m_result.text = m_texts.join(QStringLiteral("; "));
    emit Finished(m_result);
}

void DnsTarget::Sent(const DnsResult &result)
{
    // After Cancel m_provider is null, so a result arriving late is dropped here.
    if (!m_provider)
        return;
    m_provider->deleteLater();
    m_provider = nullptr;
    const DnsName &name = m_names[m_next];
    const QDateTime now = m_clock();
    const QString key = DnsStateKey(name);
    // The state is written before the outcome is noted, so a run that ends afterwards still knows
    // what this name was sent.
    m_states.insert(key, AfterDnsUpdate(m_states.value(key), name, m_sent, result, now));
    QString problem;
    const bool kept = WriteDnsState(StatePath, m_states, &problem);
    QString text = result.reason;
    // A failed write leaves the outcome as it is; only its reason is appended in parentheses after
    // the provider's text.
    if (!kept)
        text += QStringLiteral(" (") + problem + QLatin1Char(')');
    switch (result.outcome) {
    case DnsOutcome::Updated:
        Note(name, TargetResult::Kind::Succeeded, text);
        Published(name);
        break;
    case DnsOutcome::Unchanged:
        Note(name, TargetResult::Kind::NothingToDo, text);
        Published(name);
        break;
    case DnsOutcome::Stopped:
        Note(name, TargetResult::Kind::Failed, text);
        break;
    case DnsOutcome::Wait:
        Note(name, TargetResult::Kind::Later, text, false, result.notBefore);
        break;
    case DnsOutcome::Failed:
        // Only a Failed outcome asks for a retry; Wait carries the provider's notBefore as the due
        // time instead.
        Note(name, TargetResult::Kind::Failed, text, true);
        break;
    }
    ++m_next;
    // Next takes a fresh clock reading and continues with the following name.
    Next();
}

void DnsTarget::Note(const DnsName &name, TargetResult::Kind kind, const QString &text, bool retry,
                     const QDateTime &due)
{
    // A failure, a pause or a later send names the name and then why; a
    // success reads as a sentence.
    const bool problem = kind == TargetResult::Kind::Failed || kind == TargetResult::Kind::Later;
    m_texts << name.hostname + (problem ? QStringLiteral(": ") : QStringLiteral(" ")) + text;
    // Rank keeps the worst kind over all names: one name Succeeded and another Later makes the
    // whole result Later.
    if (Rank(kind) > Rank(m_result.kind))
        m_result.kind = kind;
    // The retry flag is sticky: one name asking for it sets it for the whole result.
    m_result.retry = m_result.retry || retry;
    // The earliest valid due time of all names wins, so the caller comes back for the soonest one.
    if (due.isValid() && (!m_result.due.isValid() || due < m_result.due))
        m_result.due = due;
}

void DnsTarget::Published(const DnsName &name)
{
    // What the provider confirmed, this time or before: the world should see it.
    const DnsNameState state = m_states.value(DnsStateKey(name));
    PublishedName published{name.hostname, {}, {}};
    // Only records the name keeps and the provider confirmed are reported; a name with neither
    // adds no entry.
    if (name.keepA && state.a.confirmed)
        published.ipv4 = state.a.address;
    if (name.keepAAAA && state.aaaa.confirmed)
        published.ipv6 = state.aaaa.address;
    if (!published.ipv4.isEmpty() || !published.ipv6.isEmpty())
        m_result.names.append(published);
}
