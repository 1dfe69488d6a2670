// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The services the engine asks on the internet. Each one is read from the
// settings file when used and never written there: users and tests choose
// their own.

// The IP-report services, asked in this order: the URLs of the setting
// "IpReportUrl" when it is not empty, else the built-in HTTPS services.
QList<QUrl> IpReportUrls();
// The same for IPv6: the setting "IpReport6Url", else built-in services that
// answer over IPv6.
QList<QUrl> IpReport6Urls();
// The notification endpoint up to and including the "?" of its query: the
// setting "InviteUrl" when it is not empty, else the built-in HTTPS service.
QString InviteEndpoint();
// A DNS provider's base URL: the setting "DnsUrl_<id>" when it is not
// empty, else the provider's public one (empty for the own DynDNS2 server).
QUrl DnsBaseUrl(const QString &providerId);
