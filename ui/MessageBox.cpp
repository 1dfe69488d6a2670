// SPDX-License-Identifier: GPL-3.0-or-later
#include "MessageBox.h"

#include "Printable.h"
#include "ProductName.h"

#include <QMessageBox>

// Answers queued by tests are handed out first in, first out.
QList<MsgAnswer> MessageBox::s_next;
QString MessageBox::s_lastText;

MsgAnswer MessageBox::Show(QWidget *parent, const QString &text, MsgIcon icon, MsgButtons buttons,
                           MsgAnswer defaultAnswer)
{
    // The text is recorded even when a queued answer is returned, so LastText also sees boxes that
    // were never shown.
    s_lastText = text;
    // A queued answer ends the call before any widget is built.
    if (!s_next.isEmpty())
        return s_next.takeFirst();
    QMessageBox box(parent);
    box.setWindowTitle(kProductName);
    // Plain text: a server's words in it must not become markup.
    box.setTextFormat(Qt::PlainText);
    // The text passes through PrintableText before it is shown.
    box.setText(PrintableText(text));
    // A path or an address in the text can be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes is the default unless No was asked for, and Escape always answers No.
        box.setDefaultButton(defaultAnswer == MsgAnswer::No ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    // An Ok box reports Ok however it was closed.
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    // In a Yes/No box, any result other than Yes, closing included, counts as No.
    return result == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}
