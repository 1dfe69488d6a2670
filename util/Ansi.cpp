// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ansi.h"

#include <array>

namespace {

// 0x80..0x9F; everything else is Latin-1. Undefined bytes keep their value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The code page's byte for a character; -1 where it has none.
int AnsiCode(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (size_t k = 0; k < kHigh.size(); ++k) {
        if (kHigh[k] == c)
            return static_cast<int>(0x80 + k);
    }
    return -1;
}

} // namespace

QString AnsiToText(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray TextToAnsi(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = AnsiCode(text[i].unicode());
        bytes[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    return bytes;
}

qsizetype FirstNonAnsi(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (AnsiCode(text[i].unicode()) < 0)
            return i;
    }
    return -1;
}
