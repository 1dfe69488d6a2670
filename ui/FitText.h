// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QStringList>

// The windows were drawn for a narrow 8-point dialog font. Where the desktop's
// font is wider, a caption gets a smaller size rather than being cut.
inline void ShrinkFontToFit(QWidget *widget, const QString &text, int width)
{
    QFont font = widget->font();
    const auto widest = [&text](const QFont &f) {
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = qMax(w, QFontMetrics(f).horizontalAdvance(line));
        return w;
    };
    while (widest(font) > width && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != widget->font())
        widget->setFont(font);
}

// Only the title shrinks; the frame's contents keep their size.
inline void FitTitle(QGroupBox *box)
{
    QList<QPair<QWidget *, QFont>> contents;
    for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        contents.append({child, child->font()});
    ShrinkFontToFit(box, box->title(), box->width() - 20);
    for (const auto &[child, font] : contents)
        child->setFont(font);
}

// A caption wider than its button goes onto two lines, split at the blank
// nearest the middle, and shrinks if it is still too wide.
inline void FitCaption(QPushButton *button)
{
    const QString caption = button->text();
    const int room = button->width() - 12;
    if (QFontMetrics(button->font()).horizontalAdvance(caption) <= room)
        return;
    qsizetype best = -1;
    for (qsizetype i = caption.indexOf(QLatin1Char(' ')); i >= 0;
         i = caption.indexOf(QLatin1Char(' '), i + 1)) {
        if (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2))
            best = i;
    }
    if (best > 0)
        button->setText(caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1));
    ShrinkFontToFit(button, button->text(), room);
}
