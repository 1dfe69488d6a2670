// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

// One DNS name as its settings describe it.
struct DnsName
{
    QString provider;      // an id of DnsProviderIds()
    QString hostname;      // the full name, "heim.dedyn.io"
    bool keepA = true;     // the A record (IPv4)
    bool keepAAAA = false; // the AAAA record (IPv6)
    QString user;
    QString secret;           // password or token
    QUrl baseUrl;             // empty: the provider's public default
    bool allowCreate = false; // Cloudflare: make a missing record
    bool bothInMyip = false;  // own DynDNS2 server: "myip=v4,v6" in one request

    friend bool operator==(const DnsName &, const DnsName &) = default;
};
