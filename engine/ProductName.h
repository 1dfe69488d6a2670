// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's name: window titles, message box captions, the state's tip.
inline const QString kProductName = QStringLiteral("Homeflag");
