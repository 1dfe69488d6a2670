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

AddressSourceChoice Main::AddressSourceSetting() const
{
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
    SBar->setText(text);
    if (const QString addresses = AddressesInStatus(text); !addresses.isEmpty())
        m_addresses = addresses;
    UpdateTrayTip();
}

void Main::ShowStateImage(StateImage image, const QString &tip)
{
    setWindowIcon(m_stateIcons[int(image) - 1]);
    m_stateTip = tip;
    UpdateTrayTip();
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
