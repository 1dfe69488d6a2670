// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What a finished publication means to the user, from the one before it.
enum class PublicationEvent
{
    Changed,   // a new address is out
    Failed,    // a target failed, or its public copy is not what went up
    Recovered, // all right again after a failure
    Unchanged, // all right, as before
};

// "changed", "failed", "recovered", "unchanged": the hook's HOMEFLAG_EVENT
// and the history's word.
QString EventWord(PublicationEvent event);
std::optional<PublicationEvent> EventFromWord(const QString &word);

// Whether the addresses differ from the last ones on record: an address not
// learned this time (empty) is no change; with nothing on record, any is.
bool AddressesChanged(bool onRecord, const QString &before4, const QString &before6,
                      const QString &now4, const QString &now6);

// previousFailed: the last publication on record had a problem; failedNow:
// this one has one.
PublicationEvent EventOf(bool previousFailed, bool addressChanged, bool failedNow);

// Told once when something goes wrong and once when it is right again: a
// retry that fails as the try before it did says nothing new.
bool Notifies(PublicationEvent event, bool previousFailed);

// For `status`: 0 when the last publication succeeded, its page's public
// copy was found as uploaded where a page URL is set, its DNS names were
// found with the addresses published where looked up, and it is not older
// than the timer allows; 1 otherwise, with the reason in German.
struct MonitorVerdict
{
    int exitCode = 1;
    QString reason;
};
struct MonitorFacts
{
    bool any = false; // a publication is on record
    QDateTime time;
    bool succeeded = false;
    bool pageUrlSet = false;
    bool verified = false;
    bool namesWrong = false; // a DNS name was not found as published
    bool byTimer = false;
    int intervalMinutes = 0;
};
MonitorVerdict JudgeMonitor(const MonitorFacts &facts, const QDateTime &now);
