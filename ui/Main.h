// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdvancedDialog.h"
#include "InetCtrl.h"
#include "TrayPolicy.h"
#include "common.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class DnsNamesDialog;
class DesktopNotifications;
class FollowUp;
class HistoryDialog;
class MailInviteDlg;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

// The main window: configuration form, control panel and status display.
// The engine reads its configuration from these controls when it needs it.
// One class in files by subject: Main.cpp (construction, Form_Load, closing,
// the buttons), MainLayout.cpp (the controls), MainTray.cpp (hiding into the
// tray and coming back), MainSettings.cpp (loading, checking and saving the
// settings), MainPublisherControls.cpp (the PublisherControls), MainDnsNames.cpp
// (the DNS names' row and dialog).
class Main : public QWidget, public PublisherControls
{
    Q_OBJECT

    // The engine, made before the Tick that drives it.
    InetCtrl *m_inet;
    Publisher *m_publisher;

public:
    // Why a close was requested: the user's close box, the program itself,
    // the end of the desktop session or a termination signal.
    enum UnloadMode : int16_t
    {
        FormControlMenu = 0,
        FormCode = 1,
        AppWindows = 2,
        AppTaskManager = 3
    };

    // The buttons in Command1, by their historic index.
    enum Command1Button : int
    {
        Hide = 0,           // "Ausblenden": into the tray
        Quit = 1,           // "Ende", after a question
        Info = 2,           // "Info": the About dialog
        Help = 3,           // "Hilfe": the help pages in the browser
        ManualUpdate = 4,   // "Man. Update": a publication now
        ChooseWrapper = 5,  // "..." beside the wrapper file
        InviteSettings = 6, // "Einstellungen": the invitation dialog
    };

    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // Start-up with the program's command line (without the program name).
    void Form_Load(const QString &commandLine);
    // False when the close was refused.
    bool RequestClose(UnloadMode mode);
    void StopPublisher();
    // Hides into the tray, or minimises while the desktop shows no tray.
    void HideMainWindow();
    void ToggleMainWindow();
    // Shows the window in front, as a second start of the program asks.
    void BringForward();
    // "/AUTOSTART" and its spellings: the start at log-on.
    static bool IsAutostartCommand(const QString &commandLine);
    // 1 load everything, 0 save the main window's settings, -1 save the
    // invitation texts.
    void PersistSettings(int mode);
    // Created hidden on first use; holds the invitation texts for the run.
    MailInviteDlg *InviteDialog();
    // Created hidden on first use; shows the DNS names when opened.
    DnsNamesDialog *DnsDialog();
    // Opens the DNS names' dialog over the window; OK stores its list.
    void ShowDnsNames();
    // The magazine's banner in the banner place while the program file is
    // at most 60 days old, else the maker's.
    void ChooseBanner(const QString &programFile);
    void ChooseWrapperFile();
    void OfferRemoteFileName();
    // The help's start page below the program's folder, in the interface's
    // language where its pages are there, in the browser.
    void ShowHelp(const QString &programFolder);
    QWidget *About() const { return m_about; }
    // The tray icon's menu, shown on a right click.
    QMenu *TrayMenu() const { return m_trayMenu; }
    void ShowTrayMenu(const QPoint &at);

    Publisher &Engine() { return *m_publisher; }
    FollowUp &Aftermath() { return *m_followUp; }
    // "Verlauf": the history, newest first, with the status line whole.
    void ShowHistory();
    // "Erweitert": notifications, hook, the page's public URL; stored on OK.
    void ShowAdvanced();
    HistoryDialog *History() const { return m_history; }
    AdvancedDialog *Advanced();
    // Notifications through another D-Bus than the session's (for tests).
    void UseNotificationBus(const QString &address);
    InetCtrl &Inet() { return *m_inet; }
    QString StatusText() const;
    bool Unloaded() const { return m_unloaded; }

    // PublisherControls
    QString FtpText(FtpField field) const override;
    int AppActiveState() const override;
    bool UpdateByTimer() const override;
    bool LanAccess() const override;
    AddressSourceChoice AddressSourceSetting() const override;
    int PassiveState() const override;
    int InviteState() const override;
    QString InviteText(InviteField field) const override;
    QList<DnsName> DnsNames() const override;
    QString Hook() const override { return m_advanced.hook; }
    QString PageUrl() const override { return m_advanced.pageUrl; }
    QString DohUrl() const override { return m_advanced.dohUrl; }
    void SetStatusBarText(const QString &text) override;
    void ShowStateImage(StateImage image, const QString &tip) override;
    MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgAnswer defaultAnswer = MsgAnswer::Ok) override;
    void Beep() override;

    // The controls, named as the engine and the other windows know them.
    std::array<QLineEdit *, 7> FtpTB{};
    QCheckBox *AppActiveChk = nullptr;
    QCheckBox *PassivChk = nullptr;
    QCheckBox *InviteViaEmailChk = nullptr;
    QCheckBox *AutoStartChk = nullptr;
    std::array<QRadioButton *, 2> AccessTypOpt{};
    std::array<QRadioButton *, 2> UpdateTypOpt{};
    std::array<QPushButton *, 7> Command1{};
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image3 = nullptr;
    QLabel *SBar = nullptr;
    QLabel *DnsNamesSummary = nullptr; // "keine", "1 Name", "2 Namen"
    QPushButton *DnsNamesBtn = nullptr;
    QPushButton *AdvancedBtn = nullptr;
    PublisherTick Tick;

signals:
    // Every state display, for the tray icon and for tests.
    void PublisherStateShown(StateImage image, const QString &tip);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void FitCaptions();
    void FitControlFrame(QGroupBox *frame);
    void SetTabOrder();
    bool Form_QueryUnload(UnloadMode mode);
    void Form_Unload();
    void InitAutostartCheck();
    void ApplyAutostartCheck();
    void ShowAbout();
    // False when the focus must stay in the box.
    bool FtpTB_Validate(int index);
    void Command1_Click(Command1Button button);
    void ConfirmExit();
    void BuildTrayMenu();
    // The icon's tip from the state and the status line as they are now.
    void UpdateTrayTip();
    // Moves the window as the tray allows (see NextWindowMove).
    void FollowTray(TrayMoment moment);
    WindowView View() const;
    void MinimiseWhenShown();
    void MinimiseSoon();
    // A box, or standard error where the end runs unwatched.
    void ReportSaveFailure(const QString &reason);
    // A text refused in a box: told once the edit is over.
    void TellRefusedText(const QString &why);

    std::array<QIcon, 3> m_stateIcons; // inactive, active, updating
    QMenu *m_trayMenu = nullptr;
    QAction *m_trayToggle = nullptr; // "Fenster zeigen" or "Fenster ausblenden"
    QString m_stateTip;              // as the engine last showed the state
    QString m_addresses;             // as the last status text naming them
    QLabel *m_minutesLabel = nullptr;
    MailInviteDlg *m_inviteDialog = nullptr;
    QPointer<QWidget> m_about;
    bool m_autostartArmed = false; // the check box shows the entry until armed
    bool m_unloaded = false;
    QTimer m_trayWait;                  // a hidden start waiting for the tray
    bool m_minimiseWhenExposed = false; // shown only to be minimised
    UnloadMode m_closeMode = FormCode;  // why the window was unloaded
    bool m_saveFailed = false;
    QString m_serverNameRefusal; // shown in the status line until corrected
    // Stored keys the load could not decode, which no save writes.
    QStringList m_unreadable;
    // As loaded or last confirmed in their dialog.
    QList<DnsName> m_dnsNames;
    AddressSourceChoice m_addressSource = AddressSourceChoice::Auto; // "config set address-source"
    DnsNamesDialog *m_dnsDialog = nullptr;
    void ShowDnsSummary();
    // Stores the names confirmed in the dialog, when they changed.
    void TakeDnsNames(const QList<DnsName> &names);
    // After each publication: its check, its history entry, the hook.
    FollowUp *m_followUp = nullptr;
    std::unique_ptr<DesktopNotifications> m_notifications;
    HistoryDialog *m_history = nullptr;
    AdvancedDialog *m_advancedDialog = nullptr;
    AdvancedDialog::Values m_advanced;
};
