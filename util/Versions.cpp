// SPDX-License-Identifier: GPL-3.0-or-later
#include "Versions.h"

#include "SystemInfo.h"
#include "version.h"

#include <cmath>

std::optional<int32_t> PackVersion(int major, int minor, int build)
{
    if (major < 0 || major >= 128)
        return std::nullopt;
    return (major << 24) + ((minor % 256) << 16) + (build & 0xFFFF);
}

int32_t PackedKernelVersion()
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

QString KernelVersionText()
{
    return VersionText(PackedKernelVersion());
}

QString SystemNameAndRelease()
{
    const SystemVersion v = QuerySystemVersion();
    return (v.name + QLatin1Char(' ') + v.release).trimmed();
}

QString AppVersionStrFor(int major, int minor, int revision, int32_t flags)
{
    QString core = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (flags & 256) {
        if (revision >= 100)
            core += QChar(static_cast<char16_t>(std::nearbyint(revision / 100.0 + 96)));
    } else {
        core += QLatin1Char('.') + QString::number(revision);
    }
    switch (flags & 0xFF) {
    case 0:
        return QStringLiteral(" (V") + core + QLatin1Char(')');
    case 1:
        return core;
    case 2:
        return QStringLiteral(" [V") + core + QLatin1Char(']');
    default:
        return {};
    }
}

QString AppVersionStr(int32_t flags)
{
    return AppVersionStrFor(kVersionMajor, kVersionMinor, kVersionRevision, flags);
}
