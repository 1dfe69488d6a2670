// SPDX-License-Identifier: GPL-3.0-or-later
#include "MailMessage.h"

#include "ServerName.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// A body line longer than this makes ComposeMail switch to quoted-printable.
constexpr qsizetype kLongestLine = 998; // RFC 5322, without the CRLF
// The limit includes a soft break's "=", which QuotedPrintable allows for.
constexpr qsizetype kQpLine = 76;
constexpr qsizetype kEncodedWordBytes = 45; // 60 base64 characters: a word of 72

// Returns true for empty text; a tab or any non-ASCII character means the text has to be encoded.
bool IsPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Every line end of the text as CRLF, and one at its end.
QByteArray CrlfLines(const QString &text)
{
    // CRLF is replaced before lone CR, because the other order would make each CRLF two line
    // breaks; e.g. "a\rb" becomes "a\r\nb\r\n".
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!lines.endsWith(QLatin1Char('\n')))
        lines += QLatin1Char('\n');
    return lines.toUtf8().replace("\n", "\r\n");
}

// Upper-case hex digits, as quoted-printable escapes take them.
const char kHex[] = "0123456789ABCDEF";

} // namespace

QByteArray MailServer::Url() const
{
    const QString shown =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (implicitTls ? "smtps://" : "smtp://") + shown.toLatin1() + ':' +
           QByteArray::number(port);
}

std::optional<MailServer> ParseMailServer(const QString &text)
{
    const std::optional<ServerNameParts> parts = SplitServerName(text);
    if (!parts ||
        (parts->scheme != QLatin1String("smtp") && parts->scheme != QLatin1String("smtps")))
        return std::nullopt;
    MailServer server;
    server.implicitTls = parts->scheme == QLatin1String("smtps");
    server.host = parts->host;
    // A port of 0 from the split counts as none given and falls back to 465 or 25.
    server.port = parts->port != 0 ? parts->port : server.implicitTls ? 465 : 25;
    return server;
}

// The local part is runs of atext joined by single dots, with no leading, trailing or doubled dot.
// Each domain label begins and ends with a letter or digit and may have hyphens inside. Quoted
// local parts and address literals do not match, and the 254-character cap is checked before the
// pattern.
bool IsMailAddress(const QString &text)
{
    // Anchored at the text's true end: "$" would also match before a final
    // line feed, which then reaches MAIL FROM, RCPT TO and the headers.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral(R"([A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
                       R"(@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)"
                       R"((?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*)")));
    return text.size() <= 254 && form.match(text).hasMatch();
}

QStringList MailRecipients(const QString &text)
{
    // Splits at spaces only, so a tab or comma stays inside a piece and then fails IsMailAddress.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString InviteSettingsProblem(const QString &sender, const QString &recipients,
                              const QString &smtpServer)
{
    // Recipients are checked even without a server, while an empty recipient list is refused only
    // when a server is given.
    for (const QString &recipient : MailRecipients(recipients)) {
        if (!IsMailAddress(recipient))
            return QCoreApplication::translate(
                       "MailSend", "Der Email-Empfänger „%1“ ist keine gültige Adresse. Bitte "
                                   "geben Sie vollständige Adressen wie name@example.org an, "
                                   "mehrere durch Leerzeichen getrennt.")
                .arg(recipient);
    }
    const QString server = smtpServer.trimmed();
    if (server.isEmpty())
        return {};
    if (!ParseMailServer(server))
        return QCoreApplication::translate(
                   "MailSend", "Der Postausgangsserver „%1“ ist ungültig. Bitte geben Sie ihn "
                               "als smtps://Servername oder smtp://Servername:Port an, z. B. "
                               "smtps://mail.example.org oder smtp://mail.example.org:587.")
            .arg(server);
    if (!IsMailAddress(sender.trimmed()))
        return QCoreApplication::translate(
                   "MailSend", "Die Absender-Adresse „%1“ ist keine gültige Email-Adresse. "
                               "Mit einem Postausgangsserver ist sie Absender und Anmeldename "
                               "zugleich.")
            .arg(sender.trimmed());
    if (MailRecipients(recipients).isEmpty())
        return QCoreApplication::translate("MailSend",
                                           "Bitte geben Sie mindestens einen Email-Empfänger an.");
    return {};
}

QString InvitationSubject(const QString &address)
{
    return QStringLiteral("Homeflag: neue Adresse ") + address;
}

QByteArray EncodedHeaderText(const QString &text)
{
    // Printable ASCII, including empty text, goes out unchanged.
    if (IsPrintableAscii(text))
        return text.toLatin1();
    QByteArray out;
    QByteArray chunk;
    // Each word after the first goes on a folded continuation line, "\r\n ", so no header line
    // grows past one word.
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    // Whole characters in each word: a word must decode on its own.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is two QChars; taking both keeps a character such as an emoji whole in
        // one word. A high surrogate at the very end is taken alone.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        // A UTF-8 character has at most 4 bytes, so flushing before the overflow keeps every chunk
        // at 45 bytes or fewer.
        if (chunk.size() + character.size() > kEncodedWordBytes)
            flush();
        chunk += character;
        i += length;
    }
    flush();
    return out;
}

QByteArray MailDate(const QDateTime &date)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.date();
    // Seconds become minutes, e.g. 3600 gives 60 and then "+0100", and -16200 gives 270 minutes
    // and then "-0430".
    const int offset = date.offsetFromUtc() / 60;
    const int minutes = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
        .arg(QLatin1String(days[day.dayOfWeek() - 1]))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[day.month() - 1]))
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(date.time().toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray NewMessageId(const QString &sender)
{
    // The millisecond time and 64 random bits, both in base 36, form the left side; the domain is
    // the text after the last '@', or the whole sender when there is none, because lastIndexOf
    // gives -1.
    const quint64 noise = QRandomGenerator::system()->generate64();
    return '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.' +
           QByteArray::number(noise, 36) + '@' +
           sender.mid(sender.lastIndexOf(QLatin1Char('@')) + 1).toLatin1() + '>';
}

QByteArray QuotedPrintable(const QByteArray &text)
{
    QByteArray out;
    // Breaks are written only between pieces, so the empty piece after the closing CRLF adds
    // nothing: "a\r\n" gives "a" followed by one CRLF.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype width = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool last = i + 1 == line.size();
            // '=' is always escaped; a blank is escaped only as the last character of a line,
            // where it could be stripped in transit.
            const bool plain =
                (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            const QByteArray token =
                plain ? QByteArray(1, char(c)) : QByteArray("=") + kHex[c >> 4] + kHex[c & 15];
            // A soft break leaves room for its "=", and none before the last
            // token of a line that fits whole.
            if (width + token.size() > (last ? kQpLine : kQpLine - 1)) {
                out += "=\r\n";
                width = 0;
            }
            out += token;
            width += token.size();
        }
        if (n + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

QByteArray ComposeMail(const MailContent &mail)
{
    const QByteArray body = CrlfLines(mail.body);
    bool plain = true;
    for (const QByteArray &line : body.split('\n')) {
        if (line.size() > kLongestLine)
            plain = false;
    }
    for (const char c : body) {
        if (static_cast<unsigned char>(c) >= 0x80)
            plain = false;
    }
    QByteArray out;
    out += "Date: " + MailDate(mail.date) + "\r\n";
    // The addresses go in as they stand; Send has already checked them with IsMailAddress, so they
    // are printable ASCII.
    out += "From: " + mail.from.toLatin1() + "\r\n";
    out += "To: " + mail.to.join(QStringLiteral(", ")).toLatin1() + "\r\n";
    out += "Subject: " + EncodedHeaderText(mail.subject) + "\r\n";
    out += "Message-ID: " + mail.messageId + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += QByteArray("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable") +
           "\r\n\r\n";
    out += plain ? body : QuotedPrintable(body);
    return out;
}
