// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Hands a web or mailto: address, or a local file's path, to the desktop's
// default program and returns at once. False when nothing on the system could
// take it; one implementation per platform.
bool LaunchDefaultProgram(const QString &target);
