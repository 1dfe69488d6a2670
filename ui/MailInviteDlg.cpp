// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailInviteDlg.h"

#include "FitText.h"
#include "KQSAMMLUNG.h"
#include "MailMessage.h"
#include "MessageBox.h"
#include "OpenTarget.h"
#include "PasswordBox.h"
#include "Settings.h"
#include "TextGuard.h"
#include "Twips.h"
#include "WindowPlacement.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace {

constexpr int kMessageLimit = 300;

} // namespace

MailInviteDlg::MailInviteDlg(QWidget *owner) : QDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(Twips(0, 0, 6060, 6645).size());
    if (owner) {
        setFont(owner->font());
        setWindowIcon(owner->windowIcon());
        setWindowTitle(tr("%1 - Einladungseinstellungen").arg(owner->windowTitle()));
    }

    auto *sender =
        Place(new QGroupBox(tr("Absender-Authentifizierung"), this), Twips(120, 60, 5835, 1815));
    // One line each where the layout puts it, level with its box; see
    // FitLabels for their common size.
    const auto place = [this](QWidget *parent, const QString &text, const QRect &rect) {
        auto *l = new QLabel(text, parent);
        l->setGeometry(rect);
        m_labels.append(l);
        return l;
    };
    const auto label = [&](const QString &text, const QRect &rect) {
        return place(sender, text, rect);
    };
    m_senderLabel = label(QString(), Twips(300, 360, 3555, 195));
    inviteTB[0] = Place(new QLineEdit(sender), Twips(3900, 300, 1755, 315));
    m_passwordLabel = label(QString(), Twips(570, 840, 3255, 195));
    inviteTB[1] = Place(new QLineEdit(sender), Twips(3900, 780, 1755, 315));
    MakePasswordBox(inviteTB[1]);
    label(tr("Sie kennen Centermail noch nicht?"), Twips(1320, 1320, 2475, 195));
    getcminfoBtn =
        Place(new QPushButton(tr("Infos anfordern"), sender), Twips(3900, 1260, 1755, 375));

    auto *recipients = Place(
        new QGroupBox(tr("Email-Empfänger, mehrere durch Leerzeichen trennen (max. 100 Zeichen)"),
                      this),
        Twips(120, 2040, 5835, 795));
    inviteTB[2] = Place(new QLineEdit(recipients), Twips(180, 300, 5475, 315));

    auto *message = Place(new QGroupBox(tr("Ihre Nachricht, %IP% wird durch Ihre aktuelle IP "
                                           "ersetzt  (max. 300 Zeichen)"),
                                        this),
                          Twips(120, 3000, 5835, 1875));
    messageTB = Place(new QPlainTextEdit(message), Twips(180, 300, 5475, 1395));
    messageTB->setTabChangesFocus(true);
    // Below the four of old, explained in the dialog itself.
    QLabel *smtpLabel = place(this, tr("Postausgangsserver (SMTP):"), Twips(120, 5130, 2100, 195));
    smtpTB = Place(new QLineEdit(this), Twips(2280, 5070, 3675, 315));
    smtpLabel->setBuddy(smtpTB);
    QLabel *smtpHelp =
        place(this,
              tr("Leer: Versand über den Benachrichtigungsdienst. Sonst z. B. "
                 "smtps://mail.example.org oder smtp://mail.example.org:587 (nur mit "
                 "STARTTLS), mit Absender-Adresse und Passwort Ihres Mail-Kontos."),
              Twips(120, 5460, 5835, 630));
    smtpHelp->setWordWrap(true);
    smtpHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OKButton = Place(new QPushButton(QStringLiteral("OK"), this), Twips(2640, 6150, 1575, 375));
    OKButton->setDefault(true);
    CancelButton = Place(new QPushButton(tr("Abbrechen"), this), Twips(4380, 6150, 1575, 375));
    ShowSenderLabels();
    FitLabels();
    connect(smtpTB, &QLineEdit::textChanged, this, &MailInviteDlg::ShowSenderLabels);

    // Told once the edit is over.
    const auto refused = [this](const QString &why) {
        QTimer::singleShot(0, this, [this, why] {
            MessageBox::Show(this, why, MsgIcon::Exclamation, MsgButtons::Ok);
        });
    };
    for (QLineEdit *box : {inviteTB[0], inviteTB[1], inviteTB[2], smtpTB}) {
        box->setMaxLength(100);
        KeepStorableText(box, refused);
    }
    // The message keeps its line breaks; otherwise the rule of the other boxes.
    connect(messageTB, &QPlainTextEdit::textChanged, this, [this, refused] {
        const QString text = messageTB->toPlainText();
        QString fixed = QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '));
        fixed.truncate(kMessageLimit);
        if (const QString problem = StoredTextProblem(fixed, true); !problem.isEmpty()) {
            fixed = m_acceptedMessage;
            refused(problem);
        }
        m_acceptedMessage = fixed;
        if (fixed == text)
            return;
        const int cursor = std::min(messageTB->textCursor().position(), int(fixed.size()));
        messageTB->setPlainText(fixed);
        QTextCursor c = messageTB->textCursor();
        c.setPosition(cursor);
        messageTB->setTextCursor(c);
    });

    for (QGroupBox *frame : {sender, recipients, message})
        FitTitle(frame);

    setTabOrder(inviteTB[0], inviteTB[1]);
    setTabOrder(inviteTB[1], getcminfoBtn);
    setTabOrder(getcminfoBtn, inviteTB[2]);
    setTabOrder(inviteTB[2], messageTB);
    setTabOrder(messageTB, smtpTB);
    setTabOrder(smtpTB, OKButton);
    setTabOrder(OKButton, CancelButton);

    connect(getcminfoBtn, &QPushButton::clicked, this,
            [this] { OpenOrTell(this, kCentermailHost, 0); });
    connect(OKButton, &QPushButton::clicked, this, &MailInviteDlg::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &MailInviteDlg::reject);
    // Placed once before it exists on the screen, so that every later
    // placement is read as that of its frame (see showEvent).
    CenterOverOwner(this, owner);
}

void MailInviteDlg::ShowSenderLabels()
{
    // With a mail server of its own the sender logs in there, not at the
    // notification service.
    const bool ownServer = !smtpTB->text().trimmed().isEmpty();
    m_senderLabel->setText(ownServer ? tr("Absender-Adresse")
                                     : tr("Als Absender zu verwendende Centermail-Adresse"));
    m_passwordLabel->setText(ownServer ? tr("Passwort")
                                       : tr("Ihr Centermail-Passwort von der Seite \"Konto\""));
}

void MailInviteDlg::FitLabels()
{
    // One size for all labels, the largest that lets each fit on its line in
    // either wording, and the explanation below the server in its lines.
    QFont font = this->font();
    const auto fits = [this](const QFont &f) {
        const QFontMetrics metrics(f);
        for (QLabel *l : std::as_const(m_labels)) {
            if (l->wordWrap()) {
                if (metrics
                        .boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap, l->text())
                        .height() > l->height())
                    return false;
                continue;
            }
            QStringList texts{l->text()};
            if (l == m_senderLabel)
                texts = {tr("Absender-Adresse"),
                         tr("Als Absender zu verwendende Centermail-Adresse")};
            else if (l == m_passwordLabel)
                texts = {tr("Passwort"), tr("Ihr Centermail-Passwort von der Seite \"Konto\"")};
            for (const QString &text : std::as_const(texts)) {
                if (metrics.horizontalAdvance(text) > l->width())
                    return false;
            }
        }
        return true;
    };
    while (!fits(font) && font.pointSizeF() > 6.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    for (QLabel *l : std::as_const(m_labels)) {
        l->setFont(font);
        if (l->wordWrap())
            continue;
        // The drawn middle stays, level with its box.
        const QRect drawn = l->geometry();
        const int height = qMax(drawn.height(), l->fontMetrics().height());
        l->setGeometry(drawn.x(), drawn.center().y() - (height - 1) / 2, drawn.width(), height);
    }
}

void MailInviteDlg::showEvent(QShowEvent *event)
{
    // Qt's own centring moves a dialog shown a second time by its title
    // bar's height under X11; this one places the frame each time.
    setAttribute(Qt::WA_Moved);
    CenterOverOwner(this, parentWidget());
    // Every opening starts in the first box, wherever the last one ended.
    inviteTB[0]->setFocus();
    QDialog::showEvent(event);
}

QString MailInviteDlg::Text(InviteField field) const
{
    if (field == InviteField::MailServer)
        return smtpTB->text();
    return field == InviteField::Message ? messageTB->toPlainText()
                                         : inviteTB[size_t(field)]->text();
}

QString MailInviteDlg::ConfirmedText(InviteField field) const
{
    return field == InviteField::MailServer ? m_confirmedSmtp : m_confirmed[size_t(field)];
}

std::array<QString, 4> MailInviteDlg::Texts() const
{
    return {Text(InviteField::Sender), Text(InviteField::MailPassword),
            Text(InviteField::Recipients), Text(InviteField::Message)};
}

void MailInviteDlg::SetTexts(const std::array<QString, 4> &texts, const QString &smtpServer)
{
    for (int i = 0; i < 3; ++i)
        inviteTB[i]->setText(texts[i]);
    messageTB->setPlainText(texts[3]);
    smtpTB->setText(smtpServer);
    m_confirmed = Texts(); // as the boxes hold them, limits applied
    m_confirmedSmtp = Text(InviteField::MailServer);
}

void MailInviteDlg::OKButton_Click()
{
    // Addresses go into the mail's commands and headers: nothing that is not
    // one is kept.
    if (const QString problem =
            InviteSettingsProblem(Text(InviteField::Sender), Text(InviteField::Recipients),
                                  Text(InviteField::MailServer));
        !problem.isEmpty()) {
        MessageBox::Show(this, problem, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    m_confirmed = Texts();
    m_confirmedSmtp = Text(InviteField::MailServer);
    emit Confirmed();
    accept();
}

void MailInviteDlg::reject()
{
    // Closed without OK: the edits are dropped.
    SetTexts(m_confirmed, m_confirmedSmtp);
    QDialog::reject();
}
