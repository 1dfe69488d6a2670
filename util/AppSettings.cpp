// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppSettings.h"

#include "LeftoverLock.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

namespace {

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

QString AppDataFolder()
{
    return QFileInfo(AppSettingsPath()).absolutePath();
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
        return fail(problem.isEmpty()
                        ? QCoreApplication::translate("Settings",
                                                      "die Sperrdatei %1 lässt sich nicht anlegen")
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

bool SaveAppSettings(const QList<QPair<QString, QString>> &values,
                     const std::function<bool(const QString &key)> &remove, QString *errorText)
{
    // The keys to take out of a text, those set being kept.
    const auto removed = [&](const QByteArray &file) {
        QStringList keys;
        for (const QString &key : IniSectionValues(file, kSection).keys()) {
            const bool set = std::any_of(values.cbegin(), values.cend(),
                                         [&key](const auto &value) { return value.first == key; });
            if (!set && remove(key))
                keys.append(key);
        }
        return keys;
    };
    if (values.isEmpty() && removed(ReadSettingsFile(AppSettingsPath()).bytes).isEmpty())
        return true;
    return EditAppSettings(
        [&](const QByteArray &file) {
            QByteArray out = file;
            for (const QString &key : removed(file))
                out = IniWithoutKey(out, kSection, key);
            return IniWithValues(out, kSection, values);
        },
        errorText);
}

bool RemoveAppSetting(const QString &key)
{
    if (!ReadAppSettings().values.contains(key))
        return true;
    return EditAppSettings(
        [&key](const QByteArray &file) { return IniWithoutKey(file, kSection, key); }, nullptr);
}
