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
class FollowUp;
class HistoryDialog;
class MailInviteDlg;
class MainRun;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

// The main window: configuration form, control panel and status display.
// The engine reads its configuration from these controls when it needs it.
// The engine, the tray icon and what they show live in a MainRun
// (MainRun.h), which builds the window when it is first shown; a window made
// on its own makes a run of its own, with the window from the start.
// One class in files by subject: Main.cpp (construction, Form_Load, closing,
// the buttons), MainLayout.cpp (the controls), MainTray.cpp (hiding into the
// tray and coming back), MainSettings.cpp (loading, checking and saving the
// settings), MainPublisherControls.cpp (the PublisherControls), MainDnsNames.cpp
// (the DNS names' row and dialog).
class Main : public QWidget, public PublisherControls
{
    Q_OBJECT

    std::unique_ptr<MainRun> m_ownRun; // made by a window made on its own
    MainRun *m_run;
    // The run's engine.
    InetCtrl *m_inet;
    Publisher *m_publisher;
    FollowUp *m_followUp;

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

    // A window with a run of its own.
    explicit Main(QWidget *parent = nullptr);
    // The window of a run, built when the run first shows it.
    explicit Main(MainRun &run);
    ~Main() override;

    MainRun &Run() { return *m_run; }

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
    // 0 save the main window's settings, -1 save the invitation texts.
    void PersistSettings(int mode);
    // Fills the controls from the stored settings and places the window, as
    // before it is first shown.
    void Load(const StoredSettings &stored);
    // What the settings' load could not read, for a box; empty when all was read.
    static QString LoadProblemText(const StoredSettings &stored);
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
    QMenu *TrayMenu();
    void ShowTrayMenu(const QPoint &at);

    Publisher &Engine() { return *m_publisher; }
    FollowUp &Aftermath() { return *m_followUp; }
    // "Verlauf": the history, newest first, with the status line whole.
    void ShowHistory();
    // "Erweitert": notifications, hook, the page's public URL; stored on OK.
    void ShowAdvanced();
    HistoryDialog *History() const;
    AdvancedDialog *Advanced();
    // Notifications through another D-Bus than the session's (for tests).
    void UseNotificationBus(const QString &address);
    InetCtrl &Inet() { return *m_inet; }
    QString StatusText() const;
    bool Unloaded() const;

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
    PublisherTick &Tick; // the run's

signals:
    // Every state display, for the tray icon and for tests.
    void PublisherStateShown(StateImage image, const QString &tip);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class MainRun;
    // run: another's run; null for ownRun.
    Main(std::unique_ptr<MainRun> ownRun, MainRun *run, QWidget *parent);
    // What the run shows, shown here.
    void ShowStatus(const QString &text);
    void ShowState(StateImage image, const QString &tip);
    // Takes over what the run kept before the window was built.
    void TakeRunState(bool active);
    void HideNow();
    void ShowInFront();
    void CloseInviteDialog();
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
    WindowView View() const;
    void MinimiseWhenShown();
    void MinimiseSoon();
    // A box, or standard error where the end runs unwatched.
    void ReportSaveFailure(const QString &reason);
    // A text refused in a box: told once the edit is over.
    void TellRefusedText(const QString &why);

    QLabel *m_minutesLabel = nullptr;
    MailInviteDlg *m_inviteDialog = nullptr;
    QPointer<QWidget> m_about;
    bool m_autostartArmed = false; // the check box shows the entry until armed
    bool m_loading = false;        // the controls being filled: no reaction to it
    bool m_minimiseWhenExposed = false; // shown only to be minimised
    QString m_serverNameRefusal; // shown in the status line until corrected
    // The run's: stored keys the load could not decode, which no save writes.
    QStringList &m_unreadable;
    // As loaded or last confirmed in their dialog.
    QList<DnsName> m_dnsNames;
    AddressSourceChoice m_addressSource = AddressSourceChoice::Auto; // "config set address-source"
    DnsNamesDialog *m_dnsDialog = nullptr;
    void ShowDnsSummary();
    // Stores the names confirmed in the dialog, when they changed.
    void TakeDnsNames(const QList<DnsName> &names);
    AdvancedDialog *m_advancedDialog = nullptr;
    AdvancedDialog::Values m_advanced;
};
