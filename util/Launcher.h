// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// Hands a web or mailto: address, or a local file's path, to the desktop's
// default program and returns at once. False when nothing on the system could
// take it; one implementation per platform.
bool LaunchDefaultProgram(const QString &target);
// What LaunchDefaultProgram tries when the platform's own way fails: the user
// interface registers Qt's opener here, which needs QtGui, so that a program
// without a window never loads it.
void SetLaunchFallback(std::function<bool(const QString &)> fallback);
