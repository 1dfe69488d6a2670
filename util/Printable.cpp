// SPDX-License-Identifier: GPL-3.0-or-later
#include "Printable.h"

namespace {

bool Hidden(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString ServerText(const QString &text, qsizetype maxLength)
{
    QString out;
    out.reserve(std::min(text.size(), maxLength + 1));
    for (const QChar c : text) {
        if (out.size() >= maxLength) {
            out += QChar(0x2026);
            break;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            out += QLatin1Char(' ');
        else if (Hidden(c))
            out += QLatin1Char('?');
        else
            out += c;
    }
    return out;
}

QString PrintableText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && Hidden(c))
            c = QLatin1Char('?');
    }
    return out;
}
