// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShellOpen.h"

#include "Launcher.h"

#include <QUrl>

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

bool ShowMakerBanner(const QDate &fileDate, const QDate &today)
{
    return fileDate.daysTo(today) > 60;
}
