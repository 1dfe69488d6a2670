// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The most memory the process has held so far, in KiB: the peak resident set
// on Linux, the peak working set on Windows (PeakMemory_<platform>.cpp).
long PeakMemoryKiB();
