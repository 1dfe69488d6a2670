// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharacterSet.h"

// Qt talks to Windows in UTF-16 throughout: window titles and file names
// never pass the C library's character set.
void UseUtf8CharacterSet() {}
