// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Calls onSignal on the main thread when the system asks the program to end
// (SIGTERM, SIGINT, SIGHUP on POSIX). One implementation per platform.
void WatchShutdownSignals(std::function<void()> onSignal);
