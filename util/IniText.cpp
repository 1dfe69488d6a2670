// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniText.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

// Skipped only where it opens the file; elsewhere its bytes are ordinary text.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// One physical line of the file as byte offsets: start..end is its text and end..next its break, 0
// to 2 bytes. value views the file's bytes, so it is valid only while that QByteArray lives
// unchanged.
struct Line
{
    qsizetype start = 0; // first byte
    qsizetype end = 0;   // the byte after the text, where the line break begins
    qsizetype next = 0;  // the first byte of the following line
    // The most recent header's name, empty before the first header. A header line carries its own
    // new name.
    QString section;     // the section it stands in
    bool header = false;
    QString key; // empty: no key line
    QByteArrayView value;
};

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView Trimmed(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && Blank(text[from]))
        ++from;
    while (to > from && Blank(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

// Splits the file into lines (LF, CR LF or CR) and reads sections and keys
// as QSettings does within one line: a ';' outside quotes starts a comment,
// the first unescaped '=' ends the key.
std::vector<Line> Lines(const QByteArray &file)
{
    // Lines before any header get an empty section.
    std::vector<Line> lines;
    QString section;
    qsizetype at = file.startsWith(kByteOrderMark) ? kByteOrderMark.size() : 0;
    while (at < file.size()) {
        Line line;
        line.start = at;
        qsizetype end = at;
        while (end < file.size() && file[end] != '\n' && file[end] != '\r')
            ++end;
        line.end = end;
        line.next = end;
        // CR LF is taken as one break. "\n\r" gives two, since after LF the CR check has already
        // passed, so that CR starts an empty line.
        if (line.next < file.size() && file[line.next] == '\r')
            ++line.next;
        if (line.next < file.size() && file[line.next] == '\n')
            ++line.next;
        at = line.next;

        const QByteArrayView text =
            Trimmed(QByteArrayView(file).sliced(line.start, end - line.start));
        // A header without ']' takes the rest of the line: "[ Main" and "[ Main ]" both give
        // "Main".
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            section =
                QString::fromUtf8(Trimmed(text.sliced(1, (close < 0 ? text.size() : close) - 1)));
            line.header = true;
        } else if (!text.isEmpty() && text[0] != ';') {
            qsizetype equals = -1;
            qsizetype stop = text.size();
            bool quoted = false;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char c = text[i];
                // A backslash hides the next byte, so "\=", "\;" and '\"' neither end the key nor
                // toggle quoting.
                if (c == '\\') {
                    ++i;
                } else if (c == '"') {
                    quoted = !quoted;
                } else if (c == '=' && equals < 0) {
                    equals = i;
                } else if (c == ';' && !quoted) {
                    stop = i;
                    break;
                }
            }
            // For `a = "x;y" ; note` the key is "a" and the value ` "x;y" `. In "a;b=c" the loop
            // stops at ';' before reaching '=', so the line has no key.
            if (equals >= 0 && equals < stop) {
                line.key = QString::fromUtf8(Trimmed(text.first(equals)));
                line.value = text.sliced(equals + 1, stop - equals - 1);
            }
        }
        line.section = section;
        lines.push_back(line);
    }
    return lines;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

IniValue IniValueFromText(QByteArrayView text)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringDecoder utf8(QStringDecoder::Utf8);
    QStringList pieces;
    QString current;
    bool list = false;
    bool quoted = false;
    bool pieceQuoted = false;
    bool intact = true;
    // Trailing blanks are cut only back to this position. Escaped blanks and text inside quotes
    // thus survive chopBlanks.
    qsizetype keep = 0; // trailing blanks before this position are kept
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && Blank(text[i]))
            ++i;
        keep = current.size();
    };
    const auto chopBlanks = [&] {
        qsizetype n = current.size();
        while (n > keep &&
               (current[n - 1] == QLatin1Char(' ') || current[n - 1] == QLatin1Char('\t')))
            --n;
        current.truncate(n);
    };

    skipBlanks();
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
            // A backslash as the last byte ends the loop and marks the value as not intact.
            if (i >= text.size()) {
                intact = false; // a line continued on the next: not a value of one line
                break;
            }
            const char e = text[i++];
            const auto escape = std::find_if(std::begin(escapes), std::end(escapes),
                                             [e](const auto &pair) { return pair[0] == e; });
            // An escape not in the table and neither x nor an octal digit, such as "\q", adds
            // nothing: both bytes are dropped.
            if (escape != std::end(escapes)) {
                current += QLatin1Char((*escape)[1]);
            } else if (e == 'x') {
                // Reads every following hex digit into 16 bits: "\x41" gives 'A'. Octal reads the
                // same way, so "\101" gives 'A' too and "\012" a line feed.
                char16_t code = 0;
                while (i < text.size() && HexDigit(text[i]) >= 0)
                    code = char16_t(code * 16 + HexDigit(text[i++]));
                current += QChar(code);
            } else if (e >= '0' && e <= '7') {
                char16_t code = char16_t(e - '0');
                while (i < text.size() && text[i] >= '0' && text[i] <= '7')
                    code = char16_t(code * 8 + (text[i++] - '0'));
                current += QChar(code);
            }
            keep = current.size();
        } else if (c == '"') {
            ++i;
            pieceQuoted = true;
            quoted = !quoted;
            // Blanks after a closing quote are skipped. Once a piece held a quote, chopBlanks is
            // not applied to it, so its trailing blanks stay.
            if (!quoted)
                skipBlanks();
        } else if (c == ',' && !quoted) {
            ++i;
            if (!pieceQuoted)
                chopBlanks();
            list = true;
            pieces.append(current);
            current.clear();
            pieceQuoted = false;
            skipBlanks();
        } else {
            // A plain run up to the next backslash, quote or comma is decoded at once. The decoder
            // is stateful, so a UTF-8 sequence split by an escape carries over to the next run.
            qsizetype j = i + 1;
            while (j < text.size() && text[j] != '\\' && text[j] != '"' && text[j] != ',')
                ++j;
            current += utf8(text.sliced(i, j - i));
            i = j;
        }
    }
    if (!pieceQuoted)
        chopBlanks();
    if (quoted)
        intact = false;

    IniValue value;
    value.intact = intact;
    if (list) {
        // A hand-written list (unquoted commas) reads as its items joined again.
        pieces.append(current);
        value.text = pieces.join(QLatin1Char(','));
        return value;
    }
    // QSettings marks a text that starts with '@' by a second one, and one
    // that holds a NUL by @String(...).
    if (current.startsWith(QLatin1String("@@")))
        current.remove(0, 1);
    else if (current.startsWith(QLatin1String("@String(")) && current.endsWith(QLatin1Char(')')))
        current = current.mid(8, current.size() - 9);
    value.text = current;
    return value;
}

QByteArray IniValueText(const QString &value)
{
    QString text = value;
    if (text.contains(QChar::Null))
        text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));

    QByteArray out;
    bool quotes = false;
    // IniValueFromText reads every hex digit after \x, and every octal digit after \0. A NUL
    // followed by '1' is therefore written `\0\x31`. hexBefore stays set after that escape because
    // `\x31` can swallow digits too.
    bool hexBefore = false; // a digit right after \x or \0 must be escaped too
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any ';', ',' or '=' puts the whole value in quotes at the end, so the reader sees
        // neither a comment, a list nor a key end.
        if (c == ';' || c == ',' || c == '=')
            quotes = true;
        // The c < 0x80 test makes the char cast exact before the digit check.
        if (hexBefore && c < 0x80 && HexDigit(char(c)) >= 0) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        hexBefore = false;
        switch (c) {
        case 0:
            out += "\\0";
            hexBefore = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            // Other control characters become lowercase hex without padding: 0x1B gives "\x1b".
            if (c <= 0x1F) {
                out += "\\x" + QByteArray::number(c, 16);
                hexBefore = true;
            } else {
                // A character beyond the first 65536 comes as two halves.
                const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() &&
                                  text[i + 1].isLowSurrogate();
                // A surrogate pair is encoded together, so toUtf8 sees a whole code point, and i
                // skips its low half.
                out += text.mid(i, pair ? 2 : 1).toUtf8();
                i += pair ? 1 : 0;
            }
        }
    }
    // A leading or trailing space needs quotes because the reader chops unquoted edge blanks; tabs
    // are already escaped.
    if (quotes || out.startsWith(' ') || out.endsWith(' '))
        out = '"' + out + '"';
    return out;
}

// Later lines of a key overwrite earlier ones in the hash, so the last one wins. Header lines are
// skipped because their key is empty.
QHash<QString, IniValue> IniSectionValues(const QByteArray &file, const QString &section)
{
    QHash<QString, IniValue> values;
    for (const Line &line : Lines(file)) {
        if (!line.key.isEmpty() && line.section == section)
            values.insert(line.key, IniValueFromText(line.value));
    }
    return values;
}

QByteArray IniWithoutKey(const QByteArray &file, const QString &section, const QString &key)
{
    QByteArray out = file;
    const std::vector<Line> lines = Lines(file);
    // Works from the last line backwards, so a removal never shifts the offsets of lines still to
    // be removed. Each matching line goes with its break.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!line->header && line->section == section && line->key == key)
            out.remove(line->start, line->next - line->start);
    }
    return out;
}

QByteArray IniWithValues(const QByteArray &file, const QString &section,
                         const QList<QPair<QString, QString>> &values)
{
    const std::vector<Line> lines = Lines(file);
    // The file's first break decides the style: CR LF when '\n' follows '\r', otherwise LF, also
    // for files without any LF.
    const qsizetype firstBreak = file.indexOf('\n');
    const QByteArray lineBreak = firstBreak > 0 && file[firstBreak - 1] == '\r'
                                     ? QByteArrayLiteral("\r\n")
                                     : QByteArrayLiteral("\n");

    // Replaces the bytes from..to with text; from equal to to inserts.
    struct Edit
    {
        qsizetype from;
        qsizetype to;
        QByteArray text;
    };
    std::vector<Edit> edits;
    QByteArray added;
    for (const auto &[key, value] : values) {
        const QByteArray text = key.toUtf8() + '=' + IniValueText(value);
        // Only the key's last line is replaced, the one IniSectionValues reads. Its text changes,
        // but its break and any earlier duplicates stay.
        const auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const Line &line) {
            return line.section == section && line.key == key;
        });
        if (last != lines.rend())
            edits.push_back({last->start, last->end, text});
        else
            added += text + lineBreak;
    }
    if (!added.isEmpty()) {
        // After the section's last line that is not blank; a new section at the end.
        const auto last = std::find_if(lines.rbegin(), lines.rend(), [&](const Line &line) {
            // The header belongs to its own section, so a section holding only blank lines still
            // yields its header as the place to add.
            return line.section == section && (line.header || line.start < line.end);
        });
        if (last != lines.rend()) {
            // When that line is the file's last and has no break, a break goes first. With
            // "[S]\na=1" and b set to 2, "\nb=2\n" is inserted at offset 7.
            const bool ended = last->next > last->end;
            edits.push_back({last->next, last->next, ended ? added : lineBreak + added});
        } else {
            QByteArray start;
            // Adding section S with k=v to "x=1" appends a break, a blank separating line, then
            // "[S]\n" and "k=v\n". An empty file gets only the header and keys.
            if (!file.isEmpty() && !file.endsWith('\n') && !file.endsWith('\r'))
                start += lineBreak;
            if (!lines.empty() && std::any_of(lines.begin(), lines.end(), [](const Line &line) {
                    return line.start < line.end;
                }))
                start += lineBreak;
            start += '[' + section.toUtf8() + ']' + lineBreak;
            edits.push_back({file.size(), file.size(), start + added});
        }
    }
    // Applying edits from the end of the file keeps the offsets of earlier edits valid. The sort
    // is stable, so edits at one offset keep their order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.from > b.from; });
    QByteArray out = file;
    for (const Edit &edit : edits)
        out.replace(edit.from, edit.to - edit.from, edit.text);
    return out;
}
