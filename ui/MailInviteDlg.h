// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublisherControls.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The invitation settings. Its five boxes hold the texts for the whole run:
// the settings load fills them, OK stores them once they pass its checks,
// and the invitation reads them as last confirmed, never an edit in progress.
class MailInviteDlg : public QDialog
{
    Q_OBJECT

public:
    explicit MailInviteDlg(QWidget *owner);

    // As the box holds it now.
    QString Text(InviteField field) const;
    // As loaded or last confirmed with OK.
    QString ConfirmedText(InviteField field) const;
    // Sets the texts as loaded or confirmed, the state a closed dialog returns to.
    void SetTexts(const std::array<QString, 4> &texts, const QString &smtpServer = {});
    // The four texts of "InviteData"; the server is Text(InviteField::MailServer).
    std::array<QString, 4> Texts() const;

    std::array<QLineEdit *, 3> inviteTB{};
    QPlainTextEdit *messageTB = nullptr; // the fourth box, several lines
    QLineEdit *smtpTB = nullptr;         // the outgoing mail server; empty: the service
    QPushButton *getcminfoBtn = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

signals:
    // OK was pressed; the owner stores the texts.
    void Confirmed();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void OKButton_Click();
    // The sender's captions: the notification service's, or those of the
    // mail server given.
    void ShowSenderLabels();
    void FitLabels();

    QList<QLabel *> m_labels;
    QLabel *m_senderLabel = nullptr;
    QLabel *m_passwordLabel = nullptr;
    std::array<QString, 4> m_confirmed;
    QString m_confirmedSmtp;
    QString m_acceptedMessage; // the message box's last text that can be stored
};
