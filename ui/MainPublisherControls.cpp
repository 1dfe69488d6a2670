// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailInviteDlg.h"
#include "Main.h"
#include "MainRun.h"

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
    // The FtpField value is the text box's index, as BuildControls numbers them.
    return FtpTB[field]->text();
}

int Main::AppActiveState() const
{
    // A Qt::CheckState as an int: 0 unchecked, 1 partly, 2 checked.
    return AppActiveChk->checkState();
}

bool Main::UpdateByTimer() const
{
    // Only the timer option is tested; with one of the two exclusive options checked, false means
    // updates just once after dialling in.
    return UpdateTypOpt[1]->isChecked();
}

bool Main::LanAccess() const
{
    return AccessTypOpt[1]->isChecked();
}

AddressSourceChoice Main::AddressSourceSetting() const
{
    // No control holds this choice; the window keeps it in m_addressSource.
    return m_addressSource;
}

int Main::PassiveState() const
{
    return PassivChk->checkState();
}

int Main::InviteState() const
{
    return InviteViaEmailChk->checkState();
}

QString Main::InviteText(InviteField field) const
{
    // Never what the open dialog holds before its OK.
    return const_cast<Main *>(this)->InviteDialog()->ConfirmedText(field);
}

QList<DnsName> Main::DnsNames() const
{
    return m_dnsNames;
}

void Main::SetStatusBarText(const QString &text)
{
    // The run keeps the text and the state even before a window exists, so these calls always go
    // through it.
    m_run->SetStatusBarText(text);
}

void Main::ShowStateImage(StateImage image, const QString &tip)
{
    m_run->ShowStateImage(image, tip);
}

MsgAnswer Main::MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                           MsgAnswer defaultAnswer)
{
    return m_run->MessageBox(text, icon, buttons, defaultAnswer);
}

void Main::Beep()
{
    m_run->Beep();
}
