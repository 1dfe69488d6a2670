// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublisherControls.h"
#include "Settings.h"

#include <functional>

// The engine's configuration for a run without a window: the stored
// settings as they were loaded, and one line per status text or message
// (with its kind: a failure, a message box's stop or warning sign) instead
// of a status bar and message boxes. A message box never waits: its
// default answer is taken at once.
class SettingsControls : public PublisherControls
{
public:
    using LineWriter = std::function<void(const QString &line, StatusKind kind)>;

    SettingsControls(StoredSettings settings, bool active, LineWriter writeLine);

    const StoredSettings &Settings() const { return m_settings; }
    // Trusts a server the engine asks about (instead of the default No) as
    // CommandLineTrusts decides: for a user who checked the fingerprint.
    void TrustAsTold(bool trust, const QString &fingerprint = {})
    {
        m_trust = trust;
        m_fingerprint = fingerprint;
    }

    QString FtpText(FtpField field) const override;
    int AppActiveState() const override;
    bool UpdateByTimer() const override;
    bool LanAccess() const override;
    AddressSourceChoice AddressSourceSetting() const override;
    int PassiveState() const override;
    int InviteState() const override;
    QString InviteText(InviteField field) const override;
    QList<DnsName> DnsNames() const override;
    QString Hook() const override { return m_settings.hook; }
    QString PageUrl() const override { return m_settings.pageUrl; }
    QString DohUrl() const override { return m_settings.dohUrl; }
    void SetStatusBarText(const QString &text) override;
    void ReportStatus(const QString &text, StatusKind kind) override;
    void ShowStateImage(StateImage image, const QString &tip) override;
    MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgAnswer defaultAnswer = MsgAnswer::Ok) override;
    void Beep() override;
    bool TrustServer(const FtpTrust &trust, const QString &question, MsgIcon icon) override;

private:
    StoredSettings m_settings;
    bool m_active;
    bool m_trust = false;
    QString m_fingerprint;
    LineWriter m_writeLine;
};

// A text of the engine as one log line: its line breaks become blanks, and
// control characters '?'.
QString OneLine(const QString &text);

// Whether "publish --trust" may trust the server: with the fingerprint the
// user compared (a certificate's as hexadecimal pairs with or without
// colons, a key's as "SHA256:…"), exactly that certificate or key; without
// one, only a server met for the first time, never one whose trusted
// certificate changed.
bool CommandLineTrusts(const FtpTrust &trust, const QString &fingerprint);
