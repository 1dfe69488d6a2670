// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSource.h"

#include "AddressRules.h"
#include "AppSettings.h"
#include "SettingKeys.h"

#include <QCoreApplication>

LineVerdict JudgeLine(const QString &routerAddress)
{
    if (!IsDottedIPv4(routerAddress))
        return LineVerdict::Own;
    if (QHostAddress(routerAddress).isInSubnet(QHostAddress(QStringLiteral("100.64.0.0")), 10))
        return LineVerdict::Shared;
    if (!IsPublicIPv4(routerAddress))
        return LineVerdict::PrivateRouter;
    return LineVerdict::Own;
}

ServicesSource::ServicesSource(InetCtrl &inet, const IpReportSearch::Limits &limits,
                               std::function<QList<QUrl>()> services, QObject *parent)
    : LanSource(parent), m_search(new IpReportSearch(inet, this)), m_limits(limits),
      m_services(std::move(services))
{
    connect(m_search, &IpReportSearch::finished, this, [this](const IpReportResult &result) {
        SourcedAddress learned;
        learned.address = result.address;
        learned.reasons = result.reasons;
        learned.unanswered = result.unanswered;
        if (!result.address.isEmpty())
            learned.origin = QCoreApplication::translate("Publisher", "vom IP-Dienst %1 ermittelt")
                                 .arg(result.service);
        emit Finished(learned);
    });
}

void ServicesSource::Start(bool)
{
    m_search->start(m_services(), m_limits);
}

void ServicesSource::Cancel()
{
    m_search->cancel();
}

namespace {

// "type control-url": the UPnP service that answered last.
IgdService RememberedService()
{
    const QString text = GetAppSetting(kRouterServiceKey, QString());
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank <= 0)
        return {};
    return {text.left(blank), QUrl(text.mid(blank + 1), QUrl::StrictMode)};
}

} // namespace

RouterSource::RouterSource(const RouterSearch::Limits &limits, QObject *parent)
    : LanSource(parent), m_search(new RouterSearch(this)), m_limits(limits)
{
    connect(m_search, &RouterSearch::finished, this, &RouterSource::Ended);
}

void RouterSource::Start(bool ipv6)
{
    m_search->start(m_limits, RememberedService(), ipv6);
}

void RouterSource::Cancel()
{
    m_search->cancel();
}

void RouterSource::Ended(const RouterResult &result)
{
    SourcedAddress learned;
    learned.routerAddress = result.address;
    learned.address6 = result.address6;
    if (IsPublicIPv4(result.address))
        learned.address = result.address;
    if (!result.address.isEmpty()) {
        learned.origin =
            result.protocol == RouterProtocol::NatPmp
                ? QCoreApplication::translate("Publisher", "vom Router (NAT-PMP) ermittelt")
                : QCoreApplication::translate("Publisher", "vom Router (UPnP) ermittelt");
    } else {
        learned.reasons.append(
            QCoreApplication::translate("Publisher", "Router: %1").arg(result.reason));
    }
    if (result.protocol == RouterProtocol::Upnp) {
        const QString kept = result.service.type + QLatin1Char(' ') +
                             result.service.control.toString(QUrl::FullyEncoded);
        if (GetAppSetting(kRouterServiceKey, QString()) != kept)
            SaveAppSetting(kRouterServiceKey, kept);
    }
    emit Finished(learned);
}
