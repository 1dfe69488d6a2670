// SPDX-License-Identifier: GPL-3.0-or-later
#include "Language.h"

#include "KQSAMMLUNG.h"

// Non-German interfaces try hilfe/en/ first; an empty result there falls back to the program
// folder's German index.
QString HelpIndexFor(const QString &programFolder, bool german)
{
    if (!german) {
        const QString twin = FindHelpIndex(programFolder + QStringLiteral("hilfe/en/"));
        if (!twin.isEmpty())
            return twin;
    }
    return FindHelpIndex(programFolder);
}
