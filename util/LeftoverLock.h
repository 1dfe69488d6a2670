// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A lock file (QLockFile) left behind by a killed process. Qt waits up to 30 s
// for one whose process id is in use again (in a sandbox often by this very
// process), and forever for one with an id that runs or with no owner at
// all. Worth an attempt to take it over: one this machine's process wrote,
// and one without an owner once its writer had the time to fill it in. The
// take-over itself fails while a living process still holds the file.
bool LeftoverLockWorthTaking(bool namesOwner, bool sameMachine, qint64 ageMs);
// Removes such a lock file where it is worth it and nobody holds it.
void TakeOverLeftoverLock(const QString &lockPath);
