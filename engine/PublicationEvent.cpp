// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublicationEvent.h"

#include <QCoreApplication>

namespace {

// Gives JudgeMonitor a tr() under the "PublicationEvent" context.
struct EventText
{
    Q_DECLARE_TR_FUNCTIONS(PublicationEvent)
};

// A timer publication may be late by a tick, and the next may fail once
// before its retry: twice the interval and a few minutes are still fresh.
constexpr int kLateMinutes = 5;

} // namespace

// Unchanged and any value not listed fall through to the shared "unchanged".
QString EventWord(PublicationEvent event)
{
    switch (event) {
    case PublicationEvent::Changed:
        return QStringLiteral("changed");
    case PublicationEvent::Failed:
        return QStringLiteral("failed");
    case PublicationEvent::Recovered:
        return QStringLiteral("recovered");
    case PublicationEvent::Unchanged:
        break;
    }
    return QStringLiteral("unchanged");
}

// Inverts EventWord by trying every event. The match is exact and case-sensitive, and an unknown
// word gives nullopt.
std::optional<PublicationEvent> EventFromWord(const QString &word)
{
    for (PublicationEvent event : {PublicationEvent::Changed, PublicationEvent::Failed,
                                   PublicationEvent::Recovered, PublicationEvent::Unchanged}) {
        if (EventWord(event) == word)
            return event;
    }
    return std::nullopt;
}

bool AddressesChanged(bool onRecord, const QString &before4, const QString &before6,
                      const QString &now4, const QString &now6)
{
    if (now4.isEmpty() && now6.isEmpty())
        return false;
    if (!onRecord)
        return true;
    return (!now4.isEmpty() && now4 != before4) || (!now6.isEmpty() && now6 != before6);
}

// A failure outweighs a recovery, which outweighs a change. A recovery that also brings a new
// address is reported as Recovered.
PublicationEvent EventOf(bool previousFailed, bool addressChanged, bool failedNow)
{
    if (failedNow)
        return PublicationEvent::Failed;
    if (previousFailed)
        return PublicationEvent::Recovered;
    return addressChanged ? PublicationEvent::Changed : PublicationEvent::Unchanged;
}

bool Notifies(PublicationEvent event, bool previousFailed)
{
    switch (event) {
    case PublicationEvent::Changed:
    case PublicationEvent::Recovered:
        return true;
    case PublicationEvent::Failed:
        return !previousFailed;
    case PublicationEvent::Unchanged:
        break;
    }
    return false;
}

// Checks run in order and the first that fails gives the reason. With a 30-minute timer the limit
// is 2·30+5 = 65 minutes (3900 s), so a publication 66 minutes old is stale.
MonitorVerdict JudgeMonitor(const MonitorFacts &facts, const QDateTime &now)
{
    if (!facts.any)
        return {1, EventText::tr("Noch keine Veröffentlichung aufgezeichnet")};
    if (!facts.succeeded)
        return {1, EventText::tr("Die letzte Veröffentlichung ist fehlgeschlagen")};
    if (facts.pageUrlSet && !facts.verified)
        return {1, EventText::tr("Die öffentliche Seite zeigt nicht, was hochgeladen wurde")};
    if (facts.namesWrong)
        return {1, EventText::tr("Ein DNS-Name zeigt nicht die veröffentlichte Adresse")};
    // Watching for changes publishes only on a change: any age is fine.
    if (facts.byTimer && facts.intervalMinutes > 0 &&
        facts.time.secsTo(now) > qint64(2 * facts.intervalMinutes + kLateMinutes) * 60)
        return {1, EventText::tr("Die letzte Veröffentlichung ist älter, als das "
                                 "Update-Intervall erlaubt")};
    return {0, EventText::tr("In Ordnung")};
}
