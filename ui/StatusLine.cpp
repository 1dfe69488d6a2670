// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusLine.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace {

// Pixels kept free inside the frame on each side of the text; ShownText and paintEvent both use
// it, so the width measured for eliding is the width drawn into.
constexpr int kIndent = 3;

} // namespace

StatusLine::StatusLine(QWidget *parent, std::function<void()> onClick)
    : QLabel(parent), m_onClick(std::move(onClick))
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // The stored text is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
}

QString StatusLine::ShownText() const
{
    // A server's reply may bring line breaks; the bar has one line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString line = text();
    line.replace(breaks, QStringLiteral(" "));
    // A 300-pixel contents rectangle leaves 294 pixels for the text; a text that fits comes back
    // unchanged.
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width() - 2 * kIndent);
}

void StatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect().adjusted(kIndent, 0, -kIndent, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

void StatusLine::mousePressEvent(QMouseEvent *)
{
    // A click on an empty line does nothing.
    if (!text().isEmpty() && m_onClick)
        m_onClick();
}
