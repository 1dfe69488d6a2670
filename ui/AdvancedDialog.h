// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSourceChoice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;

// "Erweitert": the settings beyond the window's form. OK checks them as
// `config set` does; the caller stores them.
class AdvancedDialog : public QDialog
{
    Q_OBJECT

public:
    struct Values
    {
        bool notifications = true;
        QString hook;
        QString pageUrl;
        AddressSourceChoice addressSource = AddressSourceChoice::Auto;
        QString dohUrl; // empty: the names are not looked up
    };

    explicit AdvancedDialog(QWidget *parent = nullptr);

    void SetValues(const Values &values);
    Values GetValues() const;
    // Why OK is refused, in German; empty when the values can be stored.
    QString Problem() const;
    // Refused, the reason shown, while Problem() has one.
    void accept() override;

    QCheckBox *NotificationsChk = nullptr;
    QLineEdit *HookTB = nullptr;
    QLineEdit *PageUrlTB = nullptr;
    QLineEdit *DohUrlTB = nullptr;
    QComboBox *AddressSourceCB = nullptr; // in the order of AddressSourceChoice

signals:
    void HistoryWanted();

private:
    QLabel *m_problem = nullptr;
};
