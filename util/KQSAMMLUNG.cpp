// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"

#include "KQSAMMLUNG2DIVFU.h"
#include "Launcher.h"
#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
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
            *errorText = QCoreApplication::translate("Settings", "kein temporärer Ordner vorhanden (TMPDIR prüfen)");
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
// A lock file is filled in right after it is made; one still empty after
// this long lost its writer.
constexpr qint64 kLockFillMs = 1000;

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
    if (!info.exists() && !info.isSymLink()) {
        QDir().mkpath(info.absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
        return;
    }
    // A file from an earlier version may still be readable by others. Only
    // the settings file itself: never a folder or a link's target there.
    if (info.isFile() && !info.isSymLink() && (info.permissions() & kOthers))
        QFile::setPermissions(path, kOwnerOnly);
}

// Whether the disk lacks room for the file written anew with these values,
// with some to spare. Asked before the write, since QSettings takes a short
// write for a whole one and replaces the file with its first part; and after
// a failed one, since it tells no reason.
bool NoRoomFor(const QString &path, const QList<QPair<QString, QString>> &values)
{
    const QFileInfo info(path);
    const QStorageInfo storage(info.absolutePath());
    qint64 needed = info.size() + 64 * 1024;
    for (const auto &[key, value] : values)
        needed += 6 * (key.size() + value.size()); // escaped at worst as \xNNNN
    return storage.isValid() && storage.bytesAvailable() < needed;
}

// Takes over the lock of a killed run at once instead of after Qt's 30 s.
void TakeLeftoverLock(const QString &settingsPath)
{
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    const QFileInfo info(lockPath);
    if (!info.exists())
        return;
    QLockFile lock(lockPath);
    qint64 pid = 0;
    QString host;
    QString application;
    const bool namesOwner = lock.getLockInfo(&pid, &host, &application);
    const bool sameMachine = host.isEmpty() || host == QSysInfo::machineHostName();
    const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
    // Removes the file only where no process holds its file lock; a living
    // owner always does, the kernel drops it when the owner dies.
    if (LeftoverLockWorthTaking(namesOwner, sameMachine, age))
        lock.removeStaleLockFile();
}

} // namespace

QString AppSettingsPath()
{
    return OpenAppSettings()->fileName();
}

QString AppSettingsReadProblem()
{
    const QString path = AppSettingsPath();
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QCoreApplication::translate("Settings", "an ihrer Stelle steht ein Ordner");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("Settings", "keine Leseberechtigung");
    return {};
}

bool SaveAppSettings(const QList<QPair<QString, QString>> &values, QString *errorText)
{
    const auto settings = OpenAppSettings();
    const QString path = settings->fileName();
    const QString unreadable = AppSettingsReadProblem();
    if (!unreadable.isEmpty()) {
        if (errorText)
            *errorText = unreadable;
        return false;
    }
    MakeOwnerOnly(path);
    if (NoRoomFor(path, values)) {
        if (errorText)
            *errorText = DiskFullText(QFileInfo(path).absolutePath());
        return false;
    }
    TakeLeftoverLock(path);
    // Always QStrings: other types would be stored with type prefixes.
    for (const auto &[key, value] : values)
        settings->setValue(key, value);
    settings->sync(); // one replacement of the file for all of them
    if (settings->status() == QSettings::NoError)
        return true;
    if (errorText)
        *errorText = NoRoomFor(path, {})
                         ? DiskFullText(QFileInfo(path).absolutePath())
                         : QCoreApplication::translate(
                               "Settings", "kein Schreibzugriff auf die Datei oder ihren Ordner");
    return false;
}

bool SaveAppSetting(const QString &key, const QString &value, QString *errorText)
{
    return SaveAppSettings({{key, value}}, errorText);
}

bool SaveAppSetting(const QString &key, int value, QString *errorText)
{
    return SaveAppSetting(key, QString::number(value), errorText);
}

bool RemoveAppSetting(const QString &key)
{
    const auto settings = OpenAppSettings();
    if (!settings->contains(key))
        return true;
    const QString path = settings->fileName();
    if (!AppSettingsReadProblem().isEmpty() || NoRoomFor(path, {}))
        return false;
    TakeLeftoverLock(path);
    settings->remove(key);
    settings->sync();
    return settings->status() == QSettings::NoError;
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

bool LeftoverLockWorthTaking(bool namesOwner, bool sameMachine, qint64 ageMs)
{
    if (!namesOwner)
        return ageMs >= kLockFillMs;
    // Another machine's lock on a shared home folder: its file lock may not
    // reach this one, so Qt's own judgement stands.
    return sameMachine;
}

bool PlatformPlacesWindows(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

int32_t CenteredCoordinate(int32_t screenTwips, int32_t windowTwips)
{
    return (screenTwips - windowTwips) / 2;
}

bool StoredPositionUsable(int32_t top, int32_t left, int32_t screenHeight, int32_t screenWidth)
{
    return screenHeight > top && screenWidth > left && top >= 0 && left >= 0;
}

QPoint WindowPlace(int32_t top, int32_t left, const QSize &screenTwips, const QRect &areaTwips,
                   const QSize &frameTwips)
{
    if (StoredPositionUsable(top, left, screenTwips.height(), screenTwips.width()))
        return {left, top};
    return {areaTwips.x() + std::max(0, CenteredCoordinate(areaTwips.width(), frameTwips.width())),
            areaTwips.y() +
                std::max(0, CenteredCoordinate(areaTwips.height(), frameTwips.height()))};
}

QPoint PlaceOver(const QRect &owner, const QSize &dialog, const QRect &area)
{
    const auto fit = [](int start, int size, int areaStart, int areaSize) {
        return std::max(areaStart, std::min(start, areaStart + areaSize - size));
    };
    const QPoint centred(owner.x() + (owner.width() - dialog.width()) / 2,
                         owner.y() + (owner.height() - dialog.height()) / 2);
    return {fit(centred.x(), dialog.width(), area.x(), area.width()),
            fit(centred.y(), dialog.height(), area.y(), area.height())};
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
