// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"

#include "KQSAMMLUNG2DIVFU.h"
#include "Launcher.h"
#include "SettingsFile.h"
#include "SystemInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <functional>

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

// A lock file is filled in right after it is made; one still empty after
// this long lost its writer.
constexpr qint64 kLockFillMs = 1000;
// How long a save waits for another one to finish.
constexpr int kSaveLockWaitMs = 10000;
const QString kSection = QStringLiteral("Homeflag");

} // namespace

QString AppSettingsPath()
{
    // Where QSettings(NativeFormat, UserScope, ...) kept it; $XDG_CONFIG_HOME
    // is read at each call, so that the file follows the variable.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillsoft Software/Homeflag.conf");
}

AppSettingsContent ReadAppSettings()
{
    const SettingsFileContent file = ReadSettingsFile(AppSettingsPath());
    AppSettingsContent content;
    content.problem = file.problem;
    content.values = IniSectionValues(file.bytes, kSection);
    return content;
}

QString AppSettingsReadProblem()
{
    return ReadSettingsFile(AppSettingsPath()).problem;
}

void ProtectAppSettings()
{
    ProtectSettingsFile(AppSettingsPath());
}

void TakeOverLeftoverLock(const QString &lockPath)
{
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

namespace {

// Changes the file under its lock: edit turns the text read now into the new one.
bool EditAppSettings(const std::function<QByteArray(const QByteArray &)> &edit, QString *errorText)
{
    const auto fail = [errorText](const QString &why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    const QString path = AppSettingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One writer at a time: each one reads the file anew and changes only
    // its own keys, so that nobody's values get lost.
    const QString lockPath = path + QStringLiteral(".lock");
    TakeOverLeftoverLock(lockPath);
    QLockFile lock(lockPath);
    if (!lock.tryLock(kSaveLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            return fail(QCoreApplication::translate(
                            "Settings", "ein anderer Vorgang speichert gerade (Sperrdatei %1)")
                            .arg(lockPath));
        // Qt does not tell why it could not make the lock file (a full disk
        // comes as an unknown error): a file of one's own does.
        const QString problem = FolderWriteProblem(QFileInfo(path).absolutePath());
        return fail(problem.isEmpty() ? QCoreApplication::translate(
                                            "Settings", "die Sperrdatei %1 lässt sich nicht anlegen")
                                            .arg(lockPath)
                                      : problem);
    }
    // A file that exists but cannot be read is never replaced: the values it
    // holds would be lost.
    const SettingsFileContent current = ReadSettingsFile(path);
    if (!current.problem.isEmpty())
        return fail(current.problem);
    QString reason;
    if (!ReplaceSettingsFile(path, edit(current.bytes), &reason))
        return fail(reason);
    return true;
}

} // namespace

bool SaveAppSettings(const QList<QPair<QString, QString>> &values, QString *errorText)
{
    if (values.isEmpty())
        return true;
    return EditAppSettings(
        [&values](const QByteArray &file) { return IniWithValues(file, kSection, values); },
        errorText);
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
    if (!ReadAppSettings().values.contains(key))
        return true;
    return EditAppSettings(
        [&key](const QByteArray &file) { return IniWithoutKey(file, kSection, key); }, nullptr);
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
