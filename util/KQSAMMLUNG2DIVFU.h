// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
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

// Version text framed as the flags say; AppVersionStrFor takes the version
// explicitly so the framing can be checked for other revisions.
QString AppVersionStr(int32_t flags);
QString AppVersionStrFor(int major, int minor, int revision, int32_t flags);

// The number at the start of a text: leading blanks skipped, optional sign,
// digits, decimal point, exponent. 0 when the text does not start with one.
double LeadingNumber(const QString &text);
// Rounds halves to the even neighbour; nullopt when the result leaves int32.
std::optional<int32_t> RoundToInt32(double value);
// LeadingNumber then RoundToInt32.
std::optional<int32_t> TextToInt32(const QString &text);

// Paths. On this platform the separator is '/': folders handed on end in one.
QString WithTrailingBackslash(const QString &path);
QString AppFolder();
QString AppExePath();
// True for a regular file (links followed); folders and everything else false.
bool FileExists(const QString &path);

// Whole files as bytes, passed through unchanged. A missing file reads as
// empty and leaves *errorNumber alone; a read failure sets it (errno style,
// never 0) and fills *errorText when given.
QByteArray ReadWholeFile(const QString &path, int32_t *errorNumber, QString *errorText = nullptr);
// Replaces the file with exactly content (mode 0, the only mode), atomically.
// False with an error text on failure.
bool WriteWholeFile(const QString &path, const QByteArray &content, int32_t mode,
                    QString *errorText = nullptr);
// Writes all of data to the open file and flushes it. A short write is
// continued, so that the cause shows: a full disk gets DiskFullText, since
// the library calls it an unknown error. False with the text in *errorText.
bool WriteAll(QFileDevice &file, const QByteArray &data, QString *errorText = nullptr);
// What the user is told when the disk holding folder is full.
QString DiskFullText(const QString &folder);
