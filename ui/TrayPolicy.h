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

// The addresses a status text names ("Die aktuelle IP lautet 84.1.2.3 und
// 2a01:4f8::1, IP-Daten hochgeladen [14:05:30]" names "84.1.2.3 und
// 2a01:4f8::1"), else empty.
QString AddressesInStatus(const QString &status);
// The icon's tip: the state, the current addresses where the last result
// does not name them, and the last result, one to a line.
QString TrayTipText(const QString &state, const QString &addresses, const QString &lastResult);
