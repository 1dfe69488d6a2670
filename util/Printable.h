// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Texts that a server or the network chose (certificate subjects, reply
// lines, error bodies) reach the user only through these, so that they cannot
// move the cursor, recolour a terminal, reorder what follows or fake a line
// of their own.

// A server's text for one line: line breaks and tabs become blanks, other
// control and format characters (escape sequences, NUL, bidirectional
// overrides, zero-width characters) become '?', and more than maxLength
// characters are cut with "…".
QString ServerText(const QString &text, qsizetype maxLength = 200);

// A whole text for the status line, a question or a log: our own line breaks
// (CR, LF) stay, every other control or format character becomes '?'.
QString PrintableText(const QString &text);
