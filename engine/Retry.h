// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How a publication failed, as far as trying it again is concerned.
enum class PublicationFailure
{
    NoAddress,       // no address learned: adapter, IP-report request or its reply
    UploadFailed,    // the server refused the page or the transfer broke
    PageNotWritten,  // the wrapper unreadable or the page file not written
    WrapperMissing,  // told in a message box
    LoginIncomplete, // told in a message box
};

// True when the failure is tried again after a pause: only in watch mode
// (in timer mode the next due tick is the next try), only while automatic
// publishing is on, and never for a failure that opens a message box, which
// would otherwise come back every few minutes until the user acts.
bool RetriesAfter(PublicationFailure failure, bool byTimer, bool publisherActive);

// The pause after the given number of failed publications in a row (1 for
// the first): 30 s, 1, 2, 4, 8 minutes, then 15 minutes each.
int RetryPauseSeconds(int failures);

// The end of a failure's status text: when the next try comes, with its
// date when that is not today.
QString NextTryText(const QDateTime &at, const QDate &today);

// The pauses between tries, counted in ticks of the one-second timer.
class RetrySchedule
{
public:
    // A publication failed: the next pause begins. Returns its seconds.
    int Failed();
    // A success, a manual update or a new address: the pauses start over and
    // nothing is pending.
    void Reset();
    // One tick; true while a try is due.
    bool Tick();
    // The due try starts: nothing is pending until it fails in turn.
    void Take();
    bool Pending() const { return m_ticksLeft >= 0; }

private:
    int m_failures = 0;
    int m_ticksLeft = -1; // -1: nothing pending
};
