// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailInviteDlg.h"
#include "Main.h"
#include "MessageBox.h"
#include "NI_Public.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

QString Main::StatusText() const
{
    return SBar->text();
}

QString Main::FtpText(FtpField field) const
{
    return FtpTB[field]->text();
}

int Main::AppActiveState() const
{
    return AppActiveChk->checkState();
}

bool Main::UpdateByTimer() const
{
    return UpdateTypOpt[1]->isChecked();
}

bool Main::LanAccess() const
{
    return AccessTypOpt[1]->isChecked();
}

int Main::PassiveState() const
{
    return PassivChk->checkState();
}

int Main::InviteState() const
{
    return InviteViaEmailChk->checkState();
}

QString Main::InviteText(int index) const
{
    return const_cast<Main *>(this)->InviteDialog()->Text(index);
}

void Main::SetStatusBarText(const QString &text)
{
    SBar->setText(text);
}

void Main::ShowStateImage(int image, const QString &tip)
{
    setWindowIcon(m_stateIcons[qBound(1, image, 3) - 1]);
    ModifyTrayIcon(0, windowIcon(), tip);
    emit PublisherStateShown(image, tip);
}

MsgAnswer Main::MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                           MsgAnswer defaultAnswer)
{
    return ::MessageBox::Show(isVisible() ? this : nullptr, text, icon, buttons, defaultAnswer);
}

void Main::Beep()
{
    QApplication::beep();
}
