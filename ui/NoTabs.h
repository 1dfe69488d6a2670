// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// The stored texts are joined with TABs, so a typed or pasted TAB becomes a
// blank.
inline void ReplaceTabsWithBlanks(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box](const QString &text) {
        if (!text.contains(QLatin1Char('\t')))
            return;
        const int cursor = box->cursorPosition();
        box->setText(QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
        box->setCursorPosition(cursor);
    });
}
