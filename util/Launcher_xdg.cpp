// SPDX-License-Identifier: GPL-3.0-or-later
#include "Launcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool LaunchDefaultProgram(const QString &target)
{
    // xdg-open finds the desktop's browser and mail program, whatever Qt
    // platform the program runs on. It may wait for the browser, so it runs
    // detached: a browser opened by it outlives the program.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty() && QProcess::startDetached(opener, {target}))
        return true;
    // Without xdg-utils Qt still knows $BROWSER, a few browsers by name and,
    // in a sandbox, the desktop portal.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QUrl url = target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target)
                                                         : QUrl(target, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}
