// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace {

QString Arg(const QStringList &args, int n)
{
    return n >= 1 && n <= args.size() ? args[n - 1] : QString();
}

} // namespace

QString FillPlaceholders(const QString &tmpl, const QStringList &args)
{
    QString text = tmpl;
    for (int n = 1; n <= 10; ++n) {
        const QString mark = QLatin1Char('%') + QString::number(n);
        const QString value = Arg(args, n);
        QString out;
        out.reserve(text.size());
        qsizetype from = 0;
        for (;;) {
            qsizetype at = text.indexOf(mark, from);
            // "%1" directly before a 0 is the tenth placeholder, left for n = 10.
            while (n == 1 && at >= 0 && at + 2 < text.size() && text[at + 2] == QLatin1Char('0'))
                at = text.indexOf(mark, at + 1);
            if (at < 0)
                break;
            out += QStringView(text).mid(from, at - from);
            out += value;
            from = at + mark.size();
        }
        out += QStringView(text).mid(from);
        text = out;
    }
    return text;
}

QString ExpandEscapes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (const QChar c : text) {
        if (pending) {
            switch (c.toUpper().unicode()) {
            case 'T':
                out += QChar(9);
                break;
            case 'N':
                out += QChar(13);
                break;
            case 'L':
                out += QChar(10);
                break;
            case 'H':
                out += QChar(34);
                break;
            default:
                out += c;
                break;
            }
            pending = false;
        } else if (c == QLatin1Char('\\')) {
            pending = true;
        } else {
            out += c;
        }
    }
    return out;
}

QString FormatTemplate(const QString &tmpl, const QStringList &args)
{
    return ExpandEscapes(FillPlaceholders(tmpl, args));
}

QString ChooseText(int index, const QStringList &texts)
{
    if (index < 0 || index > 9)
        return {};
    return index < texts.size() ? texts[index] : QString();
}

QString IifText(const QString &a, int16_t flag, const QString &b)
{
    return flag != 0 ? a : b;
}

int32_t ClampOrDefault(int32_t value, int32_t minimum, int32_t maximum, int32_t fallback)
{
    return (value >= minimum && value <= maximum) ? value : fallback;
}

QString CutAtNul(const QString &text)
{
    const qsizetype at = text.indexOf(QChar(0));
    return at < 0 ? text : text.left(at);
}

QString TrimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == QLatin1Char(' '))
        ++from;
    while (to > from && text[to - 1] == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

QString HexPadded(int32_t number, int32_t width)
{
    const QString digits = QString::number(static_cast<uint32_t>(number), 16).toUpper();
    return digits.size() >= width ? digits
                                  : QString(width - digits.size(), QLatin1Char('0')) + digits;
}

namespace {

std::mt19937 &Generator()
{
    static std::mt19937 gen(0x5EED);
    return gen;
}

std::function<float()> &Source()
{
    static std::function<float()> source;
    return source;
}

} // namespace

float Rnd()
{
    if (Source())
        return Source()();
    // 24 random bits give every float in [0, 1) at 2^-24 spacing; never 1.
    return static_cast<float>(Generator()() >> 8) * (1.0f / 16777216.0f);
}

void Randomize(uint32_t seed)
{
    Generator().seed(seed);
}

void SetRandomSource(std::function<float()> source)
{
    Source() = std::move(source);
}

QString RandomLetters(int32_t count)
{
    QString out;
    for (int32_t i = 0; i < count; ++i) {
        // nearbyint rounds halves to even, so A and Z come up half as often.
        const float code = std::nearbyint(Rnd() * 25.0f + 65.0f);
        out += QChar(static_cast<char16_t>(code));
    }
    return out;
}

double LeadingNumber(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const auto isDigit = [&](qsizetype k) {
        return k < n && text[k].unicode() >= '0' && text[k].unicode() <= '9';
    };

    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype start = i;
    // Decimal magnitude of the mantissa, to tell overflow from underflow.
    int magnitude = 0;
    bool significant = false;
    bool digits = false;
    for (; isDigit(i); ++i, digits = true) {
        significant = significant || text[i] != QLatin1Char('0');
        magnitude += significant ? 1 : 0;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        for (++i; isDigit(i); ++i, digits = true) {
            if (!significant && text[i] == QLatin1Char('0'))
                --magnitude;
            significant = significant || text[i] != QLatin1Char('0');
        }
    }
    if (!digits)
        return 0.0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype k = i + 1;
        bool negativeExponent = false;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            negativeExponent = text[k++] == QLatin1Char('-');
        if (isDigit(k)) {
            int exponent = 0;
            for (; isDigit(k); ++k)
                exponent = std::min(exponent * 10 + (text[k].unicode() - '0'), 100000);
            magnitude += negativeExponent ? -exponent : exponent;
            i = k;
        }
    }
    const std::string chars = text.mid(start, i - start).toStdString();
    double value = 0.0;
    const auto result = std::from_chars(chars.data(), chars.data() + chars.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

std::optional<int32_t> RoundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(r);
}

std::optional<int32_t> TextToInt32(const QString &text)
{
    return RoundToInt32(LeadingNumber(text));
}
