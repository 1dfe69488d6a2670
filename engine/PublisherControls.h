// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

struct FtpTrust;

// A message box as the engine asks for one: its icon, its buttons, the answer.
enum class MsgIcon
{
    None,
    Stop,
    Exclamation,
    Question,
    Information
};
enum class MsgButtons
{
    Ok,
    YesNo
};
enum class MsgAnswer
{
    Ok,
    Yes,
    No
};

// The configuration has no copy in memory: it lives in the main window's
// controls, and the engine reads them through this interface when it needs a
// value. The window implements it; tests use a plain one.
class PublisherControls
{
public:
    enum FtpField
    {
        ServerName = 0,
        RemoteDirectory = 1,
        UserName = 2,
        Password = 3,
        WrapperFile = 4,
        RemoteName = 5,
        IntervalMinutes = 6,
    };

    virtual ~PublisherControls() = default;

    virtual QString FtpText(FtpField field) const = 0;
    virtual int AppActiveState() const = 0;
    virtual bool UpdateByTimer() const = 0;
    virtual bool LanAccess() const = 0;
    virtual int PassiveState() const = 0;
    virtual int InviteState() const = 0;
    // The invitation texts: 0 sender, 1 mail password, 2 recipients, 3 message,
    // 4 the outgoing mail server (empty: the notification service).
    virtual QString InviteText(int index) const = 0;

    virtual void SetStatusBarText(const QString &text) = 0;
    // image 1 inactive, 2 active, 3 updating: window icon and tray icon.
    virtual void ShowStateImage(int image, const QString &tip) = 0;
    // Every message box carries the caption "Homeflag".
    virtual MsgAnswer MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                                 MsgAnswer defaultAnswer = MsgAnswer::Ok) = 0;
    virtual void Beep() = 0;
    // Whether to trust a server that did not verify from now on: the question
    // with No as its default answer. A run without a window answers as the
    // user told it beforehand, knowing the certificate or key.
    virtual bool TrustServer(const FtpTrust &trust, const QString &question, MsgIcon icon)
    {
        Q_UNUSED(trust);
        return MessageBox(question, icon, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes;
    }
};
