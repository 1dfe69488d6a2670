// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "CommandLine.h"
#include "DnsProvider.h"
#include "DnsSchedule.h"
#include "DnsTrial.h"
#include "DynIpMod.h"
#include "FollowUp.h"
#include "History.h"
#include "InetCtrl.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "LogLine.h"
#include "PublicationSettings.h"
#include "ServiceEndpoints.h"
#include "SettingNames.h"
#include "SettingsControls.h"
#include "ShutdownSignals.h"
#include "UploadChild.h"
#include "common.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

namespace {

// The texts' context for the translation.
struct CommandText
{
    Q_DECLARE_TR_FUNCTIONS(Commands)
};

void WriteError(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

QString UnreadableSettingsText(const QString &problem)
{
    return CommandText::tr("Die Einstellungsdatei %1 kann nicht gelesen werden (%2).")
        .arg(AppSettingsPath(), problem);
}

// How long a start waits for another "config set" to let go of the lock.
constexpr int kLockWaitSeconds = 5;

// The lock; waits a few seconds while its holder is no window or service,
// which would hold it for their whole run: another "config set" is done in
// a moment, and an ownerless lock file is taken over once it is a second old.
std::unique_ptr<QLockFile> LockAfterOthers(LockHolder &holder)
{
    const QDeadlineTimer deadline(kLockWaitSeconds * 1000);
    for (;;) {
        std::unique_ptr<QLockFile> lock = LockSingleInstance(&holder);
        if (lock || deadline.hasExpired())
            return lock;
        const std::optional<RunMode> mode = HomeflagRunMode(holder.commandLine);
        if (mode == RunMode::Desktop || mode == RunMode::Headless)
            return lock;
        QThread::msleep(100);
    }
}

// Who holds the lock, as far as it is known.
QString HolderText(const LockHolder &holder)
{
    if (holder.pid == 0)
        return CommandText::tr("Sperrdatei ohne Prozessangabe");
    const std::optional<RunMode> mode = HomeflagRunMode(holder.commandLine);
    if (mode == RunMode::Desktop)
        return CommandText::tr("mit Fenster, Prozess %1").arg(holder.pid);
    if (mode == RunMode::Headless)
        return CommandText::tr("als Dienst, Prozess %1").arg(holder.pid);
    if (holder.commandLine.isEmpty())
        return CommandText::tr("Prozess %1").arg(holder.pid);
    return CommandText::tr("Prozess %1: %2")
        .arg(holder.pid)
        .arg(holder.commandLine.join(QLatin1Char(' ')));
}

// The lock for a change; nothing, the reason on standard error, while
// another Homeflag holds it. whileRunning: the text for a window or service
// that holds it (%1 which one).
std::unique_ptr<QLockFile> LockForChange(const QString &whileRunning)
{
    LockHolder holder;
    std::unique_ptr<QLockFile> lock = LockAfterOthers(holder);
    if (lock)
        return lock;
    if (HomeflagRunMode(holder.commandLine) == RunMode::ConfigSet)
        WriteError(CommandText::tr("Ein anderes \"homeflag config set\" (Prozess %1) ändert "
                                   "die Einstellungen und ist nach %2 Sekunden noch nicht "
                                   "fertig. Versuchen Sie es noch einmal, wenn es beendet "
                                   "ist.")
                       .arg(holder.pid)
                       .arg(kLockWaitSeconds));
    else
        WriteError(whileRunning.arg(HolderText(holder)));
    return lock;
}

void LogUnreadable(const StoredSettings &stored)
{
    for (const QString &key : stored.unreadable)
        WriteLogLine(UnreadableSettingText(key), StatusKind::Warning);
}

// The engine on the stored settings: what the window's run has, without the window.
struct Engine
{
    Engine(const StoredSettings &stored, bool active)
        : controls(stored, active, &WriteLogLine), publisher(controls, inet), tick(publisher),
          followUp(publisher, controls, inet)
    {
        tick.takeStored(stored);
    }

    SettingsControls controls;
    InetCtrl inet;
    Publisher publisher;
    PublisherTick tick; // started by the service; a single publication needs no schedule
    FollowUp followUp;
};

// The settings (by their names for "config set") without which nothing
// can be published; none when a DNS name is there to keep current.
QStringList MissingSettingNames(const PublicationSettings &settings)
{
    if (settings.Complete())
        return {};
    QStringList missing;
    if (settings.serverName.isEmpty())
        missing.append(QStringLiteral("server"));
    if (settings.userName.isEmpty())
        missing.append(QStringLiteral("user"));
    if (settings.wrapperFile.isEmpty())
        missing.append(QStringLiteral("wrapper"));
    if (settings.remoteName.isEmpty())
        missing.append(QStringLiteral("remote-name"));
    return missing;
}

} // namespace

void WriteLogLine(const QString &text, StatusKind kind)
{
    static const bool toJournal = StderrIsJournal();
    WriteError(LogLine(text, kind, toJournal, QDateTime::currentDateTime()));
}

int RunHeadless()
{
    LockHolder holder;
    const std::unique_ptr<QLockFile> lock = LockAfterOthers(holder);
    if (!lock) {
        WriteError(CommandText::tr("Homeflag läuft für diesen Benutzer bereits (%1). Dieser "
                                   "Start endet.")
                       .arg(HolderText(holder)));
        return 1;
    }
    ProtectAppSettings();
    const StoredSettings stored = LoadSettings();
    const bool active = StoredPublisherActive();
    WriteLogLine(CommandText::tr("Homeflag läuft ohne Fenster, Einstellungen aus %1")
                     .arg(AppSettingsPath()));
    if (!stored.readProblem.isEmpty())
        WriteLogLine(UnreadableSettingsText(stored.readProblem) + QLatin1Char(' ') +
                         CommandText::tr("Homeflag beginnt mit leeren Angaben."),
                     StatusKind::Warning);
    else
        KeepInstallationId(stored.installationId);
    LogUnreadable(stored);

    // Each upload runs in a child process: libcurl and OpenSSL, loaded for
    // an upload a day, would hold 7 MiB more than the whole service for the
    // rest of its run, and OpenSSL stays mapped even after libcurl's unload.
    RunUploadsInChild(QCoreApplication::applicationFilePath());
    Engine engine(stored, active);
    Publisher &publisher = engine.publisher;
    if (!active)
        WriteLogLine(CommandText::tr("Automatisches IP-Publishing ist NICHT aktiviert"));
    else if (stored.updateType & 1)
        WriteLogLine(CommandText::tr("Automatisches IP-Publishing: alle %1 Minuten")
                         .arg(stored.ftp[PublisherControls::IntervalMinutes]));
    else
        WriteLogLine(CommandText::tr("Automatisches IP-Publishing: nach jeder Adressänderung"));

    WatchShutdownSignals([&] {
        engine.tick.stop();
        publisher.EndOfRun();
        WriteLogLine(CommandText::tr("Homeflag beendet"));
        QCoreApplication::quit();
    });
    // A service nobody has set up yet would otherwise say nothing at all.
    if (const QStringList missing = MissingSettingNames(ReadPublicationSettings(engine.controls));
        !missing.isEmpty())
        WriteLogLine(CommandText::tr("Homeflag ist noch nicht eingerichtet, es fehlt: %1. "
                                     "Einstellen mit \"homeflag config set NAME WERT\" (das "
                                     "Passwort mit \"homeflag config set password -\") oder "
                                     "einen DNS-Namen mit \"homeflag dns add\", dann "
                                     "\"homeflag config set active 1\" und \"systemctl --user "
                                     "restart homeflag\".")
                         .arg(missing.join(QStringLiteral(", "))),
                     StatusKind::Warning);
    engine.tick.start();
    return QCoreApplication::exec();
}

int RunPublish(bool trust, const QString &fingerprint)
{
    // May store a certificate, a host key or a leftover file.
    ProtectAppSettings();
    const StoredSettings stored = LoadSettings();
    if (!stored.readProblem.isEmpty()) {
        WriteLogLine(UnreadableSettingsText(stored.readProblem), StatusKind::Error);
        return 1;
    }
    LogUnreadable(stored);
    Engine engine(stored, StoredPublisherActive());
    engine.controls.TrustAsTold(trust, fingerprint);
    Publisher &publisher = engine.publisher;
    publisher.OneShot = true; // nothing here is tried again
    QEventLoop waiting;
    QObject::connect(&publisher, &Publisher::PublicationEnded, &waiting, &QEventLoop::quit);
    // The end of the run below cancels the publication and waits for its
    // clean-up on the server. A signal comes only while events run.
    QEventLoop following;
    bool stopped = false;
    WatchShutdownSignals([&stopped, loop = QPointer<QEventLoop>(&waiting),
                          after = QPointer<QEventLoop>(&following)] {
        stopped = true;
        if (loop)
            loop->quit();
        if (after)
            after->quit();
    });
    publisher.PublishCurrentIp(true);
    // It may have ended at once (incomplete data, no wrapper file): the
    // status text has told why.
    if (publisher.PublicationRunning())
        waiting.exec();
    // Its check and its hook: their results belong to this run.
    QObject::connect(&engine.followUp, &FollowUp::Idle, &following, &QEventLoop::quit);
    if (engine.followUp.Busy() && !stopped)
        following.exec();
    publisher.EndOfRun();
    // Every target: the page up, each DNS name current.
    return publisher.LastPublicationSucceeded() ? 0 : 1;
}

int RunConfigShow()
{
    const StoredSettings stored = LoadSettings();
    if (!stored.readProblem.isEmpty()) {
        WriteError(UnreadableSettingsText(stored.readProblem));
        return 1;
    }
    QTextStream out(stdout);
    // A value that could not be read is left out rather than shown empty.
    for (const NamedSetting &setting : ShownSettings(stored, StoredPublisherActive())) {
        if (!stored.unreadable.contains(StoredKeyOfSetting(setting.name)))
            out << setting.name << QLatin1Char('=') << setting.value << Qt::endl;
    }
    for (const QString &key : stored.unreadable)
        WriteError(UnreadableSettingText(key));
    return stored.unreadable.isEmpty() ? 0 : 1;
}

int RunConfigSet(const QString &name, const QString &given)
{
    const SettingGroup group = GroupOfSetting(name);
    StoredSettings stored;
    bool active = false;
    // The name first, so that a typing error never waits for standard input.
    QString reason;
    if (group == SettingGroup::None) {
        ApplySetting(stored, active, name, QString(), &reason);
        WriteError(reason);
        return 2;
    }
    // Still taken, as scripts may rely on it; but anyone can read it in the
    // process list, and it stays in the shell's history.
    if (IsPasswordSetting(name) && given != QLatin1String("-") && !TrimBlanks(given).isEmpty())
        WriteError(CommandText::tr("Warnung: Ein Passwort auf der Befehlszeile steht für andere "
                                   "Benutzer lesbar in der Prozessliste und bleibt in der "
                                   "History der Shell. Sicherer: homeflag config set %1 - "
                                   "(liest es von der Standardeingabe).")
                       .arg(name));
    // The running program writes its settings at its end, over this value.
    const std::unique_ptr<QLockFile> lock =
        LockForChange(CommandText::tr("Homeflag läuft für diesen Benutzer bereits (%1). Beenden "
                                      "Sie es zuerst; es würde die Einstellung an seinem Ende "
                                      "überschreiben."));
    if (!lock)
        return 1;
    ProtectAppSettings();
    QString value = given;
    if (given == QLatin1String("-")) {
        std::string line;
        std::getline(std::cin, line);
        value = QString::fromLocal8Bit(line);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
    }
    stored = LoadSettings();
    if (!stored.readProblem.isEmpty()) {
        WriteError(UnreadableSettingsText(stored.readProblem));
        return 1;
    }
    // A value of its own may replace a spoilt one; one of several in a key
    // may not, as it would write the others' defaults over their text.
    const QString key = StoredKeyOfSetting(name);
    if (stored.unreadable.contains(key)) {
        if (SettingsInKey(key).size() > 1) {
            WriteError(CommandText::tr("%1 wird nicht gesetzt, da der Eintrag %2 auch die "
                                       "übrigen Werte darin hält:")
                           .arg(name, key));
            WriteError(UnreadableSettingText(key));
            return 1;
        }
        stored.unreadable.removeAll(key);
    }
    active = StoredPublisherActive();
    if (!ApplySetting(stored, active, name, value, &reason)) {
        WriteError(reason);
        return 2;
    }
    QString error;
    bool saved = false;
    if (group == SettingGroup::Active)
        saved = SavePublisherActive(active, &error);
    else if (group == SettingGroup::Source)
        saved = SaveAddressSource(stored.addressSource, &error);
    else if (group == SettingGroup::Invite)
        saved = SaveInviteSettingsFrom(stored, &error);
    else if (group == SettingGroup::Advanced)
        saved = SaveAdvancedSettings(stored, &error);
    else
        saved = SaveMainSettings(stored, &error);
    if (!saved) {
        WriteError(CommandText::tr("Die Einstellungen konnten nicht gespeichert werden: %1 (%2)")
                       .arg(AppSettingsPath(), error));
        return 1;
    }
    for (const QString &other : stored.unreadable)
        WriteError(UnreadableSettingText(other));
    return 0;
}

namespace {

QString DnsRunningText()
{
    return CommandText::tr("Homeflag läuft für diesen Benutzer bereits (%1). Beenden Sie es "
                           "zuerst; es liest die DNS-Namen bei seinem Start und sendet ihre "
                           "Updates selbst.");
}

// One line of standard input, without its line break.
QString InputLine()
{
    std::string line;
    std::getline(std::cin, line);
    QString value = QString::fromLocal8Bit(line);
    if (value.endsWith(QLatin1Char('\r')))
        value.chop(1);
    return value;
}

// The settings for a DNS command; nothing, the reason told, when the file
// cannot be read.
std::optional<StoredSettings> LoadForDns()
{
    StoredSettings stored = LoadSettings();
    if (!stored.readProblem.isEmpty()) {
        WriteError(UnreadableSettingsText(stored.readProblem));
        return std::nullopt;
    }
    return stored;
}

qsizetype IndexOfDnsName(const StoredSettings &stored, const QString &hostname)
{
    for (qsizetype i = 0; i < stored.dnsNames.size(); ++i) {
        if (stored.dnsNames[i].hostname == hostname)
            return i;
    }
    return -1;
}

// A name that is not among the readable ones: damaged (1) or not there (2).
int DnsNameMissing(const StoredSettings &stored, const QString &hostname, const QString &typed)
{
    if (stored.unreadable.contains(DnsNameKey(hostname))) {
        WriteError(UnreadableSettingText(DnsNameKey(hostname)));
        return 1;
    }
    WriteError(CommandText::tr("Der DNS-Name \"%1\" ist nicht eingetragen (homeflag dns list).")
                   .arg(TrimBlanks(typed)));
    return 2;
}

bool SaveDnsNamesTold(const StoredSettings &stored)
{
    QString error;
    if (SaveDnsNames(stored, &error))
        return true;
    WriteError(CommandText::tr("Die Einstellungen konnten nicht gespeichert werden: %1 (%2)")
                   .arg(AppSettingsPath(), error));
    return false;
}

// The loop that waits now, and whether the system asked the program to end.
QPointer<QEventLoop> &WaitingLoop()
{
    static QPointer<QEventLoop> loop;
    return loop;
}

bool &EndAsked()
{
    static bool asked = false;
    return asked;
}

// Runs the loop until quit, or until the system asks the program to end:
// false then.
bool WaitFor(QEventLoop &loop, const std::function<void()> &start)
{
    // The first call sets the handler for the whole run.
    WatchShutdownSignals([] {
        EndAsked() = true;
        if (WaitingLoop())
            WaitingLoop()->quit();
    });
    if (EndAsked())
        return false;
    WaitingLoop() = &loop;
    start();
    loop.exec();
    WaitingLoop() = nullptr;
    return !EndAsked();
}

} // namespace

int RunDnsList()
{
    const std::optional<StoredSettings> stored = LoadForDns();
    if (!stored)
        return 1;
    const QHash<QString, DnsNameState> states = ReadDnsState(DnsStateFilePath());
    QTextStream out(stdout);
    if (stored->dnsNames.isEmpty() && stored->unreadable.isEmpty())
        out << CommandText::tr("Keine DNS-Namen eingetragen.") << Qt::endl;
    for (const DnsName &name : stored->dnsNames) {
        out << name.hostname << Qt::endl;
        out << "  "
            << CommandText::tr("Anbieter: %1 (%2)")
                   .arg(name.provider, DnsProviderTitle(name.provider))
            << Qt::endl;
        out << "  " << CommandText::tr("Einträge: %1").arg(DnsRecordsWord(name)) << Qt::endl;
        if (!name.user.isEmpty())
            out << "  " << CommandText::tr("Benutzer: %1").arg(name.user) << Qt::endl;
        out << "  "
            << CommandText::tr("Server: %1").arg(name.baseUrl.toString(QUrl::RemoveUserInfo))
            << Qt::endl;
        if (name.allowCreate)
            out << "  " << CommandText::tr("Legt einen fehlenden Eintrag an (--allow-create)")
                << Qt::endl;
        if (name.bothInMyip)
            out << "  " << CommandText::tr("Beide Adressen in myip= (--both-in-myip)") << Qt::endl;
        const auto state = states.constFind(DnsStateKey(name));
        if (state == states.cend() || !state->lastRequest.isValid())
            out << "  " << CommandText::tr("Letztes Ergebnis: noch keines") << Qt::endl;
        else
            out << "  "
                << CommandText::tr("Letztes Ergebnis: %1 (%2)")
                       .arg(OneLine(state->result), state->lastRequest.toLocalTime().toString(
                                                        QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                << Qt::endl;
    }
    for (const QString &key : stored->unreadable) {
        if (!HostnameOfDnsKey(key).isEmpty())
            WriteError(UnreadableSettingText(key));
    }
    return std::any_of(stored->unreadable.cbegin(), stored->unreadable.cend(),
                       [](const QString &key) { return !HostnameOfDnsKey(key).isEmpty(); })
               ? 1
               : 0;
}

int RunDnsAdd(const QString &typed, const Invocation::DnsOptions &options)
{
    DnsName name;
    name.provider = options.provider.trimmed().toLower();
    name.hostname = NormalizedDnsHostname(typed);
    if (name.hostname.isEmpty())
        name.hostname = TrimBlanks(typed); // for the reason below
    name.user = TrimBlanks(options.user);
    name.allowCreate = options.allowCreate;
    name.bothInMyip = options.bothInMyip;
    const bool serverGiven = !options.server.trimmed().isEmpty();
    name.baseUrl =
        serverGiven ? QUrl(options.server.trimmed(), QUrl::StrictMode) : DnsBaseUrl(name.provider);
    if (!options.records.isEmpty() && !SetDnsRecords(name, options.records)) {
        WriteError(CommandText::tr("--records ist a, aaaa oder both."));
        return 2;
    }
    // Checked before anything waits for standard input.
    if (const QString problem = DnsNameProblem(name, serverGiven); !problem.isEmpty()) {
        WriteError(problem);
        return 2;
    }
    const std::unique_ptr<QLockFile> lock = LockForChange(DnsRunningText());
    if (!lock)
        return 1;
    ProtectAppSettings();
    if (options.secretFromInput) {
        name.secret = InputLine();
        if (const QString problem = StoredTextProblem(name.secret); !problem.isEmpty()) {
            WriteError(problem);
            return 2;
        }
        if (name.secret.isEmpty()) {
            WriteError(CommandText::tr("Auf der Standardeingabe kam kein Passwort oder Token."));
            return 2;
        }
    }
    std::optional<StoredSettings> stored = LoadForDns();
    if (!stored)
        return 1;
    const qsizetype existing = IndexOfDnsName(*stored, name.hostname);
    if (!options.secretFromInput) {
        // A name replaced without a new secret keeps its own.
        if (existing < 0) {
            WriteError(CommandText::tr("Es fehlt das Passwort oder der Token: --secret - liest "
                                       "es von der Standardeingabe."));
            return 2;
        }
        name.secret = stored->dnsNames[existing].secret;
    }
    if (existing >= 0)
        stored->dnsNames[existing] = name;
    else
        stored->dnsNames.append(name);
    // Given anew in full, a damaged entry may be replaced.
    stored->unreadable.removeAll(DnsNameKey(name.hostname));
    if (!SaveDnsNamesTold(*stored))
        return 1;
    // The service's sandbox may write the state folder but cannot make it.
    QDir().mkpath(QFileInfo(DnsStateFilePath()).path());
    return 0;
}

int RunDnsRemove(const QString &typed)
{
    const std::unique_ptr<QLockFile> lock = LockForChange(DnsRunningText());
    if (!lock)
        return 1;
    ProtectAppSettings();
    std::optional<StoredSettings> stored = LoadForDns();
    if (!stored)
        return 1;
    const QString hostname = NormalizedDnsHostname(typed);
    const qsizetype existing = IndexOfDnsName(*stored, hostname);
    const QString key = DnsNameKey(hostname);
    // Removing a damaged entry is what its text asks for.
    if (existing < 0 && (hostname.isEmpty() || !stored->unreadable.contains(key)))
        return DnsNameMissing(*stored, hostname, typed);
    const QString stateKey = existing >= 0 ? DnsStateKey(stored->dnsNames[existing]) : QString();
    if (existing >= 0)
        stored->dnsNames.removeAt(existing);
    stored->unreadable.removeAll(key);
    if (!SaveDnsNamesTold(*stored))
        return 1;
    // Its state would only confuse a name of the same spelling added later.
    if (!stateKey.isEmpty())
        ForgetDnsStates(DnsStateFilePath(), {stateKey});
    return 0;
}

int RunDnsTest(const QString &typed)
{
    // The service would record its own updates in the same state.
    const std::unique_ptr<QLockFile> lock = LockForChange(DnsRunningText());
    if (!lock)
        return 1;
    const std::optional<StoredSettings> stored = LoadForDns();
    if (!stored)
        return 1;
    const QString hostname = NormalizedDnsHostname(typed);
    const qsizetype index = IndexOfDnsName(*stored, hostname);
    if (index < 0)
        return DnsNameMissing(*stored, hostname, typed);
    const DnsName &name = stored->dnsNames[index];

    InetCtrl inet;
    DnsTrial trial(inet);
    QTextStream out(stdout);
    QObject::connect(&trial, &DnsTrial::Told, [&out](const QString &line, bool error) {
        if (error)
            WriteError(line);
        else
            out << line << Qt::endl;
    });
    QEventLoop loop;
    bool taken = false;
    QObject::connect(&trial, &DnsTrial::Finished, &loop, [&](bool ended) {
        taken = ended;
        loop.quit();
    });
    if (!WaitFor(loop, [&] { trial.Start(name, (stored->accessType & 1) != 0); })) {
        trial.Cancel();
        return 1;
    }
    return taken ? 0 : 1;
}

namespace {

QString LocalTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString AddressesText(const PublicationRecord &record)
{
    QStringList addresses;
    for (const QString &address : {record.ipv4, record.ipv6}) {
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses.isEmpty() ? QStringLiteral("-") : addresses.join(QLatin1Char(' '));
}

QString TargetsText(const PublicationRecord &record)
{
    QStringList targets;
    for (const PublicationRecord::TargetOutcome &target : record.targets) {
        QString text = target.target + QStringLiteral(": ") + TargetResultText(target.result);
        if (target.result == PublicationRecord::TargetOutcome::Result::Failed &&
            !target.reason.isEmpty())
            text += QStringLiteral(" (") + OneLine(target.reason) + QLatin1Char(')');
        targets << text;
    }
    return targets.join(QStringLiteral("; "));
}

QString CheckLine(PageCheck check, const QString &text)
{
    return text.isEmpty() ? PageCheckText(check)
                          : PageCheckText(check) + QStringLiteral(" (") + text + QLatin1Char(')');
}

QString NamesLine(const QList<NameCheck> &names)
{
    QStringList lines;
    for (const NameCheck &name : names)
        lines << NameCheckLine(name);
    return lines.join(QStringLiteral("; "));
}

// One entry on one line, for people.
QString HistoryText(const HistoryEntry &entry)
{
    const QString time = LocalTime(entry.record.time);
    switch (entry.kind) {
    case HistoryEntry::Kind::Check: {
        QStringList parts;
        if (entry.check != PageCheck::None)
            parts << CommandText::tr("erneute Prüfung der Seite: %1")
                         .arg(CheckLine(entry.check, entry.checkText));
        if (!entry.names.isEmpty())
            parts
                << CommandText::tr("erneute Prüfung der DNS-Namen: %1").arg(NamesLine(entry.names));
        return time + QStringLiteral("  ") + parts.join(QStringLiteral("; "));
    }
    case HistoryEntry::Kind::Hook:
        return entry.hookError.isEmpty()
                   ? CommandText::tr("%1  Hook: Ergebnis %2").arg(time).arg(entry.hookExit)
                   : CommandText::tr("%1  Hook: Ergebnis %2, %3")
                         .arg(time)
                         .arg(entry.hookExit)
                         .arg(OneLine(entry.hookError));
    case HistoryEntry::Kind::Publication:
        break;
    }
    QString line = QStringLiteral("%1  %2  %3  %4")
                       .arg(time, TriggerText(entry.record.trigger), AddressesText(entry.record),
                            TargetsText(entry.record));
    if (entry.check != PageCheck::None)
        line += QStringLiteral("; ") +
                CommandText::tr("Seite: %1").arg(CheckLine(entry.check, entry.checkText));
    if (!entry.names.isEmpty())
        line +=
            QStringLiteral("; ") + CommandText::tr("DNS-Prüfung: %1").arg(NamesLine(entry.names));
    if (entry.addressChanged)
        line += QStringLiteral("  ") + CommandText::tr("<- neue Adresse");
    return line;
}

QJsonObject EntryJson(const HistoryEntry &entry)
{
    return QJsonDocument::fromJson(HistoryLine(entry)).object();
}

} // namespace

int RunHistory(bool json, int count)
{
    const QList<HistoryEntry> entries = ReadHistory(HistoryFilePath());
    QTextStream out(stdout);
    QJsonArray array;
    for (qsizetype i = entries.size() - 1; i >= 0 && i >= entries.size() - count; --i) {
        if (json)
            array.append(EntryJson(entries[i]));
        else
            out << HistoryText(entries[i]) << Qt::endl;
    }
    if (json)
        out << QJsonDocument(array).toJson(QJsonDocument::Indented);
    return 0;
}

int RunStatus(bool json)
{
    const StoredSettings stored = LoadSettings();
    const std::optional<HistoryEntry> last = LastPublication(ReadHistory(HistoryFilePath()));
    MonitorFacts facts;
    facts.pageUrlSet = !TrimBlanks(stored.pageUrl).isEmpty();
    facts.byTimer = (stored.updateType & 1) != 0;
    facts.intervalMinutes = stored.intervalSeconds / 60;
    if (last) {
        facts.any = true;
        facts.time = last->record.time;
        // The names' lookups have their own verdict.
        HistoryEntry publication = *last;
        publication.names.clear();
        facts.succeeded = !publication.Failed();
        facts.verified = last->check == PageCheck::Verified;
        facts.namesWrong =
            std::any_of(last->names.cbegin(), last->names.cend(),
                        [](const NameCheck &name) { return name.check != PageCheck::Verified; });
    }
    const MonitorVerdict verdict = JudgeMonitor(facts, QDateTime::currentDateTimeUtc());
    QTextStream out(stdout);
    if (json) {
        QJsonObject status = last ? EntryJson(*last) : QJsonObject();
        status.remove(QStringLiteral("kind"));
        status.insert(QStringLiteral("ok"), verdict.exitCode == 0);
        status.insert(QStringLiteral("reason"), verdict.reason);
        out << QJsonDocument(status).toJson(QJsonDocument::Indented);
        return verdict.exitCode;
    }
    if (last) {
        const PublicationRecord &record = last->record;
        out << CommandText::tr("Adressen: %1").arg(AddressesText(record)) << Qt::endl;
        out << CommandText::tr("Letzte Veröffentlichung: %1 (%2)")
                   .arg(LocalTime(record.time), TriggerText(record.trigger))
            << Qt::endl;
        for (const PublicationRecord::TargetOutcome &target : record.targets)
            out << QStringLiteral("  ") << target.target << QStringLiteral(": ")
                << TargetResultText(target.result)
                << (target.reason.isEmpty() ? QString()
                                            : QStringLiteral(" - ") + OneLine(target.reason))
                << Qt::endl;
        if (last->check != PageCheck::None)
            out << CommandText::tr("Prüfung der Seite: %1")
                       .arg(CheckLine(last->check, last->checkText))
                << Qt::endl;
        if (!last->names.isEmpty())
            out << CommandText::tr("Prüfung der DNS-Namen:") << Qt::endl;
        for (const NameCheck &name : last->names)
            out << QStringLiteral("  ") << NameCheckLine(name) << Qt::endl;
        if (record.nextTry.isValid())
            out << CommandText::tr("Nächster Versuch: %1").arg(LocalTime(record.nextTry))
                << Qt::endl;
    }
    out << CommandText::tr("Ergebnis: %1").arg(verdict.reason) << Qt::endl;
    return verdict.exitCode;
}
