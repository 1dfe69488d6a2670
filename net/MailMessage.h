// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The invitation mail as it goes to the user's own mail server: the server's
// name, the addresses, and the message with its headers. Plain functions;
// MailSend does the sending.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// "smtps://host[:port]" speaks TLS from the start (port 465 unless given);
// "smtp://host[:port]" must switch to it with STARTTLS before anything else
// (port 25 unless given). Nothing else is a mail server.
struct MailServer
{
    bool implicitTls = false;
    QString host; // an IPv6 address without its brackets
    int port = 25;

    QByteArray Url() const;
};
std::optional<MailServer> ParseMailServer(const QString &text);

// One address as it may go into MAIL FROM, RCPT TO and a header:
// local@domain in printable ASCII, a dot-atom on each side, nothing that
// could end the address or the header line.
bool IsMailAddress(const QString &text);
// The recipients box split at blanks; every piece counts, valid or not.
QStringList MailRecipients(const QString &text);
// Why the invitation settings cannot be confirmed, in German; empty when
// they can. The recipients are always checked, the sender (the login too)
// and the server only when a server is given.
QString InviteSettingsProblem(const QString &sender, const QString &recipients,
                              const QString &smtpServer);

// The subject of an invitation.
QString InvitationSubject(const QString &address);

struct MailContent
{
    QString from;
    QStringList to;
    QString subject;
    QString body; // any line ends
    QDateTime date;
    QByteArray messageId; // "<…@…>"
};

// A header text as it may stand in a header: as it is when printable ASCII,
// else RFC 2047 encoded words (UTF-8, base64), folded between words. Never
// a line break of its own.
QByteArray EncodedHeaderText(const QString &text);
// RFC 5322's date: "Sat, 13 Dec 2025 14:05:09 +0100", English names.
QByteArray MailDate(const QDateTime &date);
// A new Message-ID in the sender's domain.
QByteArray NewMessageId(const QString &sender);
// Quoted-printable of text whose lines end in CRLF; lines of at most 76
// characters, blanks at a line's end encoded.
QByteArray QuotedPrintable(const QByteArray &text);
// The whole message, headers and body, every line ending in CRLF; the body
// as UTF-8, 7bit when it is ASCII with short lines, else quoted-printable.
QByteArray ComposeMail(const MailContent &mail);
