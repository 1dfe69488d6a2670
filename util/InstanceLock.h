// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>

#include <memory>

// The one Homeflag of a user, with its window or without: a lock file in the
// runtime folder ($XDG_RUNTIME_DIR, else the temporary folder). Null while
// another process holds it; held for as long as the result lives.
std::unique_ptr<QLockFile> LockSingleInstance();
