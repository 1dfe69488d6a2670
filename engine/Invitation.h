// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MailSend.h"

#include <QString>
#include <QUrl>

class PublisherControls;

// An invitation tells others a new address: by mail through the user's own
// outgoing mail server, or else through the notification service.

// The invitation texts as the user entered them, without blanks at either end.
struct InvitationTexts
{
    QString sender;
    QString password;
    QString recipients;
    QString message;    // with the placeholders "%ip%" and "%ip6%"
    QString mailServer; // empty: the notification service
};
InvitationTexts ReadInvitationTexts(const PublisherControls &controls);

// The message with the addresses in place of "%ip%" and "%ip6%", any letter case.
QString InvitationMessage(const QString &text, const QString &address, const QString &address6);

// The mail through the outgoing mail server; its time limits are the caller's.
MailJob InvitationMail(const InvitationTexts &texts, const QString &address,
                       const QString &address6);

// One invitation field for the notification service: each Windows-1252 byte
// XOR a fixed byte, as two upper-case hexadecimal digits.
QString EncodeInviteField(const QString &text);
// The request to the notification service: the endpoint (see InviteEndpoint)
// followed by sender, password, recipients, message and installation id,
// each encoded, joined by "&" and in lower case.
QUrl InvitationRequest(const QString &endpoint, const InvitationTexts &texts,
                       const QString &address, const QString &address6,
                       const QString &installationId);
