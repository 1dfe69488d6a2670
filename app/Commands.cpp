// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "CommandLine.h"
#include "InetCtrl.h"
#include "InstanceLock.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SettingNames.h"
#include "SettingsControls.h"
#include "ShutdownSignals.h"
#include "common.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTextStream>
#include <QThread>

#include <cstdio>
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

void LogUnreadable(const StoredSettings &stored)
{
    for (const QString &key : stored.unreadable)
        WriteLogLine(UnreadableSettingText(key));
}

// The engine on the stored settings: what the window's run has, without the window.
struct Engine
{
    Engine(const StoredSettings &stored, bool active)
        : controls(stored, active, &WriteLogLine), publisher(controls, inet), tick(publisher)
    {
        tick.takeStored(stored);
    }

    SettingsControls controls;
    InetCtrl inet;
    Publisher publisher;
    PublisherTick tick; // started by the service; a single publication needs no schedule
};

} // namespace

void WriteLogLine(const QString &text)
{
    WriteError(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
               text);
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
                     CommandText::tr("Homeflag beginnt mit leeren Angaben."));
    else
        KeepInstallationId(stored.installationId);
    LogUnreadable(stored);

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
    engine.tick.start();
    return QCoreApplication::exec();
}

int RunPublish(bool trust, const QString &fingerprint)
{
    // May store a certificate, a host key or a leftover file.
    ProtectAppSettings();
    const StoredSettings stored = LoadSettings();
    if (!stored.readProblem.isEmpty()) {
        WriteLogLine(UnreadableSettingsText(stored.readProblem));
        return 1;
    }
    LogUnreadable(stored);
    Engine engine(stored, StoredPublisherActive());
    engine.controls.TrustAsTold(trust, fingerprint);
    Publisher &publisher = engine.publisher;
    QEventLoop waiting;
    QObject::connect(&publisher, &Publisher::PublicationEnded, &waiting, &QEventLoop::quit);
    // The end of the run below cancels the publication and waits for its
    // clean-up on the server. A signal comes only while events run.
    WatchShutdownSignals([loop = QPointer<QEventLoop>(&waiting)] {
        if (loop)
            loop->quit();
    });
    publisher.PublishCurrentIp(true);
    // It may have ended at once (incomplete data, no wrapper file): the
    // status text has told why.
    if (publisher.PublicationRunning())
        waiting.exec();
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
    LockHolder holder;
    const std::unique_ptr<QLockFile> lock = LockAfterOthers(holder);
    if (!lock) {
        if (HomeflagRunMode(holder.commandLine) == RunMode::ConfigSet)
            WriteError(CommandText::tr("Ein anderes \"homeflag config set\" (Prozess %1) ändert "
                                       "die Einstellungen und ist nach %2 Sekunden noch nicht "
                                       "fertig. Versuchen Sie es noch einmal, wenn es beendet "
                                       "ist.")
                           .arg(holder.pid)
                           .arg(kLockWaitSeconds));
        else
            WriteError(CommandText::tr("Homeflag läuft für diesen Benutzer bereits (%1). Beenden "
                                       "Sie es zuerst; es würde die Einstellung an seinem Ende "
                                       "überschreiben.")
                           .arg(HolderText(holder)));
        return 1;
    }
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
    else if (group == SettingGroup::Invite)
        saved = SaveInviteSettingsFrom(stored, &error);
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
