// SPDX-License-Identifier: GPL-3.0-or-later
#include "Launcher.h"

#include <QDir>

#include <windows.h>
// shellapi.h needs the types of windows.h
#include <shellapi.h>

namespace {

std::function<bool(const QString &)> &Fallback()
{
    static std::function<bool(const QString &)> fallback;
    return fallback;
}

// A local path as Explorer writes it; addresses stay as they are.
QString ShellTarget(const QString &target)
{
    if (target.contains(QStringLiteral("://")) ||
        target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return target;
    return QDir::toNativeSeparators(target);
}

} // namespace

void SetLaunchFallback(std::function<bool(const QString &)> fallback)
{
    Fallback() = std::move(fallback);
}

bool LaunchDefaultProgram(const QString &target)
{
    // The shell's "open" verb: the default browser, mail program or the
    // program registered for the file's type, started on its own.
    const std::wstring wide = ShellTarget(target).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return true;
    return Fallback() && Fallback()(target);
}
