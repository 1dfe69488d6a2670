// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainRun.h"

#include "FollowUp.h"
#include "HistoryDialog.h"
#include "KQSAMMLUNG.h"
#include "MailInviteDlg.h"
#include "MessageBox.h"
#include "NI_Private.h"
#include "NI_Public.h"
#include "Notifications.h"
#include "OpenTarget.h"
#include "SettingKeys.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>

namespace {

// Loaded once per run: every new QIcon brings new pixmaps, and Qt's pixmap
// cache keeps the scaled copies of each until it holds 10 MB.
std::array<QIcon, 3> StateIcons()
{
    // The order must match StateImage: ShowStateImage indexes with the value minus 1.
    return {QIcon(QStringLiteral(":/homeflag/state-inactive.png")),
            QIcon(QStringLiteral(":/homeflag/state-active.png")),
            QIcon(QStringLiteral(":/homeflag/state-updating.png"))};
}

} // namespace

// Members are built in their order in the header: the Internet client, then the engine that uses
// it, then the Tick that drives the engine. m_stored holds empty settings until Start loads the
// real ones.
MainRun::MainRun()
    : m_inet(new InetCtrl(this)), m_publisher(new Publisher(*this, *m_inet, this)),
      Tick(*m_publisher), m_stored(StoredSettings(), false, {}), m_stateIcons(StateIcons())
{
    m_followUp = new FollowUp(*m_publisher, *this, *m_inet, this);
    m_notifications = std::make_unique<DesktopNotifications>();
    // A recorded entry becomes a desktop notification only when it asks for one and notifications
    // are switched on.
    connect(m_followUp, &FollowUp::Recorded, this, [this](const HistoryEntry &entry, bool notify) {
        if (notify && NotificationsOn())
            m_notifications->Tell(entry);
    });
    UseQtOpenerAsFallback();
    // A single shot: when the wait runs out, FollowTray is told once.
    m_trayWait.setSingleShot(true);
    connect(&m_trayWait, &QTimer::timeout, this, [this] { FollowTray(TrayMoment::WaitOver); });
}

MainRun::~MainRun()
{
    UnhookTrayWindow(); // the tray's events must not reach a run that is gone
    // The engine goes first: it still reads the controls and uses the client.
    delete m_followUp;
    delete m_publisher;
    // A QPointer, so this is null when the dialog has already gone with a parent window. A dialog
    // built without a window is deleted here.
    delete m_history.data();
    m_ownWindow.reset();
}

void MainRun::Attach(Main *window)
{
    m_window = window;
}

void MainRun::Detach(const Main *window)
{
    // Only the attached window detaches; a call for any other window changes nothing.
    if (m_window == window)
        m_window = nullptr;
}

void MainRun::Start(const QString &commandLine)
{
    // The steps run in order: load, the tray, the active state, the icon, then the window or the
    // wait for the tray, and last the Tick.
    const StoredSettings stored = LoadSettings();
    m_stored = SettingsControls(stored, false, {});
    m_unreadable = stored.unreadable;
    Tick.takeStored(stored);
    // Only a window made on its own and attached exists here; Window() builds one later from
    // m_stored.
    if (m_window)
        m_window->Load(stored);
    if (const QString problem = Main::LoadProblemText(stored); !problem.isEmpty())
        MessageBox(problem, MsgIcon::Exclamation, MsgButtons::Ok);
    // The tray is never hooked and the Tick never starts in that case.
    if (m_unloaded) // ended by a signal while the settings' message was shown
        return;
    HookTrayWindow([this] { ToggleMainWindow(); }, [this] { FollowTray(TrayMoment::TrayChanged); },
                   [this](const QPoint &at) { ShowTrayMenu(at); });
    // An autostart with an incomplete configuration shows the window, where the missing settings
    // can be entered.
    const bool hiddenStart =
        Main::IsAutostartCommand(commandLine) && m_publisher->IsConfigurationComplete();
    // With an attached window this goes through its check box; otherwise m_active is set and the
    // engine is told.
    if (hiddenStart)
        SetActive(true);
    // The icon tells the state from the start, inactive at a first start too.
    if (m_stateTip.isEmpty())
        m_publisher->ShowPublisherState();
    AddTrayIcon(0, m_icon, kProductName);
    UpdateTrayTip();
    // Shown only once the start is known, so that a hidden start never shows it.
    if (hiddenStart) {
        // The wait's length comes from the application setting, read as text with an empty
        // default.
        m_trayWait.setInterval(TrayWaitMs(GetAppSetting(kTrayWaitSecondsKey, QString())));
        FollowTray(TrayMoment::HiddenStart);
    } else {
        Window().show();
    }
    Tick.start();
}

// From here on, m_window is set, so every PublisherControls read goes to the window's controls
// instead of the loaded settings. The window starts from the settings as loaded and from the
// active state kept meanwhile.
Main &MainRun::Window()
{
    if (!m_window) {
        m_ownWindow = std::make_unique<Main>(*this);
        m_ownWindow->Load(m_stored.Settings());
        m_ownWindow->TakeRunState(m_active);
        m_window = m_ownWindow.get();
    }
    return *m_window;
}

void MainRun::SetActive(bool on)
{
    if (m_window) {
        // Setting the check box reaches the engine through the window's stateChanged connection;
        // setting the state it already has sends no signal.
        m_window->AppActiveChk->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        return;
    }
    // No change, no second ActiveSwitched.
    if (m_active == on)
        return;
    m_active = on;
    m_publisher->ActiveSwitched();
}

bool MainRun::NotificationsOn() const
{
    return m_window ? m_window->m_advanced.notifications : m_stored.Settings().notifications;
}

QString MainRun::FtpText(FtpField field) const
{
    // Each getter below follows the same rule: the window's control where it exists, else the
    // settings as loaded.
    return m_window ? m_window->FtpText(field) : m_stored.FtpText(field);
}

int MainRun::AppActiveState() const
{
    if (m_window)
        return m_window->AppActiveState();
    return m_active ? Qt::Checked : Qt::Unchecked;
}

bool MainRun::UpdateByTimer() const
{
    return m_window ? m_window->UpdateByTimer() : m_stored.UpdateByTimer();
}

bool MainRun::LanAccess() const
{
    return m_window ? m_window->LanAccess() : m_stored.LanAccess();
}

AddressSourceChoice MainRun::AddressSourceSetting() const
{
    return m_window ? m_window->AddressSourceSetting() : m_stored.AddressSourceSetting();
}

int MainRun::PassiveState() const
{
    if (m_window)
        return m_window->PassiveState();
    // The stored flag is turned into a Qt check state, so both sources give the engine the same
    // values.
    return m_stored.PassiveState() ? Qt::Checked : Qt::Unchecked;
}

int MainRun::InviteState() const
{
    if (m_window)
        return m_window->InviteState();
    return m_stored.InviteState() ? Qt::Checked : Qt::Unchecked;
}

QString MainRun::InviteText(InviteField field) const
{
    return m_window ? m_window->InviteText(field) : m_stored.InviteText(field);
}

QList<DnsName> MainRun::DnsNames() const
{
    return m_window ? m_window->DnsNames() : m_stored.DnsNames();
}

QString MainRun::Hook() const
{
    return m_window ? m_window->Hook() : m_stored.Hook();
}

QString MainRun::PageUrl() const
{
    return m_window ? m_window->PageUrl() : m_stored.PageUrl();
}

void MainRun::SetStatusBarText(const QString &text)
{
    m_status = text;
    // Status texts that name no addresses keep the last addresses for the tip.
    if (const QString addresses = AddressesInStatus(text); !addresses.isEmpty())
        m_addresses = addresses;
    if (m_window)
        m_window->ShowStatus(text);
    UpdateTrayTip();
}

void MainRun::ShowStateImage(StateImage image, const QString &tip)
{
    // For example, a value of 2 selects m_stateIcons[1], the active icon.
    m_icon = m_stateIcons[int(image) - 1];
    m_stateTip = tip;
    UpdateTrayTip();
    if (m_window)
        m_window->ShowState(image, tip);
}

MsgAnswer MainRun::MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                              MsgAnswer defaultAnswer)
{
    // A box is parented only to a visible window; with a hidden or missing window it has no
    // parent.
    return ::MessageBox::Show(m_window && m_window->isVisible() ? m_window : nullptr, text, icon,
                              buttons, defaultAnswer);
}

void MainRun::Beep()
{
    QApplication::beep();
}

void MainRun::UpdateTrayTip()
{
    // Before any state is shown, the tip starts with the product name.
    const QString state = m_stateTip.isEmpty() ? QString(kProductName) : m_stateTip;
    ModifyTrayIcon(0, m_icon, TrayTipText(state, m_addresses, m_status));
}

QMenu *MainRun::TrayMenu()
{
    if (!m_trayMenu) {
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->setWindowTitle(kProductName); // what the desktop's window lists name
        // The menu's texts come from Main::tr, so they share the window's translations.
        m_trayMenu->addAction(Main::tr("Man. &Update"), this, [this] { ManualUpdate(); });
        // The toggle's text is set anew each time ShowTrayMenu opens the menu.
        m_trayToggle = m_trayMenu->addAction(QString(), this, [this] { ToggleMainWindow(); });
        m_trayMenu->addAction(Main::tr("&Verlauf..."), this, [this] { ShowHistory(); });
        m_trayMenu->addSeparator();
        m_trayMenu->addAction(Main::tr("&Ende"), this, [this] { ConfirmExit(); });
    }
    return m_trayMenu.get();
}

void MainRun::ShowTrayMenu(const QPoint &at)
{
    // After the end, the tray's menu is no longer offered.
    if (m_unloaded)
        return;
    QMenu *menu = TrayMenu();
    m_trayToggle->setText(View() == WindowView::Normal ? Main::tr("Fenster &ausblenden")
                                                       : Main::tr("Fenster &zeigen"));
    menu->popup(at);
}

void MainRun::ShowHistory()
{
    // The dialog takes the window, if any, as its parent at the moment it is built.
    if (!m_history)
        m_history = new HistoryDialog(m_followUp->historyPath, m_window);
    m_history->Refresh(m_status);
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

HistoryDialog *MainRun::History() const
{
    return m_history;
}

void MainRun::ManualUpdate()
{
    // Matches the window's button, which reads "Abbrechen" while a publication runs.
    if (m_publisher->PublicationRunning())
        m_publisher->CancelByUser();
    else
        m_publisher->PublishCurrentIp(true);
}

void MainRun::ConfirmExit()
{
    // One question: during a publication the one that says what ending costs.
    if (m_publisher->PublicationRunning()) {
        // A No here returns without asking the general question below.
        if (MessageBox(Main::tr("Die Veröffentlichung läuft noch. Jetzt abbrechen und beenden?"),
                       MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes)
            RequestClose(Main::FormCode);
        return;
    }
    // Lines are separated by CR characters, the same ones ReportSaveFailure replaces for the log.
    const QString text =
        Main::tr("Wenn Sie %1 jetzt beenden, können Ihre Internetverbindungen").arg(kProductName) +
        QChar(13) + Main::tr("nicht mehr überwacht werden!") + QChar(13) + QChar(13) +
        Main::tr("Soll %1 wirklich beendet werden?").arg(kProductName);
    if (MessageBox(text, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes)
        RequestClose(Main::FormCode);
}

void MainRun::UseNotificationBus(const QString &address)
{
    // The previous notifier is destroyed and replaced.
    m_notifications = std::make_unique<DesktopNotifications>(address);
}

void MainRun::HideMainWindow()
{
    FollowTray(TrayMoment::HideRequest);
}

void MainRun::ToggleMainWindow()
{
    // A minimised or hidden window is brought forward; only a normal one is hidden.
    if (View() == WindowView::Normal) {
        HideMainWindow();
        return;
    }
    BringForward();
}

void MainRun::BringForward()
{
    if (m_unloaded)
        return;
    // Stopping the wait keeps a pending WaitOver from hiding the window just brought forward.
    m_trayWait.stop();
    Window().ShowInFront();
}

WindowView MainRun::View() const
{
    return m_window ? m_window->View() : WindowView::Hidden;
}

void MainRun::FollowTray(TrayMoment moment)
{
    // NextWindowMove decides from the moment, whether a tray exists, whether the wait is running,
    // and the window's view.
    const WindowMove move = NextWindowMove(moment, TrayAvailable(), m_trayWait.isActive(), View());
    if (move == WindowMove::Keep)
        return;
    if (move == WindowMove::Wait) {
        // The timer's timeout comes back here as WaitOver.
        m_trayWait.start();
        return;
    }
    m_trayWait.stop();
    if (move == WindowMove::Hide) {
        // Without a window there is nothing to hide.
        if (m_window)
            m_window->HideNow();
    } else {
        // The remaining move minimises, building the window if need be.
        Window().MinimiseWhenShown();
    }
}

bool MainRun::RequestClose(Main::UnloadMode mode)
{
    // Repeated requests after the end succeed without doing anything more.
    if (m_unloaded)
        return true;
    // The window's own close control hides it and refuses the close.
    if (mode == Main::FormControlMenu) {
        HideMainWindow();
        return false;
    }
    // The user's own "Ende" asked in ConfirmExit; a signal or the end of the
    // session has nobody to answer, and the running publication is cancelled.
    m_closeMode = mode;
    Form_Unload();
    return true;
}

void MainRun::Form_Unload()
{
    // Set first, so that the tray menu, BringForward and further close requests return early while
    // the saves run.
    m_unloaded = true;
    if (m_window) {
        m_window->PersistSettings(0);
        m_window->CloseInviteDialog();
    } else {
        // As loaded: nothing was changed without the window, but the save
        // keeps a repaired installation id, as with the window.
        StoredSettings current = m_stored.Settings();
        current.installationId = m_publisher->State.InstallationId;
        current.unreadable = m_unreadable;
        QString error;
        if (!SaveMainSettings(current, &error))
            ReportSaveFailure(error);
    }
    // The Tick stops before the engine ends its run, and the tray icon is removed before the tray
    // is unhooked.
    Tick.stop();
    m_publisher->EndOfRun();
    DeleteTrayIcon(0);
    UnhookTrayWindow();
    if (m_window) {
        QString error;
        // One message for one fault: the settings' save has told of it already.
        if (!SaveWindowPosition(m_window, &error) && !m_saveFailed)
            ReportSaveFailure(error);
        if (m_window->About())
            m_window->About()->close();
        m_window->hide();
    }
    // A message box still open (a signal came while it waited) returns as if
    // dismissed, also during the start-up, before the main loop runs.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        // Only modal dialogs are rejected, so that their event loops return; modeless windows stay
        // as they are.
        if (dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            dialog->reject();
    }
    QCoreApplication::quit();
}

void MainRun::ReportSaveFailure(const QString &reason)
{
    // Set before any output, so that a later failure to save the window's position is not reported
    // again.
    m_saveFailed = true;
    const QString text = Main::tr("Die Einstellungen konnten nicht gespeichert werden:") +
                         QChar(13) + AppSettingsPath() + QChar(13) + QStringLiteral("(") + reason +
                         QStringLiteral(")");
    // An end that nobody watches (a signal, the end of the session) must not
    // wait for an answer.
    if (m_unloaded && m_closeMode != Main::FormCode) {
        qWarning("%s: %s", qPrintable(kProductName),
                 qPrintable(QString(text).replace(QChar(13), QLatin1Char(' '))));
        return;
    }
    // Otherwise a box, parented as MessageBox chooses.
    MessageBox(text, MsgIcon::Exclamation, MsgButtons::Ok);
}
