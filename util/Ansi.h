// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Files and network texts are 8-bit Windows-1252, one character per byte.
// Every byte maps to one character and back; the five bytes that the code
// page leaves undefined map to the C1 control of the same value.
QString AnsiToText(const QByteArray &bytes);
// Characters outside the code page become '?'.
QByteArray TextToAnsi(const QString &text);
// The position of the first character outside the code page; -1 when every
// one fits.
qsizetype FirstNonAnsi(const QString &text);
