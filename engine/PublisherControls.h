// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSourceChoice.h"
#include "DnsName.h"

#include <QList>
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

// What a status text reports: a service's log gives failures a higher
// priority than the rest.
enum class StatusKind
{
    Info,
    Warning, // failed, tried again later
    Error    // failed, not tried again by itself
};

// The state display: window icon and tray icon.
enum class StateImage
{
    Inactive = 1,
    Active = 2,
    Updating = 3 // a page goes up and its invitation out
};

// The invitation texts, as the invitation dialog holds them.
enum class InviteField
{
    Sender = 0,
    MailPassword = 1,
    Recipients = 2,
    Message = 3,
    MailServer = 4 // empty: the notification service
};

// The configuration lives in the main window's controls; the engine reads it
// through this interface once when a publication starts (see
// PublicationSettings). The window implements it; tests use a plain one.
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
    // As last confirmed: never an edit the user has not yet accepted.
    virtual QString InviteText(InviteField field) const = 0;
    // The DNS names to keep current, secrets included; none by default.
    virtual QList<DnsName> DnsNames() const { return {}; }
    // Where the address comes from behind a router; the IP-report services
    // alone unless the window or the stored settings say otherwise.
    virtual AddressSourceChoice AddressSourceSetting() const
    {
        return AddressSourceChoice::Services;
    }
    // The advanced settings: the program run after each publication with its
    // arguments, and the page's public URL to check it at; none by default.
    virtual QString Hook() const { return {}; }
    virtual QString PageUrl() const { return {}; }
    // The DNS-over-HTTPS resolver the names are looked up at after their
    // publication; empty: no lookup.
    virtual QString DohUrl() const { return {}; }

    virtual void SetStatusBarText(const QString &text) = 0;
    // A status text with its kind; the window shows every kind alike.
    virtual void ReportStatus(const QString &text, StatusKind kind)
    {
        Q_UNUSED(kind);
        SetStatusBarText(text);
    }
    virtual void ShowStateImage(StateImage image, const QString &tip) = 0;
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
