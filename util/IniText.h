// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The settings file's text in the INI format of QSettings, read and edited
// line by line. Unlike QSettings, a quote never continues a value onto the
// next line: a stray quote spoils its own line only, and a save rewrites the
// lines of the keys it sets and leaves every other byte of the file as it was.

struct IniValue
{
    QString text;       // decoded as QSettings decodes a value
    bool intact = true; // false: a quote left open, the text is a guess
};

// The keys of one section and their values; a key given twice counts with
// its last line, as in QSettings. A UTF-8 byte order mark is skipped.
QHash<QString, IniValue> IniSectionValues(const QByteArray &file, const QString &section);
// The file with the keys of section set to the values: each key's line is
// replaced where it has one, else added at the end of the section, which is
// added at the end of the file where it is missing.
QByteArray IniWithValues(const QByteArray &file, const QString &section,
                         const QList<QPair<QString, QString>> &values);
// The file without the lines of the key in section.
QByteArray IniWithoutKey(const QByteArray &file, const QString &section, const QString &key);
// One value as QSettings writes it (quotes, escapes, UTF-8).
QByteArray IniValueText(const QString &value);
// One value of a line (the text after '='), as QSettings reads it.
IniValue IniValueFromText(QByteArrayView text);
