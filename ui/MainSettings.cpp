// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "MailInviteDlg.h"
#include "Main.h"
#include "ServerName.h"
#include "SettingKeys.h"
#include "Settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The stored keys that could not be read, each with what it holds.
QString UnreadableEntries(const QStringList &keys)
{
    // Each key becomes "key (what it holds)", in the order given. A key is first matched against
    // the fixed setting keys, then tried as a DNS-name key through HostnameOfDnsKey, and anything
    // left over gets the publisher label. For two keys the result is "A (x), B (y)", and an empty
    // list gives an empty string.
    QStringList entries;
    for (const QString &key : keys) {
        QString holds;
        if (key == kFtpKey)
            holds = Main::tr("Server, Verzeichnis, Benutzername, Passwort, Wrapper-Datei, Name auf "
                             "dem FTP-Server, Minuten");
        else if (key == kInviteDataKey)
            holds = Main::tr("Absender, Passwort, Empfänger und Nachricht der Einladungen");
        else if (key == kInviteSmtpKey)
            holds = Main::tr("Postausgangsserver der Einladungen");
        else if (key == kSpeedKey)
            holds = Main::tr("Kennung dieser Installation");
        else if (key == kInviteKey)
            holds = Main::tr("Einladungen per Email");
        else if (key == kAccessTypeKey)
            holds = Main::tr("Internetzugang");
        else if (key == kUpdateTypeKey)
            holds = Main::tr("IP-Update");
        else if (key == kPassiveKey)
            holds = Main::tr("Passives FTP");
        else if (!HostnameOfDnsKey(key).isEmpty())
            holds = Main::tr("DNS-Name %1").arg(HostnameOfDnsKey(key));
        else
            holds = Main::tr("Publisher aktiv des Dienstes");
        entries.append(QStringLiteral("%1 (%2)").arg(key, holds));
    }
    return entries.join(QStringLiteral(", "));
}

} // namespace

// Mode 1 fills the controls from the stored settings, 0 saves the main settings and -1 saves only
// the invite settings; any other value does nothing.
void Main::PersistSettings(int mode)
{
    if (mode == 1) {
        // One snapshot is loaded and every control below is filled from it, so they all show the
        // same read of the file.
        const StoredSettings stored = LoadSettings();
        // The seven FTP boxes map one to one onto stored.ftp[0..6].
        for (int i = 0; i < 7; ++i)
            FtpTB[i]->setText(stored.ftp[i]);
        InviteDialog()->SetTexts(stored.invite, stored.inviteSmtp);
        InviteViaEmailChk->setCheckState(stored.inviteChecked ? Qt::Checked : Qt::Unchecked);
        // "& 1" keeps the index at 0 or 1 for the two options whatever number was stored; a stored
        // 3, for example, selects option 1.
        AccessTypOpt[stored.accessType & 1]->setChecked(true);
        UpdateTypOpt[stored.updateType & 1]->setChecked(true);
        PassivChk->setCheckState(stored.passive ? Qt::Checked : Qt::Unchecked);
        Tick.takeStored(stored);
        // The unreadable keys are kept, and both save branches below pass this list on to their
        // save call.
        m_unreadable = stored.unreadable;
        m_dnsNames = stored.dnsNames;
        m_addressSource = stored.addressSource;
        // Runs after the DNS names and the address source above have been set.
        ShowDnsSummary();
        m_advanced = {stored.notifications, stored.hook, stored.pageUrl, stored.addressSource,
                      stored.dohUrl};
        // A problem reading the whole file takes precedence, and the single unreadable entries are
        // reported only when there is none, so at most one box appears per load.
        if (!stored.readProblem.isEmpty())
            MessageBox(tr("Die Einstellungsdatei") + QChar(13) + AppSettingsPath() + QChar(13) +
                           tr("kann nicht gelesen werden (%1).").arg(stored.readProblem) +
                           QChar(13) + QChar(13) +
                           tr("Homeflag beginnt mit leeren Angaben und überschreibt die Datei "
                              "nicht; Ihre Änderungen werden erst gespeichert, wenn sie wieder "
                              "lesbar ist."),
                       MsgIcon::Exclamation, MsgButtons::Ok);
        else if (!m_unreadable.isEmpty())
            MessageBox(tr("Die Einstellungsdatei") + QChar(13) + AppSettingsPath() + QChar(13) +
                           tr("ist beschädigt. Diese Einträge lassen sich nicht lesen: %1.")
                               .arg(UnreadableEntries(m_unreadable)) +
                           QChar(13) + QChar(13) +
                           tr("Homeflag beginnt für diese Angaben mit der Voreinstellung und lässt "
                              "sie in der Datei unverändert; was Sie daran ändern, wird nicht "
                              "gespeichert. Berichtigen oder löschen Sie die Zeilen von Hand, "
                              "während Homeflag nicht läuft."),
                       MsgIcon::Exclamation, MsgButtons::Ok);
    } else if (mode == 0) {
        // Only the fields set below are filled; the rest of the struct stays as constructed.
        StoredSettings current;
        for (int i = 0; i < 7; ++i)
            current.ftp[i] = FtpTB[i]->text();
        // Any nonzero check state counts as 1, so the file only ever gets 0 or 1.
        current.inviteChecked = InviteState() != 0 ? 1 : 0;
        current.accessType = LanAccess() ? 1 : 0;
        current.updateType = UpdateByTimer() ? 1 : 0;
        current.passive = PassiveState() != 0 ? 1 : 0;
        // The installation id comes from the publisher's state, not from a control.
        current.installationId = m_publisher->State.InstallationId;
        // The unreadable keys loaded in mode 1 go back to the save unchanged.
        current.unreadable = m_unreadable;
        QString error;
        // On failure the error text filled in by the save is shown or logged by ReportSaveFailure.
        if (!SaveMainSettings(current, &error))
            ReportSaveFailure(error);
    } else if (mode == -1) {
        // Only the invite texts, its mail server and the unreadable list are filled for this save.
        StoredSettings invite;
        invite.invite = InviteDialog()->Texts();
        invite.inviteSmtp = InviteDialog()->Text(InviteField::MailServer);
        invite.unreadable = m_unreadable;
        QString error;
        if (!SaveInviteSettingsFrom(invite, &error))
            ReportSaveFailure(error);
    }
}

void Main::ReportSaveFailure(const QString &reason)
{
    // The flag is set whether or not a box is shown below.
    m_saveFailed = true;
    const QString text = tr("Die Einstellungen konnten nicht gespeichert werden:") + QChar(13) +
                         AppSettingsPath() + QChar(13) + QStringLiteral("(") + reason +
                         QStringLiteral(")");
    // An end that nobody watches (a signal, the end of the session) must not
    // wait for an answer.
    if (m_unloaded && m_closeMode != FormCode) {
        // Carriage returns become blanks so that the warning stays on one line.
        qWarning("%s: %s", qPrintable(kProductName),
                 qPrintable(QString(text).replace(QChar(13), QLatin1Char(' '))));
        return;
    }
    // Everywhere else the failure is shown in a box that waits for Ok.
    MessageBox(text, MsgIcon::Exclamation, MsgButtons::Ok);
}

// The text is captured by value, so it is still there when the queued box runs.
void Main::TellRefusedText(const QString &why)
{
    // Queued: the box's edit is still being handled.
    QTimer::singleShot(0, this,
                       [this, why] { MessageBox(why, MsgIcon::Exclamation, MsgButtons::Ok); });
}

void Main::InitAutostartCheck()
{
    // Shows the entry as it is; only later changes write it.
    AutoStartChk->setCheckState(HasAutostartEntry(kProductName) ? Qt::Checked : Qt::Unchecked);
    // The flag is set only after the box shows the existing entry; until then ApplyAutostartCheck
    // returns without writing anything.
    m_autostartArmed = true;
}

void Main::ApplyAutostartCheck()
{
    if (!m_autostartArmed)
        return;
    // Every state other than Unchecked, partial included, writes the entry with the /AUTOSTART
    // argument.
    if (AutoStartChk->checkState() != Qt::Unchecked)
        SetAutostartEntry(kProductName, AppExePath(), QStringLiteral("/AUTOSTART"));
    else
        RemoveAutostartEntry(kProductName);
}

// Returns false only for a server name with a problem or an interval that does not parse. Every
// box has its blanks trimmed first, even before startup is complete.
bool Main::FtpTB_Validate(int index)
{
    QLineEdit *box = FtpTB[index];
    const QString trimmed = TrimBlanks(box->text());
    // The text is set only when trimming changed it.
    if (trimmed != box->text())
        box->setText(trimmed);

    // Until startup is complete, the trimmed text is accepted without further checks.
    if (!m_publisher->State.StartupComplete)
        return true;
    if (index == WrapperFile) {
        OfferRemoteFileName();
        return true;
    }
    if (index == ServerName) {
        // The rule of "config set server", told before any upload tries it.
        const QString problem = ServerNameProblem(box->text());
        if (!problem.isEmpty())
            SetStatusBarText(problem);
        else if (!m_serverNameRefusal.isEmpty() && StatusText() == m_serverNameRefusal)
            SetStatusBarText(QString());
        // The refusal is remembered so that a later valid name clears the status line only while
        // it still shows this refusal and no newer message.
        m_serverNameRefusal = problem;
        return problem.isEmpty();
    }
    if (index != IntervalMinutes)
        return true;
    // An empty result means the text gives no usable number of minutes; the box stays as typed and
    // the edit is refused.
    const std::optional<int32_t> minutes = IntervalMinutesFrom(box->text());
    if (!minutes) {
        SetStatusBarText(tr("Bitte korrigieren Sie den Update-Intervall."));
        return false;
    }
    // The parsed number is written back as QString::number renders it.
    box->setText(QString::number(*minutes));
    SetStatusBarText(QString());
    return true;
}
