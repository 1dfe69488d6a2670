// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>

// A temporary folder that stands in for the user's: XDG_CONFIG_HOME points to
// its "config", XDG_STATE_HOME to its "state", XDG_RUNTIME_DIR to its "run"
// (mode 0700) and TMPDIR to the folder itself, so that settings, the DNS
// names' state, the single-instance socket and page files of a test or
// bench, and of the programs it starts, never touch the user's. The
// variables are unset again when it goes.
class TemporaryHome : public QTemporaryDir
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;
};
