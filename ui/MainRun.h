// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Main.h"
#include "SettingsControls.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class DesktopNotifications;
class FollowUp;
class HistoryDialog;
class QAction;
class QMenu;

// The program's run with a window: the engine, the tray icon and its menu,
// and the window, which is built only when it is first shown. The engine
// talks to this object; it reads the stored settings as loaded until the
// window exists and the window's controls from then on, so that there is one
// source at a time. What the engine shows meanwhile (status text, state) is
// kept and appears in the window when it is built.
class MainRun : public QObject, public PublisherControls
{
    Q_OBJECT

public:
    MainRun();
    ~MainRun() override;

    // Start-up with the program's command line (without the program name):
    // the settings, the tray icon, the engine; the window only where the
    // start shows it.
    void Start(const QString &commandLine);
    // False when the close was refused.
    bool RequestClose(Main::UnloadMode mode);
    bool Unloaded() const { return m_unloaded; }
    // Hides into the tray, or minimises while the desktop shows no tray.
    void HideMainWindow();
    void ToggleMainWindow();
    // Shows the window in front, built if need be, as a second start asks.
    void BringForward();
    // The window, built on first use.
    Main &Window();
    // The window where it has been built, else null.
    Main *ExistingWindow() const { return m_window; }

    // The tray icon's menu, built on first use.
    QMenu *TrayMenu();
    void ShowTrayMenu(const QPoint &at);
    // "Verlauf": the history, newest first, with the status line whole.
    void ShowHistory();
    HistoryDialog *History() const;
    // "Man. Update": a publication now, or the running one cancelled.
    void ManualUpdate();
    // "Ende", after a question.
    void ConfirmExit();
    // Notifications through another D-Bus than the session's (for tests).
    void UseNotificationBus(const QString &address);
    // A box, or standard error where the end runs unwatched.
    void ReportSaveFailure(const QString &reason);

    Publisher &Engine() { return *m_publisher; }
    FollowUp &Aftermath() { return *m_followUp; }
    InetCtrl &Inet() { return *m_inet; }
    QString StatusText() const { return m_status; }
    // The state's icon as last shown; null before the first state.
    QIcon StateIcon() const { return m_icon; }
    // The stored settings as loaded at the start.
    const StoredSettings &Stored() const { return m_stored.Settings(); }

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
    QString Hook() const override;
    QString PageUrl() const override;
    void SetStatusBarText(const QString &text) override;
    void ShowStateImage(StateImage image, const QString &tip) override;
    MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgAnswer defaultAnswer = MsgAnswer::Ok) override;
    void Beep() override;

private:
    // Inet first: the engine made from it comes after, and the Tick after that.
    InetCtrl *m_inet;
    Publisher *m_publisher;

public:
    PublisherTick Tick;

private:
    friend class Main;
    // A window made on its own (tests, benches) joins the run it made.
    void Attach(Main *window);
    void Detach(const Main *window);
    WindowView View() const;
    // Moves the window as the tray allows (see NextWindowMove).
    void FollowTray(TrayMoment moment);
    // The icon's tip from the state and the status line as they are now.
    void UpdateTrayTip();
    void SetActive(bool on);
    bool NotificationsOn() const;
    void Form_Unload();

    SettingsControls m_stored;
    bool m_active = false; // "Publisher aktiv" while there is no window
    Main *m_window = nullptr;
    std::unique_ptr<Main> m_ownWindow; // built here, not attached
    FollowUp *m_followUp = nullptr;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::array<QIcon, 3> m_stateIcons; // inactive, active, updating
    QIcon m_icon;
    QString m_stateTip;  // as the engine last showed the state
    QString m_status;    // the status line's text
    QString m_addresses; // as the last status text naming them
    std::unique_ptr<QMenu> m_trayMenu;
    QAction *m_trayToggle = nullptr; // "Fenster zeigen" or "Fenster ausblenden"
    QPointer<HistoryDialog> m_history;
    QTimer m_trayWait; // a hidden start waiting for the tray
    bool m_unloaded = false;
    Main::UnloadMode m_closeMode = Main::FormCode; // why the run was ended
    bool m_saveFailed = false;
    // Stored keys the load could not decode, which no save writes.
    QStringList m_unreadable;
};
