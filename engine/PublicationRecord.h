// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A DNS name whose provider took or confirmed its addresses in a
// publication: what the world should see now. An address is empty where the
// name keeps no such record or the provider did not confirm it.
struct PublishedName
{
    QString hostname;
    QString ipv4;
    QString ipv6;

    friend bool operator==(const PublishedName &, const PublishedName &) = default;
};

// What one finished publication did, as the publisher reports it once at its
// end: for the history, the hook, the notifications and `status`. It never
// holds a password.
struct PublicationRecord
{
    enum class Trigger
    {
        Manual, // "Man. Update" or `publish`
        Timer,  // the timer's tick
        Change, // the watcher saw a new address
        Retry,  // a failed target's next try, or a DNS send that was due
    };
    struct TargetOutcome
    {
        enum class Result
        {
            Ok,
            Unchanged, // every address was current there already
            Later,     // sent at a later time
            Failed,
        };
        QString target; // "page" or "dns"
        Result result = Result::Failed;
        QString reason; // the status line's share, without a time stamp
    };

    QDateTime time;
    Trigger trigger = Trigger::Manual;
    QString ipv4;
    QString ipv6;
    QList<TargetOutcome> targets;
    bool succeeded = false;
    bool cancelled = false; // a cancel or the end of the run: no result to tell
    QString status;         // the status line as the publication left it
    QDateTime nextTry;      // the retry schedule's next try, when one is due
    // The page as it went up; only in memory, for the check of the public copy.
    QByteArray page;
    // The names to look up afterwards; only in memory, like the page.
    QList<PublishedName> names;
};
