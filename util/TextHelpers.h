// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// Templates: %1..%10 are filled from args (missing args count as empty), then
// the escapes \T \N \L \H (either case) are expanded over the whole result.
QString FormatTemplate(const QString &tmpl, const QStringList &args = {});
QString FillPlaceholders(const QString &tmpl, const QStringList &args);
QString ExpandEscapes(const QString &text);

// Text at a 0-based index of up to ten texts; empty outside 0..9.
QString ChooseText(int index, const QStringList &texts);
QString IifText(const QString &a, int16_t flag, const QString &b);
int32_t ClampOrDefault(int32_t value, int32_t minimum, int32_t maximum, int32_t fallback);
QString CutAtNul(const QString &text);
// Removes space characters at both ends; tabs and other white space stay.
QString TrimBlanks(const QString &text);
QString HexPadded(int32_t number, int32_t width);

// The process-wide uniform generator in [0, 1). Tests may replace it.
float Rnd();
void Randomize(uint32_t seed);
void SetRandomSource(std::function<float()> source);
QString RandomLetters(int32_t count);

// The number at the start of a text: leading blanks skipped, optional sign,
// digits, decimal point, exponent. 0 when the text does not start with one.
double LeadingNumber(const QString &text);
// Rounds halves to the even neighbour; nullopt when the result leaves int32.
std::optional<int32_t> RoundToInt32(double value);
// LeadingNumber then RoundToInt32.
std::optional<int32_t> TextToInt32(const QString &text);
