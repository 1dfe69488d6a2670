// SPDX-License-Identifier: GPL-3.0-or-later
#include "History.h"

#include "DnsSchedule.h"
#include "FileAppend.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

struct HistoryText
{
    Q_DECLARE_TR_FUNCTIONS(History)
};

// Rewritten once it holds this many more than the bound.
constexpr int kSlack = 100;

using Trigger = PublicationRecord::Trigger;
using Result = PublicationRecord::TargetOutcome::Result;

template <typename T> struct Words
{
    T value;
    const char *word;
};
constexpr Words<Trigger> kTriggers[] = {{Trigger::Manual, "manual"},
                                        {Trigger::Timer, "timer"},
                                        {Trigger::Change, "change"},
                                        {Trigger::Retry, "retry"}};
constexpr Words<Result> kResults[] = {{Result::Ok, "ok"},
                                      {Result::Unchanged, "unchanged"},
                                      {Result::Later, "later"},
                                      {Result::Failed, "failed"}};
constexpr Words<PageCheck> kChecks[] = {{PageCheck::None, ""},
                                        {PageCheck::Verified, "verified"},
                                        {PageCheck::Mismatch, "mismatch"},
                                        {PageCheck::Unreachable, "unreachable"}};
constexpr Words<HistoryEntry::Kind> kKinds[] = {{HistoryEntry::Kind::Publication, "publication"},
                                                {HistoryEntry::Kind::Check, "check"},
                                                {HistoryEntry::Kind::Hook, "hook"}};

template <typename T, size_t N> QString WordOf(const Words<T> (&table)[N], T value)
{
    for (const Words<T> &row : table) {
        if (row.value == value)
            return QString::fromLatin1(row.word);
    }
    return {};
}

template <typename T, size_t N>
std::optional<T> ValueOf(const Words<T> (&table)[N], const QString &word)
{
    for (const Words<T> &row : table) {
        if (word == QLatin1String(row.word))
            return row.value;
    }
    return std::nullopt;
}

QJsonValue Time(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(time.toUTC().toString(Qt::ISODateWithMs)) : QJsonValue();
}

QList<QByteArray> Lines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool HistoryEntry::Failed() const
{
    const auto bad = [](PageCheck c) {
        return c == PageCheck::Mismatch || c == PageCheck::Unreachable;
    };
    if (bad(check) || std::any_of(names.cbegin(), names.cend(),
                                  [&bad](const NameCheck &name) { return bad(name.check); }))
        return true;
    for (const PublicationRecord::TargetOutcome &target : record.targets) {
        if (target.result == Result::Failed)
            return true;
    }
    return false;
}

QString HistoryFilePath()
{
    return StateFolder() + QStringLiteral("/history.jsonl");
}

QByteArray HistoryLine(const HistoryEntry &entry)
{
    const PublicationRecord &record = entry.record;
    QJsonObject json{{QStringLiteral("time"), Time(record.time)},
                     {QStringLiteral("kind"), WordOf(kKinds, entry.kind)}};
    if (entry.kind == HistoryEntry::Kind::Publication) {
        QJsonArray targets;
        for (const PublicationRecord::TargetOutcome &target : record.targets)
            targets.append(QJsonObject{{QStringLiteral("target"), target.target},
                                       {QStringLiteral("result"), WordOf(kResults, target.result)},
                                       {QStringLiteral("reason"), target.reason}});
        json.insert(QStringLiteral("trigger"), WordOf(kTriggers, record.trigger));
        json.insert(QStringLiteral("ipv4"), record.ipv4);
        json.insert(QStringLiteral("ipv6"), record.ipv6);
        json.insert(QStringLiteral("targets"), targets);
        json.insert(QStringLiteral("succeeded"), record.succeeded);
        json.insert(QStringLiteral("status"), record.status);
        json.insert(QStringLiteral("nextTry"), Time(record.nextTry));
        json.insert(QStringLiteral("event"), EventWord(entry.event));
        json.insert(QStringLiteral("addressChanged"), entry.addressChanged);
    }
    if (entry.kind != HistoryEntry::Kind::Hook && entry.check != PageCheck::None) {
        json.insert(QStringLiteral("check"), WordOf(kChecks, entry.check));
        json.insert(QStringLiteral("checkText"), entry.checkText);
    }
    if (entry.kind != HistoryEntry::Kind::Hook && !entry.names.isEmpty()) {
        QJsonArray names;
        for (const NameCheck &name : entry.names)
            names.append(QJsonObject{{QStringLiteral("name"), name.hostname},
                                     {QStringLiteral("check"), WordOf(kChecks, name.check)},
                                     {QStringLiteral("text"), name.text}});
        json.insert(QStringLiteral("names"), names);
    }
    if (entry.kind == HistoryEntry::Kind::Hook) {
        json.insert(QStringLiteral("event"), EventWord(entry.event));
        json.insert(QStringLiteral("hookExit"), entry.hookExit);
        json.insert(QStringLiteral("hookError"), entry.hookError);
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HistoryEntry> HistoryEntryFromLine(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject json = document.object();
    const std::optional<HistoryEntry::Kind> kind =
        ValueOf(kKinds, json.value(QStringLiteral("kind")).toString());
    const QDateTime time =
        QDateTime::fromString(json.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    if (!kind || !time.isValid())
        return std::nullopt;
    HistoryEntry entry;
    entry.kind = *kind;
    PublicationRecord &record = entry.record;
    record.time = time;
    record.trigger = ValueOf(kTriggers, json.value(QStringLiteral("trigger")).toString())
                         .value_or(Trigger::Manual);
    record.ipv4 = json.value(QStringLiteral("ipv4")).toString();
    record.ipv6 = json.value(QStringLiteral("ipv6")).toString();
    for (const QJsonValue &value : json.value(QStringLiteral("targets")).toArray()) {
        const QJsonObject target = value.toObject();
        record.targets.append({target.value(QStringLiteral("target")).toString(),
                               ValueOf(kResults, target.value(QStringLiteral("result")).toString())
                                   .value_or(Result::Failed),
                               target.value(QStringLiteral("reason")).toString()});
    }
    record.succeeded = json.value(QStringLiteral("succeeded")).toBool();
    record.status = json.value(QStringLiteral("status")).toString();
    record.nextTry =
        QDateTime::fromString(json.value(QStringLiteral("nextTry")).toString(), Qt::ISODateWithMs);
    entry.event = EventFromWord(json.value(QStringLiteral("event")).toString())
                      .value_or(PublicationEvent::Unchanged);
    entry.addressChanged = json.value(QStringLiteral("addressChanged")).toBool();
    entry.check =
        ValueOf(kChecks, json.value(QStringLiteral("check")).toString()).value_or(PageCheck::None);
    entry.checkText = json.value(QStringLiteral("checkText")).toString();
    for (const QJsonValue &value : json.value(QStringLiteral("names")).toArray()) {
        const QJsonObject name = value.toObject();
        entry.names.append({name.value(QStringLiteral("name")).toString(),
                            ValueOf(kChecks, name.value(QStringLiteral("check")).toString())
                                .value_or(PageCheck::None),
                            name.value(QStringLiteral("text")).toString()});
    }
    entry.hookExit = json.value(QStringLiteral("hookExit")).toInt();
    entry.hookError = json.value(QStringLiteral("hookError")).toString();
    return entry;
}

QList<HistoryEntry> ReadHistory(const QString &path)
{
    QList<HistoryEntry> entries;
    for (const QByteArray &line : Lines(ReadSettingsFile(path).bytes)) {
        if (std::optional<HistoryEntry> entry = HistoryEntryFromLine(line))
            entries.append(*entry);
    }
    if (entries.size() > kHistoryBound)
        entries.remove(0, entries.size() - kHistoryBound);
    return entries;
}

bool AppendHistory(const QString &path, const HistoryEntry &entry, QString *reason, int bound)
{
    if (!MakeOwnFolderFor(path, reason))
        return false;
    // A line cut short by a crash ends with no line break: the next entry
    // starts on a line of its own, and only the damaged one is skipped.
    const SettingsFileContent content = ReadSettingsFile(path);
    QByteArray line = HistoryLine(entry);
    if (!content.bytes.isEmpty() && !content.bytes.endsWith('\n'))
        line.prepend('\n');
    if (!AppendToFile(path, line, reason))
        return false;
    if (content.bytes.count('\n') + 1 <= bound + kSlack)
        return true;
    QList<QByteArray> kept;
    for (const QByteArray &old : Lines(content.bytes + line)) {
        if (HistoryEntryFromLine(old))
            kept.append(old);
    }
    if (kept.size() > bound)
        kept.remove(0, kept.size() - bound);
    return ReplaceSettingsFile(path, kept.join('\n') + '\n', reason);
}

void MergeNameChecks(QList<NameCheck> &names, const QList<NameCheck> &later)
{
    for (const NameCheck &name : later) {
        const auto same = std::find_if(names.begin(), names.end(), [&name](const NameCheck &n) {
            return n.hostname == name.hostname;
        });
        if (same != names.end())
            *same = name;
        else
            names.append(name);
    }
}

std::optional<HistoryEntry> LastPublication(const QList<HistoryEntry> &entries)
{
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (entries[i].kind != HistoryEntry::Kind::Publication)
            continue;
        HistoryEntry last = entries[i];
        for (qsizetype j = i + 1; j < entries.size(); ++j) {
            if (entries[j].kind != HistoryEntry::Kind::Check)
                continue;
            // A later check looks again at what was wrong: the page, the
            // names, or both.
            if (entries[j].check != PageCheck::None) {
                last.check = entries[j].check;
                last.checkText = entries[j].checkText;
            }
            MergeNameChecks(last.names, entries[j].names);
        }
        return last;
    }
    return std::nullopt;
}

QString TriggerText(PublicationRecord::Trigger trigger)
{
    switch (trigger) {
    case Trigger::Manual:
        return HistoryText::tr("von Hand");
    case Trigger::Timer:
        return HistoryText::tr("Timer");
    case Trigger::Change:
        return HistoryText::tr("Adressänderung");
    case Trigger::Retry:
        break;
    }
    return HistoryText::tr("neuer Versuch");
}

QString TargetResultText(PublicationRecord::TargetOutcome::Result result)
{
    switch (result) {
    case Result::Ok:
        return HistoryText::tr("erfolgreich");
    case Result::Unchanged:
        return HistoryText::tr("unverändert");
    case Result::Later:
        return HistoryText::tr("später");
    case Result::Failed:
        break;
    }
    return HistoryText::tr("fehlgeschlagen");
}

QString PageCheckText(PageCheck check)
{
    switch (check) {
    case PageCheck::None:
        return {};
    case PageCheck::Verified:
        return HistoryText::tr("geprüft");
    case PageCheck::Mismatch:
        return HistoryText::tr("öffentliche Seite weicht ab");
    case PageCheck::Unreachable:
        break;
    }
    return HistoryText::tr("öffentliche Seite nicht abrufbar");
}

QString NameCheckLine(const NameCheck &name)
{
    QString line = name.hostname + QStringLiteral(": ") + NameCheckText(name.check);
    if (!name.text.isEmpty())
        line += QStringLiteral(" (") + name.text + QLatin1Char(')');
    return line;
}

QString NameCheckText(PageCheck check)
{
    switch (check) {
    case PageCheck::None:
        return {};
    case PageCheck::Verified:
        return HistoryText::tr("geprüft");
    case PageCheck::Mismatch:
        return HistoryText::tr("DNS-Name zeigt eine andere Adresse");
    case PageCheck::Unreachable:
        break;
    }
    return HistoryText::tr("DNS-Prüfung nicht möglich");
}
