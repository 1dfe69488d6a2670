// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

// What the user reads when nothing on the system could open a target: which
// page, mail or help file it was, so that it can be opened by hand.
QString NotOpenedText(const QString &target);
// The message box with that text, captioned "Homeflag".
void TellNotOpened(QWidget *parent, const QString &target);
// ShellOpen; when it could not hand the target over, the message box above.
bool OpenOrTell(QWidget *parent, const QString &target, int16_t showMode);
// Lets the launcher fall back on Qt's opener (the browser from $BROWSER, a
// few known browsers, the desktop portal) where xdg-open is missing.
void UseQtOpenerAsFallback();
