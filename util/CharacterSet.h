// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text reaches X11 and the file system through the C library's character
// set. A desktop language whose locale is not installed leaves the C library
// in plain ASCII, and window titles with umlauts arrive garbled in the
// window list; this keeps the language and makes the character set UTF-8.
// Call after the application object has read the environment.
void UseUtf8CharacterSet();
