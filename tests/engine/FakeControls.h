// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublisherControls.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>

// The window's controls as plain values, recording what the engine shows.
class FakeControls : public PublisherControls
{
public:
    // FtpText indexes this array by the FtpField value as it is, so every field passed in must lie
    // in 0 to 6.
    std::array<QString, 7> ftp{};
    int appActive = 0;
    bool byTimer = true;
    bool lan = false;
    AddressSourceChoice source = AddressSourceChoice::Services;
    int passive = 0;
    int invite = 0;
    std::array<QString, 5> inviteTexts{}; // the four texts and the outgoing mail server
    QList<DnsName> names;
    QString hook;
    QString pageUrl;
    QString dohUrl;

    // Each status text is appended and none is replaced, so a test can check the whole sequence
    // the engine showed.
    QStringList statusTexts;
    QList<StateImage> images;
    QStringList tips;
    QStringList messages;
    QList<MsgAnswer> nextAnswers; // empty: the default answer
    int beeps = 0;
    // Called with every state image shown: a step of the publication a test
    // can act in.
    std::function<void(StateImage)> onStateImage;

    QString FtpText(FtpField field) const override { return ftp[field]; }
    int AppActiveState() const override { return appActive; }
    bool UpdateByTimer() const override { return byTimer; }
    bool LanAccess() const override { return lan; }
    AddressSourceChoice AddressSourceSetting() const override { return source; }
    int PassiveState() const override { return passive; }
    int InviteState() const override { return invite; }
    // The field is cast to size_t and used as the index, so its values must lie in 0 to 4.
    QString InviteText(InviteField field) const override { return inviteTexts[size_t(field)]; }
    QList<DnsName> DnsNames() const override { return names; }
    QString Hook() const override { return hook; }
    QString PageUrl() const override { return pageUrl; }
    QString DohUrl() const override { return dohUrl; }

    void SetStatusBarText(const QString &text) override { statusTexts << text; }
    void ShowStateImage(StateImage image, const QString &tip) override
    {
        // images and tips grow together, so entry i of each comes from the same call.
        images << image;
        tips << tip;
        // The callback runs after both lists are updated, so it already sees this image recorded.
        if (onStateImage)
            onStateImage(image);
    }
    // Only the text is recorded; the icon and buttons are dropped.
    MsgAnswer MessageBox(const QString &text, MsgIcon, MsgButtons, MsgAnswer defaultAnswer) override
    {
        messages << text;
        // Queued answers are used once each, first in first out; once they run out, every box
        // returns the caller's default.
        return nextAnswers.isEmpty() ? defaultAnswer : nextAnswers.takeFirst();
    }
    void Beep() override { ++beeps; }

    // Returns an empty string when no status text has been shown yet.
    QString lastStatus() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }
};
