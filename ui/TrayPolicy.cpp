// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayPolicy.h"

WindowMove NextWindowMove(TrayMoment moment, bool trayAvailable, bool waiting, WindowView view)
{
    switch (moment) {
    case TrayMoment::HiddenStart:
        // At log-on the panel often starts after the autostart programs.
        return trayAvailable ? WindowMove::Hide : WindowMove::Wait;
    case TrayMoment::HideRequest:
    case TrayMoment::WaitOver:
        return trayAvailable ? WindowMove::Hide : WindowMove::Minimise;
    case TrayMoment::TrayChanged:
        if (trayAvailable)
            return waiting || view == WindowView::Minimised ? WindowMove::Hide : WindowMove::Keep;
        return !waiting && view == WindowView::Hidden ? WindowMove::Minimise : WindowMove::Keep;
    }
    return WindowMove::Keep;
}

int TrayWaitMs(const QString &setting)
{
    constexpr int kDefaultSeconds = 30;
    constexpr int kMostSeconds = 300;
    bool number = false;
    const int seconds = setting.trimmed().toInt(&number);
    if (!number || seconds < 0)
        return kDefaultSeconds * 1000;
    return qMin(seconds, kMostSeconds) * 1000;
}
