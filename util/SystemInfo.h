// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

// The operating system's version numbers and names; one implementation per
// platform.
struct SystemVersion
{
    int major = 0;
    int minor = 0;
    int build = 0;
    QString name;    // "Linux"
    QString release; // the release as the system writes it, "6.1.0-28-amd64"
};

SystemVersion QuerySystemVersion();

// The language the desktop speaks to its user, for the interface's language:
// the locale of the environment on Linux, the display language on Windows,
// which may differ from the one of numbers and dates there.
QLocale DesktopLanguage();
