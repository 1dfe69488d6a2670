// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"
#include "NI_Public.h"

#include <QMenu>
#include <QWindow>

void Main::BuildTrayMenu()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setWindowTitle(kProductName); // what the desktop's window lists name
    m_trayMenu->addAction(tr("Man. &Update"), this, [this] { Command1_Click(ManualUpdate); });
    m_trayToggle = m_trayMenu->addAction(QString(), this, [this] { ToggleMainWindow(); });
    m_trayMenu->addAction(tr("&Verlauf..."), this, [this] { ShowHistory(); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(tr("&Ende"), this, [this] { ConfirmExit(); });
}

void Main::ShowTrayMenu(const QPoint &at)
{
    if (m_unloaded)
        return;
    m_trayToggle->setText(View() == WindowView::Normal ? tr("Fenster &ausblenden")
                                                       : tr("Fenster &zeigen"));
    m_trayMenu->popup(at);
}

void Main::UpdateTrayTip()
{
    const QString state = m_stateTip.isEmpty() ? QString(kProductName) : m_stateTip;
    ModifyTrayIcon(0, windowIcon(), TrayTipText(state, m_addresses, StatusText()));
}

void Main::HideMainWindow()
{
    FollowTray(TrayMoment::HideRequest);
}

void Main::ToggleMainWindow()
{
    if (isVisible() && !isMinimized() && !m_minimiseWhenExposed) {
        HideMainWindow();
        return;
    }
    BringForward();
}

void Main::BringForward()
{
    if (m_unloaded)
        return;
    m_trayWait.stop();
    m_minimiseWhenExposed = false;
    showNormal();
    raise();
    activateWindow();
}

WindowView Main::View() const
{
    if (!isVisible())
        return WindowView::Hidden;
    return isMinimized() || m_minimiseWhenExposed ? WindowView::Minimised : WindowView::Normal;
}

void Main::FollowTray(TrayMoment moment)
{
    const WindowMove move = NextWindowMove(moment, TrayAvailable(), m_trayWait.isActive(), View());
    if (move == WindowMove::Keep)
        return;
    if (move == WindowMove::Wait) {
        m_trayWait.start();
        return;
    }
    m_trayWait.stop();
    if (move == WindowMove::Hide) {
        m_minimiseWhenExposed = false;
        hide();
    } else {
        MinimiseWhenShown();
    }
}

void Main::MinimiseWhenShown()
{
    if (isVisible() && isMinimized())
        return;
    if (isVisible() && windowHandle() && windowHandle()->isExposed()) {
        showMinimized();
        return;
    }
    // A window manager or compositor ignores a request to minimise a window
    // it has not mapped yet: shown normally first, minimised once on screen.
    m_minimiseWhenExposed = true;
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    windowHandle()->installEventFilter(this);
    if (windowHandle()->isExposed())
        MinimiseSoon();
}

void Main::MinimiseSoon()
{
    // Queued: Qt is still busy with the window's exposure.
    QTimer::singleShot(0, this, [this] {
        if (!m_minimiseWhenExposed)
            return; // shown by the user meanwhile
        m_minimiseWhenExposed = false;
        if (isVisible())
            showMinimized();
    });
}
