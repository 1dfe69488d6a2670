// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsProviders.h"
#include "Printable.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// "code: message" of each entry of errors[], bounded; the provider's words.
QString ErrorsText(const QJsonArray &errors)
{
    QStringList parts;
    for (const QJsonValue &error : errors) {
        const QJsonObject entry = error.toObject();
        const QString message = entry.value(QStringLiteral("message")).toString();
        const int code = entry.value(QStringLiteral("code")).toInt();
        parts << (code ? QString::number(code) + QStringLiteral(": ") + message : message);
        if (parts.size() == 3)
            break;
    }
    return ServerText(parts.join(QStringLiteral("; ")), 160);
}

// Ids go into the path: nothing but letters and digits.
bool PlainId(const QString &id)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,64}$"));
    return plain.match(id).hasMatch();
}

bool SameAddress(const QString &a, const QString &b)
{
    return QHostAddress(a) == QHostAddress(b) && !QHostAddress(a).isNull();
}

class Cloudflare : public DnsProvider
{
public:
    using DnsProvider::DnsProvider;

private:
    void begin() override
    {
        m_result =
            Ended(DnsOutcome::Unchanged, QCoreApplication::translate("DnsProvider", "unverändert"));
        m_pending.clear();
        if (m_addresses.dueA && m_name.keepA && !m_addresses.ipv4.isEmpty())
            m_pending << qMakePair(QStringLiteral("A"), m_addresses.ipv4);
        if (m_addresses.dueAAAA && m_name.keepAAAA && !m_addresses.ipv6.isEmpty())
            m_pending << qMakePair(QStringLiteral("AAAA"), m_addresses.ipv6);
        if (m_pending.isEmpty()) {
            conclude(m_result);
            return;
        }
        // The zone is the shortest ending of the name the account holds:
        // "example.com" for "heim.example.com", "example.co.uk" after "co.uk".
        const QStringList labels = m_name.hostname.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        m_zones.clear();
        for (qsizetype i = std::max<qsizetype>(labels.size() - 2, 0); i >= 0; --i)
            m_zones << labels.mid(i).join(QLatin1Char('.'));
        findZone();
    }

    void ask(const QString &path, const QList<QPair<QString, QString>> &query,
             const QByteArray &verb, const QJsonObject &body,
             std::function<void(const QJsonValue &)> then)
    {
        QUrl url = endpoint(path);
        QUrlQuery items;
        for (const auto &[key, value] : query)
            items.addQueryItem(key, value);
        url.setQuery(items);
        QList<QPair<QByteArray, QByteArray>> headers{
            {"Authorization", "Bearer " + m_name.secret.toUtf8()}};
        QByteArray data;
        if (!body.isEmpty()) {
            headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        request(url, verb, data, headers, [this, then](const ServiceReply &reply) {
            const CloudflareAnswer answer = ReadCloudflare(reply, Now());
            if (!answer.ok) {
                DnsResult failure = answer.failure;
                failure.doneA = m_result.doneA;
                failure.doneAAAA = m_result.doneAAAA;
                conclude(failure);
                return;
            }
            then(answer.result);
        });
    }

    void findZone()
    {
        if (m_zones.isEmpty()) {
            conclude(Ended(
                DnsOutcome::Stopped,
                QCoreApplication::translate(
                    "DnsProvider", "keine Zone zu %1 im Konto: Namen und Rechte des Tokens prüfen")
                    .arg(m_name.hostname)));
            return;
        }
        const QString zone = m_zones.takeFirst();
        ask(QStringLiteral("zones"), {{QStringLiteral("name"), zone}}, "GET", {},
            [this](const QJsonValue &result) {
                const QString id =
                    result.toArray().at(0).toObject().value(QStringLiteral("id")).toString();
                if (!PlainId(id)) {
                    findZone();
                    return;
                }
                m_zone = id;
                nextRecord();
            });
    }

    void nextRecord()
    {
        if (m_pending.isEmpty()) {
            conclude(m_result);
            return;
        }
        const QPair<QString, QString> next = m_pending.takeFirst();
        const QString type = next.first;
        const QString address = next.second;
        const QString records = QStringLiteral("zones/%1/dns_records").arg(m_zone);
        ask(records, {{QStringLiteral("type"), type}, {QStringLiteral("name"), m_name.hostname}},
            "GET", {}, [this, records, type, address](const QJsonValue &result) {
                const QJsonObject record = result.toArray().at(0).toObject();
                const QString id = record.value(QStringLiteral("id")).toString();
                if (record.isEmpty() || !PlainId(id)) {
                    create(records, type, address);
                    return;
                }
                if (SameAddress(record.value(QStringLiteral("content")).toString(), address)) {
                    done(type, false);
                    return;
                }
                // Only the content: proxied, TTL and comment stay as the user set them.
                ask(records + QLatin1Char('/') + id, {}, "PATCH",
                    QJsonObject{{QStringLiteral("content"), address}},
                    [this, type](const QJsonValue &) { done(type, true); });
            });
    }

    void create(const QString &records, const QString &type, const QString &address)
    {
        if (!m_name.allowCreate) {
            DnsResult stop = Ended(
                DnsOutcome::Stopped,
                QCoreApplication::translate(
                    "DnsProvider", "kein %1-Eintrag für %2: anlegen oder das Anlegen erlauben")
                    .arg(type, m_name.hostname));
            stop.doneA = m_result.doneA;
            stop.doneAAAA = m_result.doneAAAA;
            conclude(stop);
            return;
        }
        ask(records, {}, "POST",
            QJsonObject{{QStringLiteral("type"), type},
                        {QStringLiteral("name"), m_name.hostname},
                        {QStringLiteral("content"), address},
                        {QStringLiteral("ttl"), 1}, // automatic
                        {QStringLiteral("proxied"), false}},
            [this, type](const QJsonValue &) { done(type, true); });
    }

    void done(const QString &type, bool changed)
    {
        if (changed) {
            m_result.outcome = DnsOutcome::Updated;
            m_result.reason = QCoreApplication::translate("DnsProvider", "aktualisiert");
        }
        (type == QLatin1String("A") ? m_result.doneA : m_result.doneAAAA) = true;
        nextRecord();
    }

    QList<QPair<QString, QString>> m_pending; // type and address still to do
    QStringList m_zones;                      // the candidates still to ask
    QString m_zone;
    DnsResult m_result;
};

} // namespace

QUrl CloudflareBaseUrl()
{
    return QUrl(QStringLiteral("https://api.cloudflare.com/client/v4"));
}

std::unique_ptr<DnsProvider> MakeCloudflare(InetCtrl &client, QObject *parent)
{
    return std::make_unique<Cloudflare>(client, parent);
}

CloudflareAnswer ReadCloudflare(const ServiceReply &reply, const QDateTime &now)
{
    CloudflareAnswer answer;
    if (const std::optional<DnsResult> transport = JudgeTransport(reply, now)) {
        answer.failure = *transport;
        return answer;
    }
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(reply.body, &error).object();
    const QString errors = ErrorsText(json.value(QStringLiteral("errors")).toArray());
    const QString said = errors.isEmpty() ? QString() : QStringLiteral(" (") + errors + ')';
    if (reply.status == 401 || reply.status == 403) {
        answer.failure = Ended(
            DnsOutcome::Stopped,
            QCoreApplication::translate(
                "DnsProvider", "Cloudflare lehnt das Token ab%1: Token und seine Rechte prüfen")
                .arg(said));
    } else if (reply.status < 200 || reply.status > 299) {
        answer.failure =
            Ended(DnsOutcome::Failed,
                  QCoreApplication::translate("DnsProvider", "Cloudflare: HTTP-Status %1%2")
                      .arg(reply.status)
                      .arg(said));
    } else if (error.error != QJsonParseError::NoError || json.isEmpty()) {
        answer.failure = Ended(
            DnsOutcome::Failed,
            QCoreApplication::translate("DnsProvider", "Cloudflare: unverständliche Antwort"));
    } else if (!json.value(QStringLiteral("success")).toBool()) {
        answer.failure =
            Ended(DnsOutcome::Failed,
                  QCoreApplication::translate("DnsProvider", "Cloudflare: Fehler%1").arg(said));
    } else {
        answer.ok = true;
        answer.result = json.value(QStringLiteral("result"));
    }
    return answer;
}
