// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemInfo.h"

#include <cstdio>
#include <sys/utsname.h>

SystemVersion QuerySystemVersion()
{
    SystemVersion version;
    utsname name{};
    if (uname(&name) == 0) { // release reads like "6.1.0-28-amd64"
        std::sscanf(name.release, "%d.%d.%d", &version.major, &version.minor, &version.build);
        version.name = QString::fromLocal8Bit(name.sysname);
        version.release = QString::fromLocal8Bit(name.release);
    }
    return version;
}

QLocale DesktopLanguage()
{
    return QLocale::system();
}
