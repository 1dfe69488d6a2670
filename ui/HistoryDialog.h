// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// "Verlauf": the current status line whole, then the history, newest first,
// read-only; an entry with a new address stands out.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString &historyPath, QWidget *parent = nullptr);

    // Reads the history again and shows the status line.
    void Refresh(const QString &statusText);
    QTreeWidget *List() const { return m_list; }
    QString StatusShown() const;

private:
    QString m_path;
    QLabel *m_status;
    QTreeWidget *m_list;
};
