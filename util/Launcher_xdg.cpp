// SPDX-License-Identifier: GPL-3.0-or-later
#include "Launcher.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

std::function<bool(const QString &)> &Fallback()
{
    static std::function<bool(const QString &)> fallback;
    return fallback;
}

} // namespace

void SetLaunchFallback(std::function<bool(const QString &)> fallback)
{
    Fallback() = std::move(fallback);
}

bool LaunchDefaultProgram(const QString &target)
{
    // xdg-open finds the desktop's browser and mail program, whatever Qt
    // platform the program runs on. It may wait for the browser, so it runs
    // detached: a browser opened by it outlives the program.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty() && QProcess::startDetached(opener, {target}))
        return true;
    return Fallback() && Fallback()(target);
}
