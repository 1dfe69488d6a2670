// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

#include <functional>

// The status bar: one line across the window. A text too long for it ends in
// "…"; text() keeps it whole, and a click on a line that holds a text calls
// onClick (which shows it whole).
class StatusLine : public QLabel
{
public:
    StatusLine(QWidget *parent, std::function<void()> onClick);

    // The text as drawn.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};
