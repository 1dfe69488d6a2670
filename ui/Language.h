// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InterfaceLanguage.h"

#include <QString>

// The help's start page: the English twin below hilfe/en/ where the
// interface is not German and the twin is there, else the German pages.
QString HelpIndexFor(const QString &programFolder, bool german);
