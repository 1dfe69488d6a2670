// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"
#include "common.h"

#include <functional>

// The engine's configuration for a run without a window: the stored
// settings as they were loaded, and one line per status text or message
// instead of a status bar and message boxes. A message box never waits: its
// default answer is taken at once.
class SettingsControls : public PublisherControls
{
public:
    using LineWriter = std::function<void(const QString &line)>;

    SettingsControls(StoredSettings settings, bool active, LineWriter writeLine);

    const StoredSettings &Settings() const { return m_settings; }
    // Answers Yes to the engine's questions (whether to trust a server)
    // instead of their default No: for a user who checked the fingerprint.
    void AnswerYes(bool yes) { m_answerYes = yes; }

    QString FtpText(FtpField field) const override;
    int AppActiveState() const override;
    bool UpdateByTimer() const override;
    bool LanAccess() const override;
    int PassiveState() const override;
    int InviteState() const override;
    QString InviteText(int index) const override;
    void SetStatusBarText(const QString &text) override;
    void ShowStateImage(int image, const QString &tip) override;
    MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgAnswer defaultAnswer = MsgAnswer::Ok) override;
    void Beep() override;

private:
    StoredSettings m_settings;
    bool m_active;
    bool m_answerYes = false;
    LineWriter m_writeLine;
};

// A text of the engine as one log line: its line breaks become blanks.
QString OneLine(const QString &text);
