// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "FileDialog.h"
#include "FollowUp.h"
#include "HistoryDialog.h"
#include "InfoFormFreeware.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "Language.h"
#include "MailInviteDlg.h"
#include "MainRun.h"
#include "NI_Private.h"
#include "NI_Public.h"
#include "Notifications.h"
#include "OpenTarget.h"
#include "SettingKeys.h"
#include "SettingNames.h"
#include "Settings.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

// The delegated constructor builds the controls first, so Attach runs only once the window's
// controls exist and m_run points at the run this window owns.
Main::Main(QWidget *parent) : Main(std::make_unique<MainRun>(), nullptr, parent)
{
    m_run->Attach(this);
}

// Nothing is owned here: m_run is the given run, and the window has no parent.
Main::Main(MainRun &run) : Main(nullptr, &run, nullptr) {}

// Declaration order matters: m_ownRun is declared before m_run, so it is moved in before m_run may
// read it. m_inet, m_publisher and m_followUp then read through m_run, while Tick and m_unreadable
// stay references into the run.
Main::Main(std::unique_ptr<MainRun> ownRun, MainRun *run, QWidget *parent)
    : QWidget(parent), m_ownRun(std::move(ownRun)), m_run(run ? run : m_ownRun.get()),
      m_inet(&m_run->Inet()), m_publisher(&m_run->Engine()), m_followUp(&m_run->Aftermath()),
      Tick(m_run->Tick), m_unreadable(m_run->m_unreadable)
{
    BuildControls();
    SetTabOrder();
}

Main::~Main()
{
    // A run of the window's own goes first: its engine still reads the
    // controls. Another's run reads the stored settings from now on.
    if (m_ownRun)
        m_ownRun.reset();
    else
        m_run->Detach(this);
}

void Main::Form_Load(const QString &commandLine)
{
    m_run->Start(commandLine);
}

void Main::Load(const StoredSettings &stored)
{
    m_loading = true;
    setWindowTitle(kProductName);
    ChooseBanner(AppExePath());
    // Placed before it is first shown, so that it appears in place and X11
    // window managers read the position as that of its frame.
    RestoreWindowPosition(this);
    InitAutostartCheck();
    // Seven boxes, as FtpTB holds, so stored.ftp must have at least seven entries.
    for (int i = 0; i < 7; ++i)
        FtpTB[i]->setText(stored.ftp[i]);
    // InviteDialog creates the dialog hidden on first use, so the invitation texts live in it from
    // the load on, and SetTexts makes them its confirmed state as well.
    InviteDialog()->SetTexts(stored.invite, stored.inviteSmtp);
    InviteViaEmailChk->setCheckState(stored.inviteChecked ? Qt::Checked : Qt::Unchecked);
    // Only the lowest bit picks the button, so any stored value lands on one of the two; for
    // example, 3 selects index 1 and 2 selects index 0.
    AccessTypOpt[stored.accessType & 1]->setChecked(true);
    UpdateTypOpt[stored.updateType & 1]->setChecked(true);
    PassivChk->setCheckState(stored.passive ? Qt::Checked : Qt::Unchecked);
    m_dnsNames = stored.dnsNames;
    m_addressSource = stored.addressSource;
    ShowDnsSummary();
    // The address source is kept here too, so ShowAdvanced can compare a new choice with
    // m_addressSource.
    m_advanced = {stored.notifications, stored.hook, stored.pageUrl, stored.addressSource,
                  stored.dohUrl};
    m_loading = false;
}

void Main::TakeRunState(bool active)
{
    m_loading = true;
    // Set under m_loading, so the run's own state is not taken as a change by the user.
    AppActiveChk->setCheckState(active ? Qt::Checked : Qt::Unchecked);
    m_loading = false;
    // A publication already under way turns the manual update button into its cancel button.
    if (m_publisher->PublicationRunning())
        Command1[ManualUpdate]->setText(tr("Abbrechen"));
    SBar->setText(m_run->StatusText());
    // A null icon from the run leaves the window's current icon in place.
    if (!m_run->StateIcon().isNull())
        setWindowIcon(m_run->StateIcon());
}

void Main::ShowStatus(const QString &text)
{
    SBar->setText(text);
}

void Main::ShowState(StateImage image, const QString &tip)
{
    // The window's icon follows the run's icon rather than the image passed; the signal carries
    // the image and tip on to the tray and to tests.
    setWindowIcon(m_run->StateIcon());
    emit PublisherStateShown(image, tip);
}

void Main::CloseInviteDialog()
{
    // Does nothing when the dialog was never created; otherwise done ends a running exec with
    // Rejected.
    if (m_inviteDialog)
        m_inviteDialog->done(QDialog::Rejected);
}

bool Main::IsAutostartCommand(const QString &commandLine)
{
    // Trimmed and upper-cased, so " --autostart " counts, while any further text on the line does
    // not.
    const QString command = commandLine.trimmed().toUpper();
    return command == QLatin1String("/AUTOSTART") || command == QLatin1String("--AUTOSTART") ||
           command == QLatin1String("-AUTOSTART");
}

MailInviteDlg *Main::InviteDialog()
{
    if (!m_inviteDialog) {
        // The dialog is a child of this window, and its Confirmed connection is made once with it,
        // so every OK saves the invitation texts with mode -1.
        m_inviteDialog = new MailInviteDlg(this);
        connect(m_inviteDialog, &MailInviteDlg::Confirmed, this, [this] { PersistSettings(-1); });
    }
    return m_inviteDialog;
}

void Main::ChooseWrapperFile()
{
    FileDialog::Request request;
    request.title = tr("IP-Wrapper-Datei auswählen");
    request.filters = {{tr("Alle (*.*)"), QStringLiteral("*.*")},
                       {QStringLiteral("HTML (.html, .htm)"), QStringLiteral("*.htm*")},
                       {QStringLiteral("SHTML (.shtml, .shtm)"), QStringLiteral("*.shtm*")},
                       {QStringLiteral("PHP (.php, .php3, .php4)"), QStringLiteral("*.php*")},
                       {QStringLiteral("TXT (.txt)"), QStringLiteral("*.txt")}};
    request.selectedFilter = 1;
    // A wrapper file already named opens the dialog on it; otherwise the dialog starts in the
    // sample files folder below the program's folder.
    if (!FtpTB[4]->text().isEmpty())
        request.presetFile = FtpTB[4]->text();
    else
        request.initialFolder = AppFolder() + QStringLiteral("Musterdateien");
    const QString chosen = FileDialog::OpenExisting(this, request);
    // Cancelling leaves both boxes unchanged.
    if (chosen.isEmpty())
        return;
    FtpTB[4]->setText(chosen);
    OfferRemoteFileName();
}

void Main::OfferRemoteFileName()
{
    const QString name = OfferedRemoteName(FtpTB[4]->text());
    // Nothing is asked when no name is offered or box 5 already holds it; only Yes replaces box
    // 5's text.
    if (name.isEmpty() || FtpTB[5]->text() == name)
        return;
    if (MessageBox(RemoteNameQuestion(name), MsgIcon::Question, MsgButtons::YesNo,
                   MsgAnswer::Yes) == MsgAnswer::Yes)
        FtpTB[5]->setText(name);
}

void Main::ShowAbout()
{
    // Modeless and without owner: the main window stays usable.
    auto *about = new InfoFormFreeware();
    about->setWindowIcon(windowIcon());
    about->show();
    // m_about becomes null once that window is deleted; each Info opens a new window regardless.
    m_about = about;
}

void Main::ShowHelp(const QString &programFolder)
{
    const QString path = HelpIndexFor(programFolder, InterfaceIsGerman());
    if (path.isEmpty()) {
        MessageBox(tr("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                   MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    // While the window is hidden, any message about the browser gets no owner.
    OpenOrTell(isVisible() ? this : nullptr, path, 0);
}

bool Main::RequestClose(UnloadMode mode)
{
    return m_run->RequestClose(mode);
}

bool Main::Unloaded() const
{
    return m_run->Unloaded();
}

void Main::closeEvent(QCloseEvent *event)
{
    // The close box hides; everything else went through RequestClose.
    event->ignore();
    // After the unload the close is only ignored; before it, the close goes to the run as a
    // close-box request.
    if (!m_run->Unloaded())
        m_run->RequestClose(FormControlMenu);
}

void Main::StopPublisher()
{
    AppActiveChk->setCheckState(Qt::Unchecked);
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    // Only exposure of the window's own handle counts, and only while m_minimiseWhenExposed is
    // set; the isExposed check passes over expose events that report the window becoming hidden.
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_minimiseWhenExposed &&
        windowHandle()->isExposed())
        MinimiseSoon();
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a move to another control of this window checks the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (int i = 0; i < 7; ++i) {
                if (watched == FtpTB[i] && !FtpTB_Validate(i))
                    QTimer::singleShot(0, FtpTB[i], [box = FtpTB[i]] { box->setFocus(); });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Main::UseNotificationBus(const QString &address)
{
    m_run->UseNotificationBus(address);
}

void Main::ShowHistory()
{
    m_run->ShowHistory();
}

HistoryDialog *Main::History() const
{
    return m_run->History();
}

AdvancedDialog *Main::Advanced()
{
    if (!m_advancedDialog) {
        m_advancedDialog = new AdvancedDialog(this);
        connect(m_advancedDialog, &AdvancedDialog::HistoryWanted, this, &Main::ShowHistory);
    }
    return m_advancedDialog;
}

void Main::ShowAdvanced()
{
    AdvancedDialog *dialog = Advanced();
    dialog->SetValues(m_advanced);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // m_advanced takes the dialog's values at once; m_addressSource changes only after a
    // successful save, so a failed save is compared and tried again on the next OK.
    const AdvancedDialog::Values before = m_advanced;
    m_advanced = dialog->GetValues();
    QString error;
    // Written only when changed, so OK on a file without these keys adds none.
    if (m_advanced.notifications != before.notifications || m_advanced.hook != before.hook ||
        m_advanced.pageUrl != before.pageUrl || m_advanced.dohUrl != before.dohUrl) {
        StoredSettings stored;
        stored.notifications = m_advanced.notifications;
        stored.hook = m_advanced.hook;
        stored.pageUrl = m_advanced.pageUrl;
        stored.dohUrl = m_advanced.dohUrl;
        // The keys the load could not decode travel with the advanced settings into
        // SaveAdvancedSettings.
        stored.unreadable = m_unreadable;
        if (!SaveAdvancedSettings(stored, &error))
            ReportSaveFailure(error);
    }
    if (m_advanced.addressSource != m_addressSource) {
        if (SaveAddressSource(m_advanced.addressSource, &error))
            m_addressSource = m_advanced.addressSource;
        else
            ReportSaveFailure(error);
    }
}

void Main::Command1_Click(Command1Button button)
{
    // Cases follow Command1Button; any other value does nothing.
    switch (button) {
    case Hide:
        HideMainWindow();
        break;
    case Quit:
        m_run->ConfirmExit();
        break;
    case ManualUpdate:
        m_run->ManualUpdate();
        break;
    case Info:
        ShowAbout();
        break;
    case Help:
        ShowHelp(AppFolder());
        break;
    case ChooseWrapper:
        ChooseWrapperFile();
        break;
    case InviteSettings:
        // exec blocks until the dialog closes; OK saves the texts through the Confirmed connection
        // made in InviteDialog.
        InviteDialog()->exec();
        break;
    default:
        break;
    }
}
