// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniText.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// The program's settings: $XDG_CONFIG_HOME/Quillsoft Software/Homeflag.conf
// (default ~/.config), where QSettings(NativeFormat, UserScope, "Quillsoft
// Software", "Homeflag") keeps it, in its INI format, every key in the
// section "Homeflag". Values are plain texts; numbers are stored as their
// decimal text. A key present with an empty text reads as the empty text.
// A save changes the lines of its own keys only: every other line, whoever
// wrote it, stays byte for byte. The file is readable by its owner only
// (0600) from its first save on and is replaced atomically; a symbolic link
// stays a link to the file it names (see SettingsFile.h). On Windows the same
// keys and texts are values in the registry (AppSettings_windows.cpp), and
// AppSettingsPath names the registry key.
QString AppSettingsPath();
// The folder for the program's other files (known hosts): the settings
// file's folder, or on Windows, whose settings live in the registry,
// %APPDATA%\Quillsoft Software\Homeflag.
QString AppDataFolder();
struct AppSettingsContent
{
    QString problem;                 // why the file cannot be read, in German; empty when it can
    QHash<QString, IniValue> values; // the section's keys; none while unreadable
};
// One reading of the file, for several values that belong together.
AppSettingsContent ReadAppSettings();
// Why the settings file cannot be read, as a German text for the user; empty
// when it can be read or does not exist yet. Unreadable, it reads as empty.
QString AppSettingsReadProblem();
// Several values with one write of the file. False with a German reason in
// *errorText when they were not stored. A file that exists but cannot be read
// is never replaced: the values it holds would be lost.
bool SaveAppSettings(const QList<QPair<QString, QString>> &values, QString *errorText = nullptr);
// The same, and in the same write the keys for which remove is true taken
// out (a key also set is kept). Nothing is written when there is nothing to
// set and no such key.
bool SaveAppSettings(const QList<QPair<QString, QString>> &values,
                     const std::function<bool(const QString &key)> &remove,
                     QString *errorText = nullptr);
bool SaveAppSetting(const QString &key, const QString &value, QString *errorText = nullptr);
bool SaveAppSetting(const QString &key, int value, QString *errorText = nullptr);
// Takes a key out of the file, under the same rules; true when it is not there
// (any more).
bool RemoveAppSetting(const QString &key);
QString GetAppSetting(const QString &key, const QString &defaultValue);
QString GetAppSetting(const QString &key, int defaultValue);
// Makes an existing settings file its owner's alone, as a save leaves it
// (ProtectSettingsFile): at the start of every run that may write it.
void ProtectAppSettings();
