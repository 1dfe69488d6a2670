// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsProviders.h"
#include "Printable.h"

#include <QCoreApplication>
#include <QUrlQuery>

namespace {

// How a service takes the IPv6 address.
enum class Ipv6Style
{
    Myipv6,   // "myipv6=" beside "myip=" in one request
    Desec,    // "myipv4=" and "myipv6=", "preserve" for a record not sent
    Comma,    // "myip=v4,v6" in one request
    Separate, // a second request with the IPv6 address in "myip="
    None,     // IPv4 only
};

struct Preset
{
    const char *id;
    const char *title;
    const char *url; // the update URL; empty for the own server
    Ipv6Style ipv6;
};

// Update URLs and IPv6 conventions, from the services' own pages where they
// have one: No-IP noip.com/integrate/request ("myipv6"); deSEC
// desec.readthedocs.io, dyndns/update-api ("myipv4", "myipv6", "preserve",
// any path); dynv6 dynv6.com/docs/apis (its DynDNS2 interface updates IPv4
// only). From working clients where not: Strato takes "myip=v4,v6"; INWX
// "myip" and "myipv6"; selfHOST and all-inkl the IPv6 address in "myip" of a
// request of its own (inadyn's entries); Dyn IPv4 only (inadyn). ddnss.de's
// DynDNS2 answers and its IPv6 convention were not confirmed: a second
// request, as most take it.
const Preset kPresets[] = {
    {"dyndns2", QT_TRANSLATE_NOOP("DnsProvider", "eigener DynDNS2-Server"), "",
     Ipv6Style::Separate},
    {"noip", "No-IP", "https://dynupdate.no-ip.com/nic/update", Ipv6Style::Myipv6},
    {"dedyn", "deSEC (dedyn.io)", "https://update.dedyn.io/nic/update", Ipv6Style::Desec},
    {"dynv6", "dynv6", "https://dynv6.com/nic/update", Ipv6Style::None},
    {"strato", "Strato", "https://dyndns.strato.com/nic/update", Ipv6Style::Comma},
    {"ddnss", "ddnss.de", "https://ddnss.de/upd.php", Ipv6Style::Separate},
    {"selfhost", "selfHOST", "https://carol.selfhost.de/nic/update", Ipv6Style::Separate},
    {"allinkl", "all-inkl", "https://dyndns.kasserver.com/", Ipv6Style::Separate},
    {"inwx", "INWX", "https://dyndns.inwx.com/nic/update", Ipv6Style::Myipv6},
    {"dyn", "Dyn", "https://members.dyndns.org/nic/update", Ipv6Style::None},
};

const Preset *FindPreset(const QString &id)
{
    for (const Preset &preset : kPresets) {
        if (id == QLatin1String(preset.id))
            return &preset;
    }
    return nullptr;
}

// The text for a reply that stops the name: what happened and what to do.
QString StopText(const QString &code)
{
    if (code == QLatin1String("badauth"))
        return QCoreApplication::translate(
            "DnsProvider", "Anmeldung abgelehnt (badauth): Benutzer und Passwort prüfen");
    if (code == QLatin1String("nohost"))
        return QCoreApplication::translate(
            "DnsProvider", "Name beim Anbieter unbekannt (nohost): den Namen prüfen");
    if (code == QLatin1String("notfqdn"))
        return QCoreApplication::translate(
            "DnsProvider", "kein vollständiger Name (notfqdn): den ganzen Namen eintragen");
    if (code == QLatin1String("badagent"))
        return QCoreApplication::translate(
            "DnsProvider", "Programm vom Anbieter gesperrt (badagent): beim Anbieter nachfragen");
    if (code == QLatin1String("abuse"))
        return QCoreApplication::translate(
            "DnsProvider",
            "Name wegen Missbrauchs gesperrt (abuse): beim Anbieter freischalten lassen");
    if (code == QLatin1String("!donator"))
        return QCoreApplication::translate(
            "DnsProvider", "Funktion nicht im Tarif (!donator): Einstellungen prüfen");
    if (code == QLatin1String("numhost"))
        return QCoreApplication::translate(
            "DnsProvider", "zu viele Namen (numhost): einen einzigen Namen eintragen");
    return {};
}

class DynDns2 : public DnsProvider
{
public:
    DynDns2(const Preset &preset, InetCtrl &client, QObject *parent)
        : DnsProvider(client, parent), m_preset(preset)
    {
    }

private:
    void begin() override
    {
        const DynDns2Plan plan = PlanDynDns2(m_name, m_addresses);
        m_requests = plan.requests;
        m_result =
            Ended(DnsOutcome::Unchanged, QCoreApplication::translate("DnsProvider", "unverändert"));
        if (!plan.stop.isEmpty()) {
            conclude(Ended(DnsOutcome::Stopped, plan.stop));
            return;
        }
        next();
    }

    void next()
    {
        if (m_requests.isEmpty()) {
            conclude(m_result);
            return;
        }
        const DynDns2Request step = m_requests.takeFirst();
        QUrl url =
            m_name.baseUrl.isEmpty() ? QUrl(QString::fromLatin1(m_preset.url)) : m_name.baseUrl;
        QUrlQuery query(url);
        for (const auto &[key, value] : step.query)
            query.addQueryItem(key, value);
        url.setQuery(query);
        const QByteArray credentials = (m_name.user + QLatin1Char(':') + m_name.secret).toUtf8();
        request(url, "GET", {}, {{"Authorization", "Basic " + credentials.toBase64()}},
                [this, step](const ServiceReply &reply) {
                    DnsResult result = JudgeDynDns2(reply, Now());
                    if (result.outcome != DnsOutcome::Updated &&
                        result.outcome != DnsOutcome::Unchanged) {
                        result.doneA = m_result.doneA;
                        result.doneAAAA = m_result.doneAAAA;
                        conclude(result);
                        return;
                    }
                    if (result.outcome == DnsOutcome::Updated) {
                        m_result.outcome = DnsOutcome::Updated;
                        m_result.reason = result.reason;
                    }
                    m_result.doneA = m_result.doneA || step.a;
                    m_result.doneAAAA = m_result.doneAAAA || step.aaaa;
                    next();
                });
    }

    const Preset &m_preset;
    QList<DynDns2Request> m_requests;
    DnsResult m_result;
};

} // namespace

QStringList DynDns2Ids()
{
    QStringList ids;
    for (const Preset &preset : kPresets)
        ids << QString::fromLatin1(preset.id);
    return ids;
}

QString DynDns2Title(const QString &id)
{
    const Preset *preset = FindPreset(id);
    return preset ? QCoreApplication::translate("DnsProvider", preset->title) : QString();
}

QUrl DynDns2BaseUrl(const QString &id)
{
    const Preset *preset = FindPreset(id);
    return preset ? QUrl(QString::fromLatin1(preset->url)) : QUrl();
}

std::unique_ptr<DnsProvider> MakeDynDns2(const QString &id, InetCtrl &client, QObject *parent)
{
    const Preset *preset = FindPreset(id);
    if (!preset)
        return nullptr;
    return std::make_unique<DynDns2>(*preset, client, parent);
}

DynDns2Plan PlanDynDns2(const DnsName &name, const DnsAddresses &addresses)
{
    const Preset *preset = FindPreset(name.provider);
    if (!preset)
        return {{}, QCoreApplication::translate("DnsProvider", "unbekannter Anbieter")};
    const bool own = QLatin1String(preset->url).isEmpty();
    if (own && name.baseUrl.isEmpty())
        return {{},
                QCoreApplication::translate("DnsProvider",
                                            "keine Adresse des DynDNS2-Servers eingetragen")};
    Ipv6Style style = preset->ipv6;
    if (own && name.bothInMyip)
        style = Ipv6Style::Comma;
    if (style == Ipv6Style::None && name.keepAAAA)
        return {{},
                QCoreApplication::translate(
                    "DnsProvider", "%1 nimmt über DynDNS2 nur IPv4-Adressen an: AAAA abwählen")
                    .arg(DynDns2Title(name.provider))};

    const QString host = name.hostname;
    const QString v4 = name.keepA ? addresses.ipv4 : QString();
    const QString v6 = name.keepAAAA ? addresses.ipv6 : QString();
    const bool dueA = addresses.dueA && !v4.isEmpty();
    const bool dueAAAA = addresses.dueAAAA && !v6.isEmpty();
    if (!dueA && !dueAAAA)
        return {};
    const QString hostKey = QStringLiteral("hostname");
    switch (style) {
    case Ipv6Style::Separate:
    case Ipv6Style::None: {
        DynDns2Plan plan;
        if (dueA)
            plan.requests << DynDns2Request{
                {{hostKey, host}, {QStringLiteral("myip"), v4}}, true, false};
        if (dueAAAA)
            plan.requests << DynDns2Request{
                {{hostKey, host}, {QStringLiteral("myip"), v6}}, false, true};
        return plan;
    }
    case Ipv6Style::Comma: {
        QStringList both;
        for (const QString &address : {v4, v6}) {
            if (!address.isEmpty())
                both << address;
        }
        return {{DynDns2Request{{{hostKey, host}, {QStringLiteral("myip"), both.join(',')}},
                                !v4.isEmpty(),
                                !v6.isEmpty()}},
                {}};
    }
    case Ipv6Style::Myipv6: {
        DynDns2Request one{{{hostKey, host}}, !v4.isEmpty(), !v6.isEmpty()};
        if (!v4.isEmpty())
            one.query << qMakePair(QStringLiteral("myip"), v4);
        if (!v6.isEmpty())
            one.query << qMakePair(QStringLiteral("myipv6"), v6);
        return {{one}, {}};
    }
    case Ipv6Style::Desec: {
        // A record type left out would be removed: "preserve" keeps it.
        const QString keep = QStringLiteral("preserve");
        return {{DynDns2Request{{{hostKey, host},
                                 {QStringLiteral("myipv4"), v4.isEmpty() ? keep : v4},
                                 {QStringLiteral("myipv6"), v6.isEmpty() ? keep : v6}},
                                !v4.isEmpty(),
                                !v6.isEmpty()}},
                {}};
    }
    }
    return {};
}

DnsResult JudgeDynDns2(const ServiceReply &reply, const QDateTime &now)
{
    if (const std::optional<DnsResult> transport = JudgeTransport(reply, now))
        return *transport;
    const QString text = QString::fromUtf8(reply.body).trimmed();
    const QString line = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString code = line.section(QLatin1Char(' '), 0, 0);
    if (code == QLatin1String("good"))
        return Ended(DnsOutcome::Updated,
                     QCoreApplication::translate("DnsProvider", "aktualisiert"));
    if (code == QLatin1String("nochg"))
        return Ended(DnsOutcome::Unchanged,
                     QCoreApplication::translate("DnsProvider", "unverändert"));
    if (const QString stop = StopText(code); !stop.isEmpty())
        return Ended(DnsOutcome::Stopped, stop);
    if (code == QLatin1String("911") || code == QLatin1String("dnserr")) {
        // Both ask for no new try within half an hour.
        DnsResult wait =
            Ended(DnsOutcome::Wait,
                  QCoreApplication::translate(
                      "DnsProvider", "Störung beim Anbieter (%1), frühestens in 30 Minuten wieder")
                      .arg(code));
        wait.notBefore = now.addSecs(30 * 60);
        return wait;
    }
    if (reply.status == 401 || reply.status == 403)
        return Ended(
            DnsOutcome::Stopped,
            QCoreApplication::translate(
                "DnsProvider", "Anmeldung abgelehnt (HTTP-Status %1): Benutzer und Passwort prüfen")
                .arg(reply.status));
    if (reply.status < 200 || reply.status > 299)
        return Ended(
            DnsOutcome::Failed,
            QCoreApplication::translate("DnsProvider", "HTTP-Status %1").arg(reply.status));
    if (line.isEmpty())
        return Ended(DnsOutcome::Failed,
                     QCoreApplication::translate("DnsProvider", "leere Antwort"));
    return Ended(DnsOutcome::Failed,
                 QCoreApplication::translate("DnsProvider", "unbekannte Antwort „%1“")
                     .arg(ServerText(line, 60)));
}
