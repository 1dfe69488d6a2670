// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeakMemory.h"

#include <sys/resource.h>

long PeakMemoryKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is already in kilobytes, so no conversion is needed.
    return usage.ru_maxrss;
}
