// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsSchedule.h"

#include "SettingsFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool Due(const DnsRecordState &record, const QString &address, bool fresh, const QDateTime &now)
{
    if (address.isEmpty())
        return false; // nothing to send
    return fresh || !record.confirmed || record.address != address || !record.sentAt.isValid() ||
           record.sentAt.secsTo(now) >= kDnsRefreshSeconds;
}

// A record after an update: confirmed when the provider took it, else still
// due with the address that was to go.
void Note(DnsRecordState &record, const QString &address, bool due, bool done, const QDateTime &now)
{
    if (done)
        record = {address, now, true};
    else if (due)
        record = {address, now, false};
}

QJsonObject RecordJson(const DnsRecordState &record)
{
    return {{QStringLiteral("address"), record.address},
            {QStringLiteral("sentAt"), record.sentAt.toString(Qt::ISODate)},
            {QStringLiteral("confirmed"), record.confirmed}};
}

QDateTime Time(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    return time.isValid() ? time.toUTC() : QDateTime();
}

DnsRecordState RecordFrom(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    DnsRecordState record{json.value(QStringLiteral("address")).toString(),
                          Time(json.value(QStringLiteral("sentAt"))),
                          json.value(QStringLiteral("confirmed")).toBool()};
    // Without its time a confirmation is worth nothing: the refresh needs it.
    if (!record.sentAt.isValid())
        record.confirmed = false;
    return record;
}

} // namespace

QString DnsSettingsFingerprint(const DnsName &name)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each field with its length, so that no two settings run together.
    const auto add = [&hash](const QString &field) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':' + bytes);
    };
    add(name.provider);
    add(name.hostname.toLower());
    add(QString::number(int(name.keepA) | int(name.keepAAAA) << 1 | int(name.allowCreate) << 2 |
                        int(name.bothInMyip) << 3));
    add(name.user);
    add(name.secret);
    add(name.baseUrl.toString());
    return QString::fromLatin1(hash.result().toHex().left(8));
}

DnsPlan PlanDnsUpdate(const DnsNameState &state, const DnsName &name, const QString &ipv4,
                      const QString &ipv6, const QDateTime &now, bool manual)
{
    const bool fresh = state.fingerprint != DnsSettingsFingerprint(name);
    if (!fresh && state.stopped)
        return {DnsStep::Stopped, {}, {}, state.result};
    DnsAddresses addresses;
    addresses.ipv4 = name.keepA ? ipv4 : QString();
    addresses.ipv6 = name.keepAAAA ? ipv6 : QString();
    addresses.dueA = Due(state.a, addresses.ipv4, fresh, now);
    addresses.dueAAAA = Due(state.aaaa, addresses.ipv6, fresh, now);
    if (!addresses.dueA && !addresses.dueAAAA)
        return {DnsStep::NothingToDo,
                {},
                {},
                manual ? QCoreApplication::translate("DnsSchedule", "unverändert") : QString()};
    if (state.notBefore.isValid() && state.notBefore > now)
        return {DnsStep::SendLater,
                state.notBefore,
                {},
                QCoreApplication::translate("DnsSchedule", "ausgesetzt bis %1")
                    .arg(state.notBefore.toLocalTime().toString(QStringLiteral("HH:mm")))};
    if (state.lastRequest.isValid() && state.lastRequest.secsTo(now) < kDnsMinimumGapSeconds &&
        state.lastRequest <= now)
        return {DnsStep::SendLater,
                state.lastRequest.addSecs(kDnsMinimumGapSeconds),
                {},
                QCoreApplication::translate("DnsSchedule", "folgt in einer Minute")};
    return {DnsStep::SendNow, {}, addresses, {}};
}

DnsNameState AfterDnsUpdate(DnsNameState state, const DnsName &name, const DnsAddresses &sent,
                            const DnsResult &result, const QDateTime &now)
{
    const QString fingerprint = DnsSettingsFingerprint(name);
    if (state.fingerprint != fingerprint) {
        state.a = {};
        state.aaaa = {};
        state.stopped = false;
        state.fingerprint = fingerprint;
    }
    state.lastRequest = now;
    state.result = result.reason;
    Note(state.a, sent.ipv4, sent.dueA, result.doneA, now);
    Note(state.aaaa, sent.ipv6, sent.dueAAAA, result.doneAAAA, now);
    switch (result.outcome) {
    case DnsOutcome::Updated:
    case DnsOutcome::Unchanged:
        state.notBefore = {};
        break;
    case DnsOutcome::Stopped:
        state.stopped = true;
        break;
    case DnsOutcome::Wait:
        state.notBefore = result.notBefore;
        break;
    case DnsOutcome::Failed:
        break; // the retry schedule decides when
    }
    return state;
}

QString DnsStateKey(const DnsName &name)
{
    return name.provider + QLatin1Char(':') + name.hostname.toLower();
}

QString DnsStateFilePath()
{
    return StateFolder() + QStringLiteral("/dns-state.json");
}

QHash<QString, DnsNameState> ReadDnsState(const QString &path)
{
    QHash<QString, DnsNameState> states;
    const SettingsFileContent content = ReadSettingsFile(path);
    const QJsonObject names =
        QJsonDocument::fromJson(content.bytes).object().value(QStringLiteral("names")).toObject();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const QJsonObject json = it.value().toObject();
        DnsNameState state;
        state.a = RecordFrom(json.value(QStringLiteral("a")));
        state.aaaa = RecordFrom(json.value(QStringLiteral("aaaa")));
        state.lastRequest = Time(json.value(QStringLiteral("lastRequest")));
        state.notBefore = Time(json.value(QStringLiteral("notBefore")));
        state.fingerprint = json.value(QStringLiteral("fingerprint")).toString();
        state.stopped = json.value(QStringLiteral("stopped")).toBool();
        state.result = json.value(QStringLiteral("result")).toString();
        states.insert(it.key(), state);
    }
    return states;
}

bool WriteDnsState(const QString &path, const QHash<QString, DnsNameState> &states, QString *reason)
{
    QJsonObject names;
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        const DnsNameState &state = it.value();
        names.insert(
            it.key(),
            QJsonObject{{QStringLiteral("a"), RecordJson(state.a)},
                        {QStringLiteral("aaaa"), RecordJson(state.aaaa)},
                        {QStringLiteral("lastRequest"), state.lastRequest.toString(Qt::ISODate)},
                        {QStringLiteral("notBefore"), state.notBefore.toString(Qt::ISODate)},
                        {QStringLiteral("fingerprint"), state.fingerprint},
                        {QStringLiteral("stopped"), state.stopped},
                        {QStringLiteral("result"), state.result}});
    }
    if (!MakeOwnFolderFor(path, reason))
        return false;
    QString problem;
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("names"), names}})
                                 .toJson(QJsonDocument::Indented);
    if (ReplaceSettingsFile(path, bytes, &problem))
        return true;
    if (reason)
        *reason = problem;
    return false;
}

bool ForgetDnsStates(const QString &path, const QStringList &keys, QString *reason)
{
    QHash<QString, DnsNameState> states = ReadDnsState(path);
    qsizetype removed = 0;
    for (const QString &key : keys)
        removed += states.remove(key);
    return removed == 0 || WriteDnsState(path, states, reason);
}
