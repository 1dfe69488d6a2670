// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// When the main window has to decide where it goes.
enum class TrayMoment
{
    HiddenStart, // started to run hidden (/AUTOSTART with complete FTP data)
    HideRequest, // "Ausblenden", the close box or a click on the icon
    WaitOver,    // the hidden start waited long enough for a tray
    TrayChanged  // a tray came or went
};

enum class WindowView
{
    Hidden,
    Minimised,
    Normal
};

enum class WindowMove
{
    Keep,
    Hide,     // into the tray
    Minimise, // shown first where it is hidden, so that the window manager takes it
    Wait      // stays hidden while the desktop may still start its tray
};

// The window is never hidden without a tray to bring it back; a tray that
// comes takes a window the program had to minimise.
WindowMove NextWindowMove(TrayMoment moment, bool trayAvailable, bool waiting, WindowView view);

// How long a hidden start waits for a tray: the setting "TrayWaitSeconds"
// (0 to 300 s), else 30 s.
int TrayWaitMs(const QString &setting);
