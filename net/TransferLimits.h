// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Every stall of a session is bounded: a server that never answers or stops
// reading fails the transfer within about a minute.
struct FtpTimeLimits
{
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds response{20000};
    std::chrono::milliseconds lowSpeed{20000}; // below 1 byte/s for this long
    std::chrono::milliseconds total{60000};
};
