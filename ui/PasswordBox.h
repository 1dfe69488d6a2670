// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QProxyStyle>

// A password box shows one "*" for every character, whatever the style's
// own mask character is.
inline void MakePasswordBox(QLineEdit *box)
{
    class StarStyle : public QProxyStyle
    {
    public:
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returnData) const override
        {
            if (hint == SH_LineEdit_PasswordCharacter)
                return '*';
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    };
    auto *style = new StarStyle;
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}
