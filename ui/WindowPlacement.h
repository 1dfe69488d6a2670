// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPoint;
class QWidget;

// The main window reopens where it was left. Coordinates are those of the
// window's frame (its title bar's top-left corner), stored in twips under
// "_Top" and "_Left", on the primary screen. Where windows cannot place
// themselves (Wayland) nothing is moved and the stored keys stay as they are.
void CenterWindow(QWidget *window);
// False with the reason in *errorText when the position was not stored.
bool SaveWindowPosition(QWidget *window, QString *errorText = nullptr);
// Call it before the window is first shown: it then appears in place, and
// X11 window managers take its later positions as its frame's too.
void RestoreWindowPosition(QWidget *window);
// Centres a dialog over its owner each time it is shown, title bar on the
// screen; for dialogs that are hidden and shown again.
void CenterOverOwner(QWidget *dialog, const QWidget *owner);
// Moves the window's frame, title bar included, to a point in pixels.
void MoveFrameTo(QWidget *window, const QPoint &topLeft);
