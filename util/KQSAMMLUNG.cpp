// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"

#include "KQSAMMLUNG2DIVFU.h"
#include "Launcher.h"
#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

QString GetTempFolder()
{
    // Empty when $TMPDIR names no folder; "/" would be the wrong answer then.
    const QString path = QDir::tempPath();
    return path.isEmpty() ? QString() : WithTrailingBackslash(path);
}

QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText)
{
    const QString dir = folder.isEmpty() ? GetTempFolder() : WithTrailingBackslash(folder);
    if (dir.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("kein temporärer Ordner vorhanden (TMPDIR prüfen)");
        return {};
    }
    const QString start = prefix.isEmpty() ? QStringLiteral("KQ") : prefix;
    if (unique != 0)
        return dir + start + HexPadded(unique & 0xFFFF, 4) + QStringLiteral(".tmp");

    // QTemporaryFile creates the name exclusively with mode 0600, like mkstemp.
    QTemporaryFile file(dir + start + QStringLiteral("XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (errorText)
            *errorText = file.errorString();
        return {};
    }
    return file.fileName();
}

namespace {

std::function<bool(const QString &, int16_t)> &ShellHook()
{
    static std::function<bool(const QString &, int16_t)> hook;
    return hook;
}

} // namespace

void SetShellOpenHook(std::function<bool(const QString &, int16_t)> hook)
{
    ShellHook() = std::move(hook);
}

bool ShellOpen(const QString &target, int16_t showMode)
{
    if (ShellHook())
        return ShellHook()(target, showMode);
    // The window state is the opened program's choice on this platform. A
    // path goes as it is, blanks and all; a bare host name gets its scheme.
    if (target.startsWith(QLatin1Char('/')))
        return LaunchDefaultProgram(target);
    const QUrl url = target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)
                         ? QUrl(target)
                         : QUrl::fromUserInput(target);
    return url.isValid() && LaunchDefaultProgram(url.toString(QUrl::FullyEncoded));
}

bool OpenMakerWebSite()
{
    return ShellOpen(kMakerHost, 3);
}

bool OpenMagazineWebSite()
{
    return ShellOpen(kMagazineHost, 0);
}

std::optional<int32_t> PackVersion(int major, int minor, int build)
{
    if (major < 0 || major >= 128)
        return std::nullopt;
    return (major << 24) + ((minor % 256) << 16) + (build & 0xFFFF);
}

int32_t GetWindowsVersion()
{
    const SystemVersion v = QuerySystemVersion();
    return PackVersion(v.major, v.minor, v.build).value_or(0);
}

QString VersionText(int32_t packed)
{
    return QStringLiteral("%1.%2.%3")
        .arg((packed >> 24) & 0xFF)
        .arg((packed >> 16) & 0xFF)
        .arg(packed & 0xFFFF);
}

QString WindowsVersionStr()
{
    return VersionText(GetWindowsVersion());
}

QString SystemNameAndRelease()
{
    const SystemVersion v = QuerySystemVersion();
    return (v.name + QLatin1Char(' ') + v.release).trimmed();
}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

std::unique_ptr<QSettings> OpenAppSettings()
{
    // QSettings looks at $XDG_CONFIG_HOME only once per process; setting the
    // path before each use keeps the file where the variable points now.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("Quillsoft Software"),
                                                QStringLiteral("Homeflag"));
    settings->beginGroup(QStringLiteral("Homeflag"));
    return settings;
}

// QSettings creates a missing file with the umask's mode (0644 mostly) but
// keeps the mode of an existing file when it replaces it: an empty file made
// 0600 beforehand keeps passwords from ever being readable by others.
void MakeOwnerOnly(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
        return;
    }
    // A file from an earlier version may still be readable by others.
    if (info.permissions() & kOthers)
        QFile::setPermissions(path, kOwnerOnly);
}

} // namespace

void SaveAppSettings(const QList<QPair<QString, QString>> &values)
{
    const auto settings = OpenAppSettings();
    MakeOwnerOnly(settings->fileName());
    // Always QStrings: other types would be stored with type prefixes.
    for (const auto &[key, value] : values)
        settings->setValue(key, value);
    settings->sync(); // one replacement of the file for all of them
    if (settings->status() != QSettings::NoError)
        qWarning("Homeflag: settings not saved in %s", qPrintable(settings->fileName()));
}

void SaveAppSetting(const QString &key, const QString &value)
{
    SaveAppSettings({{key, value}});
}

void SaveAppSetting(const QString &key, int value)
{
    SaveAppSetting(key, QString::number(value));
}

QString GetAppSetting(const QString &key, const QString &defaultValue)
{
    const auto settings = OpenAppSettings();
    if (!settings->contains(key))
        return defaultValue;
    const QVariant value = settings->value(key);
    // A hand-written value with unquoted commas reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString GetAppSetting(const QString &key, int defaultValue)
{
    return GetAppSetting(key, QString::number(defaultValue));
}

int32_t CenteredCoordinate(int32_t screenTwips, int32_t windowTwips)
{
    return (screenTwips - windowTwips) / 2;
}

bool StoredPositionUsable(int32_t top, int32_t left, int32_t screenHeight, int32_t screenWidth)
{
    return screenHeight > top && screenWidth > left && top >= 0 && left >= 0;
}

bool ShowMakerBanner(const QDate &fileDate, const QDate &today)
{
    return fileDate.daysTo(today) > 60;
}

QString FindHelpIndex(const QString &folder)
{
    for (const QString &sub : {QString(), QStringLiteral("hilfe/")}) {
        for (const QString &name : {QStringLiteral("index"), QStringLiteral("hilfe")}) {
            for (const QString &extension : {QStringLiteral(".htm"), QStringLiteral(".html")}) {
                const QString path = folder + sub + name + extension;
                if (FileExists(path))
                    return path;
            }
        }
    }
    return {};
}
