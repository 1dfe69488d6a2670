// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublisherControls.h"

#include <QDateTime>
#include <QString>

// One line of the service's log as written to standard error. Into the
// journal (toJournal) it carries the priority prefix the journal reads
// (<3> error, <4> warning, <6> info) and no time stamp, as the journal keeps
// its own; elsewhere it starts with the local date and time.
QString LogLine(const QString &text, StatusKind kind, bool toJournal, const QDateTime &now);

// Whether standard error is the journal's stream: systemd names it in
// JOURNAL_STREAM ("device:inode"), which a redirection elsewhere no longer matches.
bool StderrIsJournal();
