// SPDX-License-Identifier: GPL-3.0-or-later
// Single values over the platform's reading and writing of the whole settings.
#include "AppSettings.h"

bool SaveAppSetting(const QString &key, const QString &value, QString *errorText)
{
    return SaveAppSettings({{key, value}}, errorText);
}

bool SaveAppSetting(const QString &key, int value, QString *errorText)
{
    return SaveAppSetting(key, QString::number(value), errorText);
}

QString GetAppSetting(const QString &key, const QString &defaultValue)
{
    const AppSettingsContent content = ReadAppSettings();
    const auto found = content.values.constFind(key);
    return found == content.values.cend() ? defaultValue : found->text;
}

QString GetAppSetting(const QString &key, int defaultValue)
{
    return GetAppSetting(key, QString::number(defaultValue));
}
