// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsSchedule.h"
#include "PublicationTarget.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class InetCtrl;


// The records the names keep, as addresses to learn.
NeededAddresses DnsNeeds(const QList<DnsName> &names);

// The DNS names of one publication, one after another: each is planned
// (DnsSchedule), sent by its provider if due, its result recorded in the
// state file at once, so that a run that ends meanwhile forgets nothing.
class DnsTarget : public PublicationTarget
{
    Q_OBJECT

public:
    DnsTarget(QList<DnsName> names, InetCtrl &client, std::function<QDateTime()> clock,
              QObject *parent = nullptr);
    ~DnsTarget() override;

    // Replaceable for tests: where the state lives, each update's time limit.
    QString StatePath = DnsStateFilePath();
    std::chrono::milliseconds Limit = std::chrono::seconds(60);

    NeededAddresses Needs() const override;
    void Start(const QString &ipv4, const QString &ipv6, bool manual) override;
    void Cancel() override;

private:
    void Next();
    void Sent(const DnsResult &result);
    // One name's share of the result.
    void Note(const DnsName &name, TargetResult::Kind kind, const QString &text, bool retry = false,
              const QDateTime &due = {});
    // The name's addresses as its provider holds them now, for their check.
    void Published(const DnsName &name);

    const QList<DnsName> m_names;
    InetCtrl &m_client;
    std::function<QDateTime()> m_clock;
    QString m_ipv4;
    QString m_ipv6;
    bool m_manual = false;
    qsizetype m_next = 0;
    quint64 m_generation = 0; // a cancel or a new start drops what was posted
    QHash<QString, DnsNameState> m_states;
    DnsProvider *m_provider = nullptr; // the running update
    DnsAddresses m_sent;
    QStringList m_texts;
    TargetResult m_result;
};
