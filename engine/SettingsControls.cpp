// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsControls.h"

#include <QRegularExpression>

SettingsControls::SettingsControls(StoredSettings settings, bool active, LineWriter writeLine)
    : m_settings(std::move(settings)), m_active(active), m_writeLine(std::move(writeLine))
{
}

QString SettingsControls::FtpText(FtpField field) const
{
    return m_settings.ftp[field];
}

int SettingsControls::AppActiveState() const
{
    return m_active ? 1 : 0;
}

bool SettingsControls::UpdateByTimer() const
{
    return (m_settings.updateType & 1) != 0;
}

bool SettingsControls::LanAccess() const
{
    return (m_settings.accessType & 1) != 0;
}

int SettingsControls::PassiveState() const
{
    return m_settings.passive;
}

int SettingsControls::InviteState() const
{
    return m_settings.inviteChecked;
}

QString SettingsControls::InviteText(int index) const
{
    if (index == 4)
        return m_settings.inviteSmtp;
    return index >= 0 && index < 4 ? m_settings.invite[size_t(index)] : QString();
}

void SettingsControls::SetStatusBarText(const QString &text)
{
    // The window clears its status line now and then; a log has nothing to clear.
    if (!text.isEmpty())
        m_writeLine(OneLine(text));
}

void SettingsControls::ShowStateImage(int, const QString &)
{
    // The status texts tell the same, with the reason.
}

MsgAnswer SettingsControls::MessageBox(const QString &text, MsgIcon, MsgButtons buttons,
                                       MsgAnswer defaultAnswer)
{
    m_writeLine(OneLine(text));
    if (buttons == MsgButtons::Ok)
        return MsgAnswer::Ok;
    return m_answerYes ? MsgAnswer::Yes : defaultAnswer;
}

void SettingsControls::Beep() {}

QString OneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(breaks, QStringLiteral(" ")).trimmed();
}
