// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <QLineEdit>

#include <functional>
#include <memory>

// Only what the settings can store gets into a box, by the command line's
// rule (StoredTextProblem). A typed or pasted TAB becomes a blank, as the
// stored texts are joined with TABs; any other edit that brings a character
// the file cannot hold, a line break or a control character is undone, and
// refused tells the user why.
inline void KeepStorableText(QLineEdit *box, std::function<void(const QString &why)> refused)
{
    auto accepted = std::make_shared<QString>(box->text());
    QObject::connect(
        box, &QLineEdit::textChanged, box,
        [box, accepted, refused = std::move(refused)](const QString &text) {
            const int cursor = box->cursorPosition();
            if (text.contains(QLatin1Char('\t'))) {
                // Comes back here with the blanks.
                box->setText(QString(text).replace(QLatin1Char('\t'), QLatin1Char(' ')));
                box->setCursorPosition(cursor);
                return;
            }
            const QString problem = StoredTextProblem(text);
            if (problem.isEmpty()) {
                *accepted = text;
                return;
            }
            const QString before = *accepted;
            box->setText(before);
            box->setCursorPosition(
                qBound(0, cursor - int(text.size() - before.size()), int(before.size())));
            refused(problem);
        });
}
