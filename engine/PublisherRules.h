// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// When the publisher starts a publication of its own accord, apart from the
// watcher's look at the adapters and the retries.

// Timer mode: whether this tick publishes. Every interval, and once on the
// first tick after the start-up while publishing is on, since the address
// may have changed while the PC was off.
bool TimerPublicationDue(int32_t tickCount, int32_t intervalSeconds, bool firstTickAfterStart,
                         bool active);

// What ticking "Publisher aktiv" does once the start-up is over.
enum class SwitchOnStep
{
    Publish,       // an address waits that this run has not published
    ClearNotActive // nothing waits: the status line no longer says it is off
};
// Watch mode publishes when the watcher saw an address while publishing was
// off, which it would otherwise never look at again; timer mode waits for its
// next due tick.
SwitchOnStep StepOnSwitchOn(bool byTimer, bool changeSeenWhileOff);
