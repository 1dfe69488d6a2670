// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsProvider.h"

// What each provider's file offers the factory in DnsProvider.cpp.

// DnsDynDns2.cpp: the presets and the own server.
QStringList DynDns2Ids();
QString DynDns2Title(const QString &id); // empty: no DynDNS2 id
QUrl DynDns2BaseUrl(const QString &id);
std::unique_ptr<DnsProvider> MakeDynDns2(const QString &id, InetCtrl &client, QObject *parent);

// DnsCloudflare.cpp
QUrl CloudflareBaseUrl();
std::unique_ptr<DnsProvider> MakeCloudflare(InetCtrl &client, QObject *parent);

// DnsDuckDns.cpp
QUrl DuckDnsBaseUrl();
std::unique_ptr<DnsProvider> MakeDuckDns(InetCtrl &client, QObject *parent);

// One DynDNS2 request of an update: its query and the records it carries.
struct DynDns2Request
{
    QList<QPair<QString, QString>> query;
    bool a = false;
    bool aaaa = false;
};
// The requests of one update in order, or why the name cannot be sent
// (stop: a German text saying what the user must change).
struct DynDns2Plan
{
    QList<DynDns2Request> requests;
    QString stop;
};
DynDns2Plan PlanDynDns2(const DnsName &name, const DnsAddresses &addresses);
