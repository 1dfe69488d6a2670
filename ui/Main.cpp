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
#include <QLineEdit>
#include <QWindow>

namespace {

// Loaded once per window: every new QIcon brings new pixmaps, and Qt's
// pixmap cache keeps the scaled copies of each until it holds 10 MB.
std::array<QIcon, 3> StateIcons()
{
    return {QIcon(QStringLiteral(":/homeflag/state-inactive.png")),
            QIcon(QStringLiteral(":/homeflag/state-active.png")),
            QIcon(QStringLiteral(":/homeflag/state-updating.png"))};
}

} // namespace

Main::Main(QWidget *parent)
    : QWidget(parent), m_inet(new InetCtrl(this)), m_publisher(new Publisher(*this, *m_inet, this)),
      Tick(*m_publisher), m_stateIcons(StateIcons())
{
    m_followUp = new FollowUp(*m_publisher, *this, *m_inet, this);
    m_notifications = std::make_unique<DesktopNotifications>();
    connect(m_followUp, &FollowUp::Recorded, this, [this](const HistoryEntry &entry, bool notify) {
        if (notify && m_advanced.notifications)
            m_notifications->Tell(entry);
    });
    UseQtOpenerAsFallback();
    BuildControls();
    SetTabOrder();
    BuildTrayMenu();
    m_trayWait.setSingleShot(true);
    connect(&m_trayWait, &QTimer::timeout, this, [this] { FollowTray(TrayMoment::WaitOver); });
}

Main::~Main()
{
    UnhookTrayWindow(); // the tray's events must not reach a window that is gone
    // The engine goes first: it still reads the controls and uses the client.
    delete m_followUp;
    delete m_publisher;
}

void Main::Form_Load(const QString &commandLine)
{
    setWindowTitle(kProductName);
    ChooseBanner(AppExePath());
    // Placed before it is first shown, so that it appears in place and X11
    // window managers read the position as that of its frame.
    RestoreWindowPosition(this);
    InitAutostartCheck();
    PersistSettings(1);
    if (m_unloaded) // ended by a signal while the settings' message was shown
        return;
    HookTrayWindow([this] { ToggleMainWindow(); }, [this] { FollowTray(TrayMoment::TrayChanged); },
                   [this](const QPoint &at) { ShowTrayMenu(at); });
    const bool hiddenStart = IsAutostartCommand(commandLine) &&
                             m_publisher->IsConfigurationComplete();
    if (hiddenStart)
        AppActiveChk->setCheckState(Qt::Checked);
    // The icon tells the state from the start, inactive at a first start too.
    if (m_stateTip.isEmpty())
        m_publisher->ShowPublisherState();
    AddTrayIcon(0, windowIcon(), kProductName);
    UpdateTrayTip();
    // Shown only once the start is known, so that a hidden start never shows it.
    if (hiddenStart) {
        m_trayWait.setInterval(TrayWaitMs(GetAppSetting(kTrayWaitSecondsKey, QString())));
        FollowTray(TrayMoment::HiddenStart);
    } else {
        show();
    }
    Tick.start();
}

bool Main::IsAutostartCommand(const QString &commandLine)
{
    const QString command = commandLine.trimmed().toUpper();
    return command == QLatin1String("/AUTOSTART") || command == QLatin1String("--AUTOSTART") ||
           command == QLatin1String("-AUTOSTART");
}

MailInviteDlg *Main::InviteDialog()
{
    if (!m_inviteDialog) {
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
    if (!FtpTB[4]->text().isEmpty())
        request.presetFile = FtpTB[4]->text();
    else
        request.initialFolder = AppFolder() + QStringLiteral("Musterdateien");
    const QString chosen = FileDialog::OpenExisting(this, request);
    if (chosen.isEmpty())
        return;
    FtpTB[4]->setText(chosen);
    OfferRemoteFileName();
}

void Main::OfferRemoteFileName()
{
    const QString name = OfferedRemoteName(FtpTB[4]->text());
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
    OpenOrTell(isVisible() ? this : nullptr, path, 0);
}

bool Main::RequestClose(UnloadMode mode)
{
    if (m_unloaded)
        return true;
    if (!Form_QueryUnload(mode))
        return false;
    m_closeMode = mode;
    Form_Unload();
    return true;
}

bool Main::Form_QueryUnload(UnloadMode mode)
{
    if (mode == FormControlMenu) {
        HideMainWindow();
        return false;
    }
    // The user's own "Ende" asked in ConfirmExit; a signal or the end of the
    // session has nobody to answer, and the running publication is cancelled.
    return true;
}

void Main::Form_Unload()
{
    m_unloaded = true;
    PersistSettings(0);
    if (m_inviteDialog)
        m_inviteDialog->done(QDialog::Rejected);
    Tick.stop();
    m_publisher->EndOfRun();
    DeleteTrayIcon(0);
    UnhookTrayWindow();
    QString error;
    // One message for one fault: the settings' save has told of it already.
    if (!SaveWindowPosition(this, &error) && !m_saveFailed)
        ReportSaveFailure(error);
    if (m_about)
        m_about->close();
    hide();
    // A message box still open (a signal came while it waited) returns as if
    // dismissed, also during the start-up, before the main loop runs.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            dialog->reject();
    }
    QCoreApplication::quit();
}

void Main::closeEvent(QCloseEvent *event)
{
    // The close box hides; everything else went through RequestClose.
    event->ignore();
    if (!m_unloaded)
        RequestClose(FormControlMenu);
}

void Main::StopPublisher()
{
    AppActiveChk->setCheckState(Qt::Unchecked);
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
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
    m_notifications = std::make_unique<DesktopNotifications>(address);
}

void Main::ShowHistory()
{
    if (!m_history)
        m_history = new HistoryDialog(m_followUp->historyPath, this);
    m_history->Refresh(StatusText());
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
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
    switch (button) {
    case Hide:
        HideMainWindow();
        break;
    case Quit:
        ConfirmExit();
        break;
    case ManualUpdate:
        if (m_publisher->PublicationRunning())
            m_publisher->CancelByUser();
        else
            m_publisher->PublishCurrentIp(true);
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
        InviteDialog()->exec();
        break;
    default:
        break;
    }
}

void Main::ConfirmExit()
{
    // One question: during a publication the one that says what ending costs.
    if (m_publisher->PublicationRunning()) {
        if (MessageBox(tr("Die Veröffentlichung läuft noch. Jetzt abbrechen und beenden?"),
                       MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes)
            RequestClose(FormCode);
        return;
    }
    const QString text =
        tr("Wenn Sie %1 jetzt beenden, können Ihre Internetverbindungen").arg(kProductName) +
        QChar(13) + tr("nicht mehr überwacht werden!") + QChar(13) + QChar(13) +
        tr("Soll %1 wirklich beendet werden?").arg(kProductName);
    if (MessageBox(text, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes)
        RequestClose(FormCode);
}
