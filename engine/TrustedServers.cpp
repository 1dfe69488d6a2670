// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrustedServers.h"

#include "KQSAMMLUNG.h"
#include "SettingKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QStringList Lines(const QString &stored)
{
    return stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

std::optional<PinnedCertificate> PinFor(const QString &stored, const QString &server)
{
    for (const QString &line : Lines(stored)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() == 3 && fields[0] == server)
            return PinnedCertificate{fields[1], fields[2]};
    }
    return std::nullopt;
}

QString WithPin(const QString &stored, const QString &server, const PinnedCertificate &pin)
{
    QStringList out;
    for (const QString &line : Lines(stored)) {
        if (line.section(QLatin1Char(' '), 0, 0) != server)
            out << line;
    }
    out << server + QLatin1Char(' ') + pin.fingerprint + QLatin1Char(' ') + pin.pin;
    return out.join(QLatin1Char('\n'));
}

QStringList LeftoversFor(const QString &stored, const QString &serverName)
{
    QStringList paths;
    for (const QString &line : Lines(stored)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0 && line.left(tab) == serverName)
            paths << line.mid(tab + 1);
    }
    return paths;
}

QString WithLeftovers(const QString &stored, const QString &serverName, const QStringList &paths)
{
    QStringList out;
    for (const QString &line : Lines(stored)) {
        if (line.section(QLatin1Char('\t'), 0, 0) != serverName)
            out << line;
    }
    for (const QString &path : paths)
        out << serverName + QLatin1Char('\t') + path;
    return out.join(QLatin1Char('\n'));
}

std::optional<PinnedCertificate> TrustedCertificate(const QString &server)
{
    return PinFor(GetAppSetting(kTrustedCertificatesKey, QString()), server);
}

void TrustCertificate(const QString &server, const PinnedCertificate &pin)
{
    SaveAppSetting(kTrustedCertificatesKey,
                   WithPin(GetAppSetting(kTrustedCertificatesKey, QString()), server, pin));
}

QStringList Leftovers(const QString &serverName)
{
    return LeftoversFor(GetAppSetting(kLeftoverFilesKey, QString()), serverName);
}

void KeepLeftovers(const QString &serverName, const QStringList &paths)
{
    const QString stored = GetAppSetting(kLeftoverFilesKey, QString());
    const QString updated = WithLeftovers(stored, serverName, paths);
    // Most uploads leave nothing and change nothing: no write then. Nothing
    // left takes the key out, so that the file is as it was before.
    if (updated == stored)
        return;
    if (updated.isEmpty())
        RemoveAppSetting(kLeftoverFilesKey);
    else
        SaveAppSetting(kLeftoverFilesKey, updated);
}

QString KnownHostsFile()
{
    const QString path = AppDataFolder() + QStringLiteral("/known_hosts");
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return path;
}
