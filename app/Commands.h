// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandLine.h"
#include "PublisherControls.h"

#include <QString>

// The program's runs without a window, on a QCoreApplication that exists.
// Each returns the exit status: 0 done, 1 failed (the reason on standard
// error), 2 a wrong name or value.

// The publisher as a service, until SIGTERM, SIGINT or SIGHUP.
int RunHeadless();
// One publication like "Man. Update"; trust answers the question about an
// unknown server with Yes.
int RunPublish(bool trust, const QString &fingerprint = {});
int RunConfigShow();
// value "-" reads the value from standard input.
int RunConfigSet(const QString &name, const QString &value);

// The DNS names: listed without their secrets; added (or replaced) with
// the secret from standard input; removed with their secret; one update
// sent now, its reply shown and recorded in the state file.
int RunDnsList();
int RunDnsAdd(const QString &hostname, const Invocation::DnsOptions &options);
int RunDnsRemove(const QString &hostname);
int RunDnsTest(const QString &hostname);

// The history, newest first: count entries as lines, or as a JSON array.
int RunHistory(bool json, int count);
// The addresses, the last publication and its check; 0 when it succeeded,
// was checked where a page URL is set and is recent enough for the timer.
int RunStatus(bool json);

// One line on standard error: the local date and time, then the text; into
// the journal with the kind's priority instead (LogLine).
void WriteLogLine(const QString &text, StatusKind kind = StatusKind::Info);
