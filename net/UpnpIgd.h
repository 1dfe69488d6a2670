// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The router's service that knows its Internet address, as its device
// description names it.
struct IgdService
{
    QString type; // "urn:schemas-upnp-org:service:WANIPConnection:1" and the like
    QUrl control; // where its SOAP actions go, absolute
};

// The WAN connection service of a device description: WANIPConnection:2,
// then :1, then WANPPPConnection:1, wherever it sits in the device tree.
// The control URL is resolved against URLBase or, without one, against
// the description's own URL, and must stay on the description's host.
// Nothing for XML that does not parse or has no such service.
std::optional<IgdService> FindWanService(const QByteArray &description, const QUrl &descriptionUrl);

// The SOAP request of an action without arguments, and its SOAPAction header.
QByteArray SoapBody(const QString &serviceType, const QString &action);
QByteArray SoapActionHeader(const QString &serviceType, const QString &action);

// What the router answered to GetExternalIPAddress (or one of AVM's IPv6
// actions): the value of the named argument, or the fault's description.
struct SoapAnswer
{
    QString value; // as sent, trimmed; empty with a fault or garbage
    QString fault; // in the router's words; empty without a fault
};
SoapAnswer ReadSoapAnswer(const QByteArray &reply, const QString &argument);

// The argument names of the actions used.
inline const QString kExternalAddressAction = QStringLiteral("GetExternalIPAddress");
inline const QString kExternalAddressArgument = QStringLiteral("NewExternalIPAddress");
// A Fritz!Box's own actions for the IPv6 address its IGD offers.
inline const QString kAvmIPv6Action = QStringLiteral("X_AVM_DE_GetExternalIPv6Address");
inline const QString kAvmIPv6Argument = QStringLiteral("NewExternalIPv6Address");
