// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"
#include "HttpExchange.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class InetCtrl;

// One record's lookup: what a resolver's reply to the query for the name's
// A (type 1) or AAAA (type 28) record says about the address published.
// Verified when the reply holds that address and no other: a second, old
// address would reach some of the world still. text: why not, in German.
// ttl: how long the resolver may keep serving an old answer.
struct RecordCheck
{
    PageCheck check = PageCheck::Unreachable;
    QString text;
    quint32 ttl = 0;
};
RecordCheck JudgeNameReply(const ServiceReply &reply, const QString &hostname, quint16 type,
                           const QString &published);

// A name's verdict from its records' ones: a mismatch outweighs a lookup that
// came to nothing, which outweighs a match.
NameCheck CombineRecordChecks(const QString &hostname, const QList<RecordCheck> &records);

// Looks the names up at a DNS-over-HTTPS resolver, all records at once
// (HTTPS verified, the reply bounded, one time limit for all), and judges
// each; finished comes from the event loop.
class NameVerifier : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeLimit{20};

    NameVerifier(InetCtrl &inet, QObject *parent = nullptr);
    ~NameVerifier() override;

    void start(const QUrl &resolver, const QList<PublishedName> &names,
               std::chrono::milliseconds limit = kTimeLimit);
    void cancel();
    bool running() const { return m_active; }

signals:
    // staleTtl: the longest a resolver may keep an old answer it gave.
    void finished(const QList<NameCheck> &names, quint32 staleTtl);

private:
    struct Lookup
    {
        qsizetype name = 0; // index in m_names
        quint16 type = 0;
        QString published;
        HttpExchange *exchange = nullptr; // a child, deleted later: it may be delivering
        std::optional<RecordCheck> result;
    };
    void Judged(Lookup &lookup, const ServiceReply &reply);
    void MaybeFinish();

    InetCtrl &m_inet;
    QTimer m_limit;
    QList<PublishedName> m_names;
    std::vector<std::unique_ptr<Lookup>> m_lookups;
    quint64 m_generation = 0;
    bool m_active = false;
};
