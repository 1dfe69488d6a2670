// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublicationSettings.h"

#include "PublisherControls.h"

// The remote directory and the password may be empty.
bool PublicationSettings::FtpDataComplete() const
{
    return !serverName.isEmpty() && !userName.isEmpty() && !wrapperFile.isEmpty() &&
           !remoteName.isEmpty();
}

// Each control is read exactly once here. The on/off states are numbers, taken as true when
// nonzero.
PublicationSettings ReadPublicationSettings(const PublisherControls &controls)
{
    PublicationSettings settings;
    settings.serverName = controls.FtpText(PublisherControls::ServerName);
    settings.remoteDirectory = controls.FtpText(PublisherControls::RemoteDirectory);
    settings.userName = controls.FtpText(PublisherControls::UserName);
    settings.password = controls.FtpText(PublisherControls::Password);
    settings.wrapperFile = controls.FtpText(PublisherControls::WrapperFile);
    settings.remoteName = controls.FtpText(PublisherControls::RemoteName);
    settings.active = controls.AppActiveState() != 0;
    settings.byTimer = controls.UpdateByTimer();
    settings.lanAccess = controls.LanAccess();
    settings.addressSource = controls.AddressSourceSetting();
    settings.passive = controls.PassiveState() != 0;
    settings.invite = controls.InviteState() != 0;
    // Left at its defaults while invitations are off.
    if (settings.invite)
        settings.invitation = ReadInvitationTexts(controls);
    settings.dnsNames = controls.DnsNames();
    return settings;
}
