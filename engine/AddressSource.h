// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSourceChoice.h"
#include "IpReportSearch.h"
#include "RouterSearch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// What a source learned.
struct SourcedAddress
{
    QString address;  // qualifying IPv4, empty when there is none
    QString address6; // from the router, when it offers one
    // Where it came from, for the status line ("vom Router (UPnP) ermittelt").
    QString origin;
    // The router's Internet address as it said it, public or not.
    QString routerAddress;
    // Without an address: why, each "source: reason".
    QStringList reasons;
    // Requests were made and none got an answer: offline, most likely.
    bool unanswered = false;
};

// Whether this line has a public IPv4 address of its own, from what the
// router says its Internet address is.
enum class LineVerdict
{
    Own,          // public, or the router said nothing
    Shared,       // carrier-grade NAT (100.64.0.0/10), as with DS-Lite
    PrivateRouter // private or otherwise unreachable: another NAT before the router
};
LineVerdict JudgeLine(const QString &routerAddress);

// One source of the address behind a router. Start returns at once;
// Finished comes from the event loop, once, unless Cancel came first.
class LanSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void Start(bool ipv6) = 0;
    virtual void Cancel() = 0;

signals:
    void Finished(const SourcedAddress &result);
};

// The IP-report services, in turn (IpReportSearch).
class ServicesSource : public LanSource
{
    Q_OBJECT

public:
    // limits and services are read at each start.
    ServicesSource(InetCtrl &inet, const IpReportSearch::Limits &limits,
                   std::function<QList<QUrl>()> services, QObject *parent = nullptr);
    void Start(bool ipv6) override;
    void Cancel() override;

private:
    IpReportSearch *m_search;
    const IpReportSearch::Limits &m_limits;
    std::function<QList<QUrl>()> m_services;
};

// The home router (RouterSearch). The UPnP service that answered is kept
// in the settings, so that the next look is one request.
class RouterSource : public LanSource
{
    Q_OBJECT

public:
    RouterSource(const RouterSearch::Limits &limits, QObject *parent = nullptr);
    void Start(bool ipv6) override;
    void Cancel() override;
    RouterSearch &Search() { return *m_search; }

private:
    void Ended(const RouterResult &result);

    RouterSearch *m_search;
    const RouterSearch::Limits &m_limits;
};
