// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpnpIgd.h"

#include <QCoreApplication>
#include <QHash>
#include <QXmlStreamReader>

namespace {

const QStringList kWanServices = {
    QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:2"),
    QStringLiteral("urn:schemas-upnp-org:service:WANIPConnection:1"),
    QStringLiteral("urn:schemas-upnp-org:service:WANPPPConnection:1")};

} // namespace

std::optional<IgdService> FindWanService(const QByteArray &description, const QUrl &descriptionUrl)
{
    QXmlStreamReader xml(description);
    QString urlBase;
    QHash<QString, QString> controls; // by service type, the first of each
    QString type;
    QString control;
    bool inService = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("service")) {
                inService = true;
                type.clear();
                control.clear();
            } else if (name == QLatin1String("URLBase")) {
                urlBase = xml.readElementText().trimmed();
            } else if (inService && name == QLatin1String("serviceType")) {
                type = xml.readElementText().trimmed();
            } else if (inService && name == QLatin1String("controlURL")) {
                control = xml.readElementText().trimmed();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("service")) {
            inService = false;
            if (!type.isEmpty() && !control.isEmpty() && !controls.contains(type))
                controls.insert(type, control);
        }
    }
    if (xml.hasError())
        return std::nullopt;
    const QUrl base = urlBase.isEmpty() ? descriptionUrl : QUrl(urlBase);
    for (const QString &wanted : kWanServices) {
        const auto found = controls.constFind(wanted);
        if (found == controls.constEnd())
            continue;
        const QUrl url = base.resolved(QUrl(*found));
        // The control endpoint is the router that described itself, nobody else.
        if (!url.isValid() || url.scheme() != QLatin1String("http") ||
            url.host() != descriptionUrl.host() || !url.userInfo().isEmpty())
            return std::nullopt;
        return IgdService{wanted, url};
    }
    return std::nullopt;
}

QByteArray SoapBody(const QString &serviceType, const QString &action)
{
    return "<?xml version=\"1.0\"?>\r\n"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<s:Body><u:" +
           action.toLatin1() + " xmlns:u=\"" + serviceType.toLatin1() +
           "\"></u:" + action.toLatin1() + "></s:Body></s:Envelope>\r\n";
}

QByteArray SoapActionHeader(const QString &serviceType, const QString &action)
{
    return '"' + serviceType.toLatin1() + '#' + action.toLatin1() + '"';
}

SoapAnswer ReadSoapAnswer(const QByteArray &reply, const QString &argument)
{
    QXmlStreamReader xml(reply);
    QStringList path; // the local names of the open elements
    SoapAnswer answer;
    QString faultString;
    QString errorDescription;
    bool fault = false;
    bool found = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.append(xml.name().toString());
            const QString &name = path.last();
            const bool inBody = path.contains(QLatin1String("Body"));
            if (inBody && name == QLatin1String("Fault"))
                fault = true;
            // Envelope > Body > ActionResponse > argument, nowhere else.
            const bool argumentPlace = path.size() == 4 && path[1] == QLatin1String("Body");
            if (fault && name == QLatin1String("faultstring"))
                faultString = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            else if (fault && name == QLatin1String("errorDescription"))
                errorDescription =
                    xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            else if (argumentPlace && name == argument && !found) {
                answer.value = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                found = true;
            } else
                continue;
            path.removeLast(); // readElementText consumed its end
        } else if (xml.isEndElement() && !path.isEmpty()) {
            path.removeLast();
        }
    }
    if (xml.hasError())
        return {};
    if (fault) {
        answer.value.clear();
        answer.fault = errorDescription.isEmpty() ? faultString : errorDescription;
        if (answer.fault.isEmpty())
            answer.fault = QCoreApplication::translate("RouterSearch", "SOAP-Fehler");
    }
    return answer;
}
