// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// The main window reopens where it was left. Coordinates are stored in twips
// under "_Top" and "_Left" and refer to the primary screen. Where windows
// cannot place themselves (Wayland) nothing is stored or moved.
void CenterWindow(QWidget *window);
void SaveWindowPosition(QWidget *window);
void RestoreWindowPosition(QWidget *window);
