// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublisherControls.h"

#include <QList>
#include <QString>

class QWidget;

// The program's message boxes, all captioned "Homeflag". Tests queue the next
// answers, which are returned at once without showing anything.
class MessageBox
{
public:
    static MsgAnswer Show(QWidget *parent, const QString &text, MsgIcon icon, MsgButtons buttons,
                          MsgAnswer defaultAnswer = MsgAnswer::Ok);

    static void SetNextAnswer(MsgAnswer answer) { s_next.append(answer); }
    static qsizetype PendingAnswers() { return s_next.size(); }
    static void ClearAnswers()
    {
        s_next.clear();
        s_lastText.clear();
    }
    // The text of the last box shown or answered, for tests.
    static QString LastText() { return s_lastText; }

private:
    static QList<MsgAnswer> s_next;
    static QString s_lastText;
};
