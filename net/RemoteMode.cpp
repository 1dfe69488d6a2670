// SPDX-License-Identifier: GPL-3.0-or-later
#include "RemoteMode.h"

#include <QRegularExpression>

std::optional<int> ModeFromFacts(const QString &line)
{
    static const QRegularExpression fact(
        QStringLiteral(R"((?:^|;)\s*unix\.mode=(?:0o)?([0-7]{1,4})\s*;)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = fact.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt(nullptr, 8) & 07777;
}

std::optional<int> ModeFromListLine(const QString &line)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*-([r-][w-][xsS-][r-][w-][xsS-][r-][w-][xtT-])[.+@]?\s)"));
    const QRegularExpressionMatch m = form.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    const QString bits = m.captured(1);
    int mode = 0;
    for (int i = 0; i < 9; ++i) {
        const QChar c = bits[i];
        if (c != QLatin1Char('-') && c != QLatin1Char('S') && c != QLatin1Char('T'))
            mode |= 0400 >> i;
    }
    // Set-id and sticky bits as ls shows them.
    if (bits[2] == QLatin1Char('s') || bits[2] == QLatin1Char('S'))
        mode |= 04000;
    if (bits[5] == QLatin1Char('s') || bits[5] == QLatin1Char('S'))
        mode |= 02000;
    if (bits[8] == QLatin1Char('t') || bits[8] == QLatin1Char('T'))
        mode |= 01000;
    return mode;
}

std::optional<QString> ListLineFor(const QStringList &lines, const QString &name)
{
    // The name is the last of the nine fields; it may hold blanks itself.
    static const QRegularExpression fields(
        QStringLiteral(R"(^\s*\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s+\S+\s(.*)$)"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = fields.match(line);
        if (m.hasMatch() && (m.captured(1) == name || m.captured(1).trimmed() == name))
            return line;
    }
    return std::nullopt;
}

QString OctalMode(int mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

UploadMethod ChooseUploadMethod(const PageFacts &facts)
{
    if (facts.existence == PageFacts::Missing)
        return UploadMethod::RenameNew;
    if (facts.existence == PageFacts::Present && facts.mode && (*facts.mode & 0200))
        return UploadMethod::RenameWithMode;
    // Unknown bits, or a page its owner may not write: the server decides,
    // as for a plain upload.
    return UploadMethod::InPlace;
}

PageMemory KnownAfter(const PageMemory &memory, std::chrono::seconds age)
{
    PageMemory known = memory;
    if (age < std::chrono::seconds::zero() || age >= kKeptModeFor)
        known.mode.reset();
    return known;
}
