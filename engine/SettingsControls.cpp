// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsControls.h"

#include "Printable.h"
#include "SimpleFtpMod.h"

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

AddressSourceChoice SettingsControls::AddressSourceSetting() const
{
    return m_settings.addressSource;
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

QString SettingsControls::InviteText(InviteField field) const
{
    if (field == InviteField::MailServer)
        return m_settings.inviteSmtp;
    return m_settings.invite[size_t(field)];
}

QList<DnsName> SettingsControls::DnsNames() const
{
    return m_settings.dnsNames;
}

void SettingsControls::SetStatusBarText(const QString &text)
{
    ReportStatus(text, StatusKind::Info);
}

void SettingsControls::ReportStatus(const QString &text, StatusKind kind)
{
    // The window clears its status line now and then; a log has nothing to clear.
    if (!text.isEmpty())
        m_writeLine(OneLine(text), kind);
}

void SettingsControls::ShowStateImage(StateImage, const QString &)
{
    // The status texts tell the same, with the reason.
}

MsgAnswer SettingsControls::MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                                       MsgAnswer defaultAnswer)
{
    m_writeLine(OneLine(text), icon == MsgIcon::Stop          ? StatusKind::Error
                               : icon == MsgIcon::Exclamation ? StatusKind::Warning
                                                              : StatusKind::Info);
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : defaultAnswer;
}

bool SettingsControls::TrustServer(const FtpTrust &trust, const QString &question, MsgIcon)
{
    // Refused unless the user told to trust it: the publication fails.
    const bool trusted = m_trust && CommandLineTrusts(trust, m_fingerprint);
    m_writeLine(OneLine(question), trusted ? StatusKind::Info : StatusKind::Warning);
    return trusted;
}

void SettingsControls::Beep() {}

namespace {

// A certificate's fingerprint as upper-case hexadecimal digits alone.
QString HexDigits(QString text)
{
    if (text.startsWith(QLatin1String("SHA256:"), Qt::CaseInsensitive))
        text.remove(0, 7);
    text.remove(QLatin1Char(':'));
    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{64}")));
    return hex.match(text).hasMatch() ? text.toUpper() : QString();
}

} // namespace

bool CommandLineTrusts(const FtpTrust &trust, const QString &fingerprint)
{
    if (trust.fingerprint.isEmpty())
        return false;
    const QString given = fingerprint.trimmed();
    if (given.isEmpty())
        return trust.kind == FtpTrust::HostKey ||
               (trust.kind == FtpTrust::Certificate && trust.oldFingerprint.isEmpty());
    if (trust.kind == FtpTrust::HostKey)
        return given == trust.fingerprint;
    if (trust.kind == FtpTrust::Certificate) {
        const QString digits = HexDigits(given);
        return !digits.isEmpty() && digits == HexDigits(trust.fingerprint);
    }
    return false;
}

QString OneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return PrintableText(text).replace(breaks, QStringLiteral(" ")).trimmed();
}
