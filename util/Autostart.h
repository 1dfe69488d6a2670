// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The log-on start entry of the user, one implementation per platform; on
// XDG desktops the file $XDG_CONFIG_HOME/autostart/<name>.desktop.
// Only the current user's entry exists here: no machine-wide or once-only
// variant and no older shortcut to migrate.
bool HasAutostartEntry(const QString &name);
// Starts program with its arguments at log-on; the path may contain blanks.
bool SetAutostartEntry(const QString &name, const QString &program, const QString &arguments);
void RemoveAutostartEntry(const QString &name);
// Where the entry lives, for tests and messages.
QString AutostartEntryPath(const QString &name);
