// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the program with its window. The window lives in a module beside the
// program, loaded only here, so that a run without a window never maps
// QtWidgets or QtGui. Returns the window's exit status, or 1 with a message
// on standard error when the module cannot be loaded. One implementation per
// platform.
int RunDesktop(int argc, char **argv);

// The module's one entry point, a plain C function.
#define HOMEFLAG_DESKTOP_ENTRY "homeflag_desktop_main"
using DesktopEntry = int (*)(int argc, char **argv);
