// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServiceEndpoints.h"

#include "DnsProvider.h"
#include "IpReportSearch.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SettingKeys.h"

namespace {

QString ConfiguredUrl(const QString &key)
{
    return GetAppSetting(key, QString()).trimmed();
}

} // namespace

QList<QUrl> IpReportUrls()
{
    const QString configured = ConfiguredUrl(kIpReportUrlKey);
    if (!configured.isEmpty())
        return ReportServices(configured);
    // Public services of different operators whose reply to a plain GET is
    // the caller's address as text.
    return {QUrl(QStringLiteral("https://api.ipify.org/")),
            QUrl(QStringLiteral("https://ipv4.icanhazip.com/")),
            QUrl(QStringLiteral("https://checkip.amazonaws.com/"))};
}

QList<QUrl> IpReport6Urls()
{
    const QString configured = ConfiguredUrl(kIpReport6UrlKey);
    if (!configured.isEmpty())
        return ReportServices(configured);
    // Services with an IPv6-only name, whose reply is the caller's IPv6
    // address as text.
    return {QUrl(QStringLiteral("https://api6.ipify.org/")),
            QUrl(QStringLiteral("https://ipv6.icanhazip.com/")),
            QUrl(QStringLiteral("https://v6.ident.me/"))};
}

QString InviteEndpoint()
{
    const QString configured = ConfiguredUrl(kInviteUrlKey);
    if (!configured.isEmpty())
        return configured;
    return FormatTemplate(QStringLiteral("%1://%2.%3.%4/%5?"),
                          {QStringLiteral("https"), QStringLiteral("mail"),
                           QStringLiteral("quillsoft"), QStringLiteral("example"),
                           QStringLiteral("einladung")});
}

QUrl DnsBaseUrl(const QString &providerId)
{
    const QString configured = ConfiguredUrl(kDnsUrlKeyPrefix + providerId);
    if (!configured.isEmpty())
        return QUrl(configured);
    return DnsDefaultBaseUrl(providerId);
}
