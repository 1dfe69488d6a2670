// SPDX-License-Identifier: GPL-3.0-or-later
#include "NameCheck.h"

#include "DnsOverHttps.h"
#include "InetCtrl.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <algorithm>

namespace {

struct CheckText
{
    Q_DECLARE_TR_FUNCTIONS(NameCheck)
};

int Rank(PageCheck check)
{
    switch (check) {
    case PageCheck::None:
    case PageCheck::Verified:
        return 0;
    case PageCheck::Unreachable:
        return 1;
    case PageCheck::Mismatch:
        break;
    }
    return 2;
}

} // namespace

RecordCheck JudgeNameReply(const ServiceReply &reply, const QString &hostname, quint16 type,
                           const QString &published)
{
    RecordCheck result;
    const auto say = [&result](PageCheck check, const QString &text) {
        result.check = check;
        result.text = text;
        return result;
    };
    using enum PageCheck;
    if (reply.timedOut)
        return say(Unreachable, CheckText::tr("keine Antwort des Resolvers in der Zeitgrenze"));
    if (reply.certificateRefused)
        return say(Unreachable, CheckText::tr("das Zertifikat des Resolvers ist nicht gültig"));
    if (reply.status == 0)
        return say(Unreachable, CheckText::tr("keine Verbindung zum Resolver"));
    if (reply.status != 200)
        return say(Unreachable,
                   CheckText::tr("der Resolver antwortet mit HTTP-Status %1").arg(reply.status));
    if (reply.tooLarge)
        return say(Unreachable, CheckText::tr("die Antwort des Resolvers ist zu groß"));
    const QString record = type == kDnsTypeAaaa ? QStringLiteral("AAAA") : QStringLiteral("A");
    const DnsAnswer answer = ReadDnsReply(reply.body, hostname, type);
    switch (answer.kind) {
    case DnsAnswer::Kind::NoName:
        return say(Mismatch, CheckText::tr("den Namen gibt es dort nicht (NXDOMAIN)"));
    case DnsAnswer::Kind::ServerError:
        return say(Unreachable, CheckText::tr("der Resolver meldet %1").arg(answer.problem));
    case DnsAnswer::Kind::Unreadable:
        return say(Unreachable, CheckText::tr("der Resolver sendet %1").arg(answer.problem));
    case DnsAnswer::Kind::Records:
        break;
    }
    result.ttl = answer.ttl;
    if (answer.addresses.isEmpty())
        return say(Mismatch, CheckText::tr("kein %1-Eintrag statt %2").arg(record, published));
    const QHostAddress expected(published);
    const bool same = std::all_of(
        answer.addresses.cbegin(), answer.addresses.cend(),
        [&expected](const QString &address) { return QHostAddress(address).isEqual(expected); });
    if (same)
        return say(Verified, QString());
    return say(Mismatch, CheckText::tr("%1 zeigt %2 statt %3")
                             .arg(record, answer.addresses.join(QStringLiteral(", ")), published));
}

NameCheck CombineRecordChecks(const QString &hostname, const QList<RecordCheck> &records)
{
    NameCheck name{hostname, PageCheck::Verified, {}};
    QStringList texts;
    for (const RecordCheck &record : records) {
        if (Rank(record.check) > Rank(name.check))
            name.check = record.check;
        if (!record.text.isEmpty() && !texts.contains(record.text))
            texts << record.text;
    }
    name.text = texts.join(QStringLiteral("; "));
    return name;
}

NameVerifier::NameVerifier(InetCtrl &inet, QObject *parent) : QObject(parent), m_inet(inet)
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        for (const std::unique_ptr<Lookup> &lookup : m_lookups) {
            if (lookup->result)
                continue;
            ServiceReply reply = lookup->exchange->partial();
            lookup->exchange->abort();
            reply.timedOut = true;
            Judged(*lookup, reply);
        }
        MaybeFinish();
    });
}

NameVerifier::~NameVerifier()
{
    cancel();
}

void NameVerifier::start(const QUrl &resolver, const QList<PublishedName> &names,
                         std::chrono::milliseconds limit)
{
    cancel();
    m_active = true;
    m_names = names;
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (const auto &[type, published] :
             {std::pair{kDnsTypeA, names[i].ipv4}, std::pair{kDnsTypeAaaa, names[i].ipv6}}) {
            if (published.isEmpty())
                continue;
            auto lookup = std::make_unique<Lookup>();
            lookup->name = i;
            lookup->type = type;
            lookup->published = published;
            lookup->exchange = new HttpExchange(this);
            Lookup *raw = lookup.get();
            m_lookups.push_back(std::move(lookup));
            const QByteArray query = DnsQuery(names[i].hostname, type);
            if (query.isEmpty()) {
                raw->result =
                    RecordCheck{PageCheck::Unreachable, CheckText::tr("kein gültiger DNS-Name"), 0};
                continue;
            }
            connect(raw->exchange, &HttpExchange::ended, this,
                    [this, raw, generation = m_generation](const ServiceReply &reply) {
                        if (generation != m_generation)
                            return;
                        Judged(*raw, reply);
                        MaybeFinish();
                    });
            // POST: no cache on the way may keep an answer under the URL.
            raw->exchange->start(m_inet.Manager(), DohRequest(resolver), "POST", query);
        }
    }
    m_limit.start(limit);
    // Nothing asked (or nothing that could be): the end still comes later.
    PostIfCurrent(this, m_generation, [this] { MaybeFinish(); });
}

void NameVerifier::cancel()
{
    ++m_generation;
    m_active = false;
    m_limit.stop();
    for (const std::unique_ptr<Lookup> &lookup : m_lookups) {
        lookup->exchange->abort();
        // It may be the one delivering right now.
        lookup->exchange->deleteLater();
    }
    m_lookups.clear();
}

void NameVerifier::Judged(Lookup &lookup, const ServiceReply &reply)
{
    lookup.result =
        JudgeNameReply(reply, m_names[lookup.name].hostname, lookup.type, lookup.published);
}

void NameVerifier::MaybeFinish()
{
    if (!m_active ||
        std::any_of(m_lookups.cbegin(), m_lookups.cend(),
                    [](const std::unique_ptr<Lookup> &lookup) { return !lookup->result; }))
        return;
    QList<NameCheck> checks;
    quint32 staleTtl = 0;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        QList<RecordCheck> records;
        for (const std::unique_ptr<Lookup> &lookup : m_lookups) {
            if (lookup->name != i)
                continue;
            records << *lookup->result;
            if (lookup->result->check == PageCheck::Mismatch)
                staleTtl = std::max(staleTtl, lookup->result->ttl);
        }
        if (!records.isEmpty())
            checks << CombineRecordChecks(m_names[i].hostname, records);
    }
    m_names.clear();
    cancel();
    emit finished(checks, staleTtl);
}
