// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublisherRules.h"

// Publishes on the first tick after start-up only while active; otherwise only when the tick count
// is a multiple of a positive interval, e.g. tick 120 with interval 60.
bool TimerPublicationDue(int32_t tickCount, int32_t intervalSeconds, bool firstTickAfterStart,
                         bool active)
{
    if (firstTickAfterStart && active)
        return true;
    return intervalSeconds > 0 && tickCount % intervalSeconds == 0;
}

SwitchOnStep StepOnSwitchOn(bool byTimer, bool changeSeenWhileOff)
{
    return !byTimer && changeSeenWhileOff ? SwitchOnStep::Publish : SwitchOnStep::ClearNotActive;
}
