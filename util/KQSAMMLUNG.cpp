// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"

#include "KQSAMMLUNG2DIVFU.h"
#include "SystemInfo.h"

#include <QDesktopServices>
#include <QDir>
#include <QTemporaryFile>
#include <QUrl>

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

// Reserved example hosts until the project has its own sites.
const QString kMakerSite = QStringLiteral("www.quillsoft.example");
const QString kMagazineSite = QStringLiteral("www.zeitfolio.example");

} // namespace

void ShellOpen(const QString &target, int16_t showMode)
{
    (void)showMode; // window state is the opened program's choice here
    QUrl url;
    if (target.startsWith(QLatin1Char('/')))
        url = QUrl::fromLocalFile(target);
    else if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        url = QUrl(target);
    else
        url = QUrl::fromUserInput(target);
    QDesktopServices::openUrl(url);
}

void OpenMakerWebSite()
{
    ShellOpen(kMakerSite, 3);
}

void OpenMagazineWebSite()
{
    ShellOpen(kMagazineSite, 0);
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
