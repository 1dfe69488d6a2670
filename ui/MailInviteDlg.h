// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The invitation settings. Its four boxes hold the texts for the whole run:
// the settings load fills them, the invitation reads them, OK stores them.
class MailInviteDlg : public QDialog
{
    Q_OBJECT

public:
    explicit MailInviteDlg(QWidget *owner);

    // 0 sender address, 1 password, 2 recipients, 3 message.
    QString Text(int index) const;
    // Sets the texts as loaded or confirmed, the state a closed dialog returns to.
    void SetTexts(const std::array<QString, 4> &texts);
    std::array<QString, 4> Texts() const;

    std::array<QLineEdit *, 3> inviteTB{};
    QPlainTextEdit *messageTB = nullptr; // the fourth box, several lines
    QPushButton *getcminfoBtn = nullptr;
    QPushButton *OKButton = nullptr;

signals:
    // OK was pressed; the owner stores the texts.
    void Confirmed();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void OKButton_Click();

    std::array<QString, 4> m_confirmed;
};
