// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"
#include "MainRun.h"

#include <QMenu>
#include <QWindow>

QMenu *Main::TrayMenu()
{
    return m_run->TrayMenu();
}

void Main::ShowTrayMenu(const QPoint &at)
{
    m_run->ShowTrayMenu(at);
}

void Main::HideMainWindow()
{
    m_run->HideMainWindow();
}

void Main::ToggleMainWindow()
{
    m_run->ToggleMainWindow();
}

void Main::BringForward()
{
    m_run->BringForward();
}

void Main::ShowInFront()
{
    m_minimiseWhenExposed = false;
    showNormal();
    raise();
    activateWindow();
}

void Main::HideNow()
{
    m_minimiseWhenExposed = false;
    hide();
}

WindowView Main::View() const
{
    if (!isVisible())
        return WindowView::Hidden;
    return isMinimized() || m_minimiseWhenExposed ? WindowView::Minimised : WindowView::Normal;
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
