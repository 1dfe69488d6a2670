// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSourceChoice.h"
#include "DnsName.h"
#include "Invitation.h"

#include <QList>
#include <QString>

class PublisherControls;

// The configuration one publication works with, read from the controls once
// as it starts: an edit in the window meanwhile belongs to the next one, and
// no step sees a mix of old and new values.
struct PublicationSettings
{
    QString serverName;
    QString remoteDirectory;
    QString userName;
    QString password;
    QString wrapperFile;
    QString remoteName;
    bool active = false;  // "Publisher aktiv"
    bool byTimer = false; // with active: whether a failure is tried again
    bool lanAccess = false;
    AddressSourceChoice addressSource = AddressSourceChoice::Services; // with lanAccess
    bool passive = false;
    bool invite = false;
    // Only read while invitations are on: a password nobody uses stays put.
    InvitationTexts invitation;
    // The DNS names to keep current, secrets included.
    QList<DnsName> dnsNames;

    // Server, user, wrapper file and remote name: without any of them
    // nothing can go up.
    bool FtpDataComplete() const;
    // Something to publish: the page, or a DNS name.
    bool Complete() const { return FtpDataComplete() || !dnsNames.isEmpty(); }
};

PublicationSettings ReadPublicationSettings(const PublisherControls &controls);
