// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The window's run where there is no window to be had: without a reachable
// display Qt ends the process with abort() (a core, exit status 134); the
// program says instead that no desktop was found and ends with status 1.
// Installed before the window's module starts; in force until the
// application object exists. Qt's own warnings about the display are held
// back until then and shown only if the start goes on.
void EndWithoutDisplayQuietly();

// The texts of these runs, in the interface's language although no
// application object exists yet.
QString NoDisplayText();
QString DesktopMissingText();
// Whether a fatal message of Qt tells that no platform (display) could be used.
bool IsNoDisplayMessage(const QString &message);
