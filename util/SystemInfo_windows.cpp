// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemInfo.h"

#include <QOperatingSystemVersion>

namespace {

// PCRE2's JIT stacks of QRegularExpression are freed per thread when the
// thread ends; with MinGW's thread-local storage that free runs on freed
// memory as a worker thread ends after its last upload, and the process
// dies at its end. The interpreter matches the few short patterns as well.
// Set before main, so before the first pattern.
const bool g_noRegexJit = qputenv("QT_ENABLE_REGEXP_JIT", "0");

} // namespace

SystemVersion QuerySystemVersion()
{
    // Qt asks the kernel (RtlGetVersion), which tells the truth where
    // GetVersionEx would report the version the manifest names.
    const QOperatingSystemVersion current = QOperatingSystemVersion::current();
    SystemVersion version;
    version.major = current.majorVersion();
    version.minor = current.minorVersion();
    version.build = current.microVersion();
    version.name = QStringLiteral("Windows");
    version.release =
        QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.build);
    return version;
}

QLocale DesktopLanguage()
{
    // The user's display languages, the preferred first; the system
    // locale itself follows the regional format.
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
}
