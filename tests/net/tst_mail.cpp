// SPDX-License-Identifier: GPL-3.0-or-later
// The invitation mail through a real SMTP server on 127.0.0.1: it arrives as
// written, the password goes only over a verified TLS connection, and every
// refusal is told with the server's own words.
#include "MailMessage.h"
#include "MailSend.h"
#include "SmtpServer.h"
#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <optional>

using namespace std::chrono_literals;

// Registers the enum with Qt's meta-type system so that QTest data columns can hold it. The next
// line does the same for the certificate kinds that refused_data uses.
Q_DECLARE_METATYPE(SmtpServer::Mode)
Q_DECLARE_METATYPE(TestCertificates::Kind)

namespace {

// The exact text SendMail returns when a plain server does not offer STARTTLS. refused compares it
// character for character, so a change of wording in the sending code has to be made here too.
const QString kNoStartTls =
    QStringLiteral("Der Server bietet keine Verschlüsselung (STARTTLS) an; ohne sie sendet "
                   "Homeflag weder Passwort noch Nachricht (smtps:// versuchen?)");
// One text serves both certificate failures: refused_data expects it for a self-signed certificate
// and for one issued to another name alike.
const QString kUntrusted = QStringLiteral("Das Zertifikat des Servers ist nicht vertrauenswürdig");

// The message split into its header lines and its body.
struct Received
{
    // Header lines in arrival order, each trimmed, which removes the CR left over from splitting
    // on LF. A folded header would show up as separate entries, and Header would return only its
    // first line.
    QList<QByteArray> headers;
    QByteArray body;

    // Splits at the first empty line, that is the first CR LF CR LF. Everything after those four
    // bytes is the body.
    explicit Received(const QByteArray &data)
    {
        const qsizetype end = data.indexOf("\r\n\r\n");
        headers = data.left(end).split('\n');
        for (QByteArray &line : headers)
            line = line.trimmed();
        // end + 4 skips the whole separator, so the body starts with its own first byte and not
        // with a stray CR LF.
        body = data.mid(end + 4);
    }
    // Returns the value after "Name: " from the first matching line, compared case-sensitively. An
    // absent header gives an empty array, which fails any comparison with a non-empty expectation.
    QByteArray Header(const QByteArray &name) const
    {
        for (const QByteArray &line : headers) {
            if (line.startsWith(name + ": "))
                return line.mid(name.size() + 2);
        }
        return {};
    }
};

// A minimal decoder for the test's own checks. Soft line breaks go first. Then every "=" with at
// least two bytes after it is replaced by the byte its two hex digits name, so "Gr=C3=BCe" becomes
// 'G', 'r', 0xC3, 0xBC, 'e'. Everything else, including the CR LF of hard line breaks, is copied
// unchanged.
QByteArray DecodeQuotedPrintable(QByteArray text)
{
    // Removing "=\r\n" before the scan keeps the loop from reading a soft break as an escape whose
    // two "digits" are CR and LF.
    text.replace("=\r\n", "");
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound needs two bytes after the "=". A "=" in either of the last two positions is
        // copied as it stands.
        if (text[i] == '=' && i + 2 < text.size()) {
            out += QByteArray::fromHex(text.mid(i + 1, 2));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mailServer_data();
    void mailServer();
    void mailAddress_data();
    void mailAddress();
    void encodedHeaderText_data();
    void encodedHeaderText();
    void mailDate_data();
    void mailDate();
    void quotedPrintable_data();
    void quotedPrintable();

    void arrives_data();
    void arrives();
    void refused_data();
    void refused();
    void lineFeedNeverSent_data();
    void lineFeedNeverSent();
    void silentServer();

private:
    // Builds the job that each send test starts from; a test overwrites only the fields its rows
    // vary.
    MailJob JobFor(const SmtpServer &server) const;

    TestCertificates m_certs;
    // Optional so that it can be set up only once the certificates exist, and dropped again in
    // cleanupTestCase while m_certs is still alive.
    std::optional<AuthorityInEnvironment> m_authority;
};

void TestMail::initTestCase()
{
    // create returns an empty string on success and an error text otherwise, so a failure shows
    // its reason in the QCOMPARE output.
    QCOMPARE(m_certs.create(), QString());
    // The test authority stands in for the system's, as for curl.
    m_authority.emplace(m_certs);
    // Removes a bundle path that the caller's environment may set, so that it cannot take the
    // place of the test authority in the TLS checks.
    qunsetenv("CURL_CA_BUNDLE");
}

void TestMail::cleanupTestCase()
{
    m_authority.reset();
}

MailJob TestMail::JobFor(const SmtpServer &server) const
{
    MailJob job;
    job.server = server.url();
    job.sender = QStringLiteral("ich@example.org");
    job.password = QStringLiteral("geheim");
    job.recipients = QStringLiteral("a@example.org");
    job.subject = InvitationSubject(QStringLiteral("84.1.2.3"));
    job.body = QStringLiteral("Neu: http://84.1.2.3/");
    // Generous limits for a local server. silentServer shortens them to provoke a timeout, and the
    // 15000 ms wait in arrives matches the last of them.
    job.limits = {5000ms, 5000ms, 5000ms, 15000ms};
    return job;
}

void TestMail::mailServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("url"); // empty: refused
    QTest::newRow("smtps, its port")
        << "smtps://mail.example.org" << QByteArray("smtps://mail.example.org:465");
    QTest::newRow("smtp with submission port")
        << "smtp://mail.example.org:587" << QByteArray("smtp://mail.example.org:587");
    QTest::newRow("smtp, its port")
        << "SMTP://mail.example.org/" << QByteArray("smtp://mail.example.org:25");
    QTest::newRow("IPv6") << "smtps://[::1]:4650" << QByteArray("smtps://[::1]:4650");
    // The refused rows cover a missing or foreign scheme, a user part, a path, line breaks
    // anywhere, a port above 65535, and an IPv6 literal that does not parse.
    QTest::newRow("no scheme") << "mail.example.org" << QByteArray();
    QTest::newRow("other scheme") << "ftps://mail.example.org" << QByteArray();
    QTest::newRow("user") << "smtp://ich@mail.example.org" << QByteArray();
    QTest::newRow("path") << "smtp://mail.example.org/x" << QByteArray();
    QTest::newRow("line break") << "smtp://mail.example.org\r\nRCPT" << QByteArray();
    QTest::newRow("port too high") << "smtps://mail.example.org:65536" << QByteArray();
    QTest::newRow("line feed at the end") << "smtps://mail.example.org\n" << QByteArray();
    QTest::newRow("IPv6 with two ::") << "smtps://[2001:db8::1::2]" << QByteArray();
}

void TestMail::mailServer()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, url);
    // A refused text yields no MailServer. It is mapped to an empty array so that one comparison
    // covers accepted and refused rows alike.
    const std::optional<MailServer> server = ParseMailServer(text);
    QCOMPARE(server ? server->Url() : QByteArray(), url);
}

// Only a plain ASCII local part and domain count as an address. Each false row closes one way of
// smuggling extra text into a header or an SMTP command.
void TestMail::mailAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "a@example.org" << true;
    QTest::newRow("dots and plus") << "vor.name+haus@mail.example.org" << true;
    QTest::newRow("no @") << "example.org" << false;
    QTest::newRow("two @") << "a@b@example.org" << false;
    QTest::newRow("empty local part") << "@example.org" << false;
    QTest::newRow("empty domain") << "a@" << false;
    QTest::newRow("blank inside") << "a b@example.org" << false;
    // A CR LF here would let the text after it become a header line of its own.
    QTest::newRow("line break") << "a@example.org\r\nBcc: x@example.org" << false;
    QTest::newRow("angle bracket") << "a@example.org>" << false;
    QTest::newRow("comma") << "a@example.org,b@example.org" << false;
    QTest::newRow("umlaut") << "jürgen@example.org" << false;
    QTest::newRow("double dot") << "a..b@example.org" << false;
    QTest::newRow("domain ends in dot") << "a@example.org." << false;
    // A trailing line feed alone is refused just like a full CR LF, so a value read from a
    // hand-edited file cannot slip through.
    QTest::newRow("line feed at the end") << "a@example.org\n" << false;
    QTest::newRow("CR LF at the end") << "a@example.org\r\n" << false;
}

void TestMail::mailAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsMailAddress(text), valid);
}

void TestMail::encodedHeaderText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded"); // empty: only checked to decode back
    QTest::newRow("ASCII stays") << "Homeflag: neue Adresse 84.1.2.3"
                                 << QByteArray("Homeflag: neue Adresse 84.1.2.3");
    // Any non-ASCII text becomes one or more UTF-8 base64 encoded words.
    QTest::newRow("umlaut") << "Grüße" << QByteArray("=?UTF-8?B?R3LDvMOfZQ==?=");
    // The line break is never written raw. It is encoded as part of the text, so it cannot start a
    // new header line.
    QTest::newRow("line break is encoded")
        << "a\r\nBcc: x@example.org" << QByteArray("=?UTF-8?B?YQ0KQmNjOiB4QGV4YW1wbGUub3Jn?=");
    // Thirty two-byte characters, one four-byte emoji (a surrogate pair in QString) and thirty
    // more two-byte characters make 124 UTF-8 bytes. That is too many for one encoded word, so the
    // encoder must fold, and it must not cut a character or the pair in two.
    QTest::newRow("long, folded between whole characters")
        << QString(30, QChar(0x00FC)) + QStringLiteral("\U0001F600") + QString(30, QChar(0x00E4))
        << QByteArray();
}

void TestMail::encodedHeaderText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    const QByteArray out = EncodedHeaderText(text);
    if (!encoded.isEmpty())
        QCOMPARE(out, encoded);
    // Each word at most 75 characters, on lines folded with CRLF and a blank,
    // and each decodes to whole characters.
    QString decoded;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last must end in CR, because lines are folded with CR LF.
        if (i + 1 < lines.size()) {
            QVERIFY(line.endsWith('\r'));
            line.chop(1);
        }
        // Once the fold's CR is removed, no CR may remain anywhere in the line.
        QVERIFY(!line.contains('\r'));
        if (i > 0) {
            // Continuation lines begin with a blank. The blank belongs to the fold and not to the
            // text, so it is dropped before decoding.
            QVERIFY(line.startsWith(' '));
            line = line.mid(1);
        }
        // A line without "=?" is plain ASCII text, as in the first row, and is taken over as it
        // stands.
        if (!line.startsWith("=?")) {
            decoded += QString::fromLatin1(line);
            continue;
        }
        // 75 characters is the ceiling for one encoded word, including its "=?UTF-8?B?" and "?=".
        QVERIFY(line.size() <= 75);
        QVERIFY(line.startsWith("=?UTF-8?B?") && line.endsWith("?="));
        // mid(10, size - 12) removes the 10-character prefix and the 2-character suffix, leaving
        // only the base64 text.
        const QByteArray bytes = QByteArray::fromBase64(line.mid(10, line.size() - 12));
        // If a word ended inside a multi-byte UTF-8 sequence, decoding would insert replacement
        // characters and encoding back would no longer give the same bytes. This comparison
        // therefore catches a split character.
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
        decoded += QString::fromUtf8(bytes);
    }
    // The words put together must rebuild the original text exactly; the folds add nothing.
    QCOMPARE(decoded, text);
}

// Offsets are written as sign, hours and minutes: -(3 * 3600 + 1800) seconds is -12600 s, written
// "-0330". The second row also checks a leap day, and the third writes UTC as "+0000".
void TestMail::mailDate_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("east of Greenwich")
        << QDateTime(QDate(2025, 12, 13), QTime(14, 5, 9), QTimeZone(3600))
        << QByteArray("Sat, 13 Dec 2025 14:05:09 +0100");
    QTest::newRow("west, half hours")
        << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0), QTimeZone(-(3 * 3600 + 1800)))
        << QByteArray("Thu, 29 Feb 2024 00:00:00 -0330");
    QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59), QTimeZone(0))
                         << QByteArray("Mon, 05 Jan 2026 23:59:59 +0000");
}

void TestMail::mailDate()
{
    QFETCH(QDateTime, date);
    QFETCH(QByteArray, text);
    // Each date is written in its own offset: its local time appears as given, not converted.
    QCOMPARE(MailDate(date), text);
}

// Non-ASCII bytes and "=" become "=XX", a blank or tab directly before a line end is escaped, and
// lines longer than 76 characters are folded.
void TestMail::quotedPrintable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("umlaut and equals sign")
        << QByteArray("Grüße = Hallo\r\n") << QByteArray("Gr=C3=BC=C3=9Fe =3D Hallo\r\n");
    QTest::newRow("blank at a line's end")
        << QByteArray("a \r\nb\t\r\n") << QByteArray("a=20\r\nb=09\r\n");
    // 76 characters is the most one encoded line may hold, so a line of exactly 76 stays whole.
    QTest::newRow("76 characters fit") << QByteArray(76, 'x') + "\r\n"
                                       << QByteArray(76, 'x') + "\r\n";
    // At 77 the line is cut after 75 characters so that the soft-break "=" becomes the 76th; the
    // remaining two follow on the next line.
    QTest::newRow("77 get a soft break") << QByteArray(77, 'x') + "\r\n"
                                         << QByteArray(75, 'x') + "=\r\nxx\r\n";
    // 74 x followed by "=C3=BC" would make 80 characters. The break goes before the whole escaped
    // character, leaving 74 x and "=" on the first line and both escapes on the next.
    QTest::newRow("no code split by a break") << QByteArray(74, 'x') + "ü\r\n"
                                              << QByteArray(74, 'x') + "=\r\n=C3=BC\r\n";
}

void TestMail::quotedPrintable()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, encoded);
    const QByteArray out = QuotedPrintable(text);
    QCOMPARE(out, encoded);
    for (const QByteArray &line : out.split('\n'))
        QVERIFY(line.size() <= 77); // 76 and the CR
    // Decoding with the local decoder must give back the input bytes exactly, so soft breaks add
    // nothing.
    QCOMPARE(DecodeQuotedPrintable(out), text);
}

// encoding is the expected Content-Transfer-Encoding, and opening lists the first commands the
// server must receive, in order.
void TestMail::arrives_data()
{
    QTest::addColumn<SmtpServer::Mode>("mode");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("sent"); // the body as it arrives, decoded
    QTest::addColumn<QStringList>("opening");
    // Bare line feeds become CR LF, a final CR LF is added, and lines that are "." or start with
    // "." arrive as written. The login comes only after the second EHLO, which is sent after
    // STARTTLS.
    QTest::newRow("STARTTLS, one recipient, ASCII")
        << SmtpServer::Mode::StartTls << "a@example.org"
        << "Neu: http://84.1.2.3/\n.\n.Punkt" << QByteArray("7bit")
        << QByteArray("Neu: http://84.1.2.3/\r\n.\r\n.Punkt\r\n")
        << QStringList{"EHLO", "STARTTLS", "EHLO", "AUTH LOGIN"};
    // With implicit TLS the session is encrypted from the start, so AUTH follows directly after
    // the one EHLO. Two blanks between the recipients still give two recipients. With umlauts in
    // the body the encoding is quoted-printable.
    QTest::newRow("implicit TLS, two recipients, umlauts")
        << SmtpServer::Mode::Implicit << "a@example.org  b@example.org"
        << QStringLiteral("Grüße,\r\nhier: 84.1.2.3") << QByteArray("quoted-printable")
        << QStringLiteral("Grüße,\r\nhier: 84.1.2.3\r\n").toUtf8()
        << QStringList{"EHLO", "AUTH PLAIN"};
}

void TestMail::arrives()
{
    QFETCH(SmtpServer::Mode, mode);
    QFETCH(QString, recipients);
    QFETCH(QString, body);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, opening);
    // The two mechanisms that mail servers offer: LOGIN where it is the only one.
    SmtpServer server({.mode = mode,
                       .mechanism = opening.last().mid(5),
                       .certFile = m_certs.certFile(TestCertificates::Signed),
                       .keyFile = m_certs.keyFile(TestCertificates::Signed)});
    QCOMPARE(server.start(), QString());
    MailJob job = JobFor(server);
    job.recipients = recipients;
    job.body = body;

    MailSend send;
    // The spy records the finished signal. Its first argument is the error text, which is empty on
    // success.
    QSignalSpy finished(&send, &MailSend::finished);
    send.start(job);
    // Waits up to 15 s, the same as the job's last limit.
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QVERIFY(!send.running());

    const QList<SmtpServer::Mail> mails = server.mails();
    QCOMPARE(mails.size(), 1);
    const SmtpServer::Mail &mail = mails[0];
    QCOMPARE(mail.from, QStringLiteral("ich@example.org"));
    // The envelope recipients must be the list that MailRecipients makes of the same text.
    QCOMPARE(mail.to, MailRecipients(recipients));
    QCOMPARE(mail.login, QStringLiteral("ich@example.org"));
    // The login only once the connection is encrypted.
    QCOMPARE(server.commands().mid(0, opening.size()), opening);

    const Received message(mail.data);
    // Date must have the form "Sat, 13 Dec 2025 14:05:09 +0100", as MailDate writes it.
    QVERIFY(
        QRegularExpression(QStringLiteral(R"(^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$)"))
            .match(QString::fromLatin1(message.Header("Date")))
            .hasMatch());
    QCOMPARE(message.Header("From"), QByteArray("ich@example.org"));
    // The To header lists the same recipients, joined by a comma and a blank.
    QCOMPARE(message.Header("To"),
             MailRecipients(recipients).join(QStringLiteral(", ")).toLatin1());
    QCOMPARE(message.Header("Subject"), QByteArray("Homeflag: neue Adresse 84.1.2.3"));
    // Message-ID is two lower-case alphanumeric parts joined by a dot, at example.org, inside
    // angle brackets.
    QVERIFY(QRegularExpression(QStringLiteral(R"(^<[0-9a-z]+\.[0-9a-z]+@example\.org>$)"))
                .match(QString::fromLatin1(message.Header("Message-ID")))
                .hasMatch());
    QCOMPARE(message.Header("MIME-Version"), QByteArray("1.0"));
    QCOMPARE(message.Header("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(message.Header("Content-Transfer-Encoding"), encoding);
    // A 7bit body is compared as it arrived; a quoted-printable one is compared after decoding
    // with the local decoder.
    QCOMPARE(encoding == "7bit" ? message.body : DecodeQuotedPrintable(message.body), sent);
    // Neither a doubled bare LF nor a doubled CR appears anywhere in the header or body, so each
    // line end was turned into CR LF exactly once.
    QVERIFY(!mail.data.contains("\n\n") && !mail.data.contains("\r\r"));
}

// problem is the full text SendMail must return, and loginSent tells whether any AUTH command
// reached the server.
void TestMail::refused_data()
{
    QTest::addColumn<SmtpServer::Mode>("mode");
    QTest::addColumn<TestCertificates::Kind>("certificate");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("loginSent");
    // The server's reply to a wrong password is passed on word for word.
    QTest::newRow("wrong password")
        << SmtpServer::Mode::StartTls << TestCertificates::Signed << "falsch"
        << "a@example.org"
        << "535 5.7.8 Authentication credentials invalid" << true;
    // One of two recipients is refused. The server's 550 reply comes back, the login has already
    // happened, and the mail is not stored for the other recipient either.
    QTest::newRow("recipient refused")
        << SmtpServer::Mode::Implicit << TestCertificates::Signed << "geheim"
        << "a@example.org no@example.org"
        << "550 5.1.1 <no@example.org>: Recipient address rejected: User unknown" << true;
    // A plain server without STARTTLS: the sender gives up before any AUTH.
    QTest::newRow("no STARTTLS offered")
        << SmtpServer::Mode::None << TestCertificates::Signed << "geheim"
        << "a@example.org" << kNoStartTls << false;
    // Both certificate rows fail before any AUTH reaches the server.
    QTest::newRow("self-signed certificate")
        << SmtpServer::Mode::StartTls << TestCertificates::SelfSigned << "geheim"
        << "a@example.org" << kUntrusted << false;
    QTest::newRow("certificate for another name")
        << SmtpServer::Mode::Implicit << TestCertificates::WrongName << "geheim"
        << "a@example.org" << kUntrusted << false;
}

void TestMail::refused()
{
    QFETCH(SmtpServer::Mode, mode);
    QFETCH(TestCertificates::Kind, certificate);
    QFETCH(QString, password);
    QFETCH(QString, recipients);
    QFETCH(QString, problem);
    QFETCH(bool, loginSent);
    // refused lists the recipient the server turns away; only the "recipient refused" row uses it.
    SmtpServer server({.mode = mode,
                       .refused = {QStringLiteral("no@example.org")},
                       .certFile = m_certs.certFile(certificate),
                       .keyFile = m_certs.keyFile(certificate)});
    QCOMPARE(server.start(), QString());
    MailJob job = JobFor(server);
    job.password = password;
    job.recipients = recipients;

    // SendMail runs the whole session and returns the error text, which is empty on success.
    const QString text = SendMail(job);
    QCOMPARE(text, problem);
    // The password must not appear in any error text, including one quoting the server's own
    // words.
    QVERIFY(!text.contains(password));
    QVERIFY(server.mails().isEmpty());
    const QStringList commands = server.commands();
    // Whether any command starts with AUTH must match loginSent.
    QCOMPARE(!commands.filter(QRegularExpression(QStringLiteral("^AUTH"))).isEmpty(), loginSent);
    // Without a login, no envelope or data command may have been sent either. On failure the
    // command list is printed, joined by "|".
    if (!loginSent)
        QVERIFY2(commands.filter(QRegularExpression(QStringLiteral("^(MAIL|RCPT|DATA)"))).isEmpty(),
                 qPrintable(commands.join(QLatin1Char('|'))));
}

// Only the start of the error is compared. The blank at its end separates the fixed text from
// whatever follows it.
void TestMail::lineFeedNeverSent_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("problem");
    QTest::newRow("sender") << "ich@example.org\n"
                            << "a@example.org"
                            << "Ungültige Absender-Adresse ";
    QTest::newRow("recipient") << "ich@example.org"
                               << "a@example.org\n"
                               << "Ungültige Empfänger-Adresse ";
}

// An address with a line feed at its end, as a settings file edited by hand
// may hold it, reaches neither the login nor MAIL FROM nor RCPT TO: the
// server is not even connected.
void TestMail::lineFeedNeverSent()
{
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(QString, problem);
    SmtpServer server({.mode = SmtpServer::Mode::Implicit,
                       .certFile = m_certs.certFile(TestCertificates::Signed),
                       .keyFile = m_certs.keyFile(TestCertificates::Signed)});
    QCOMPARE(server.start(), QString());
    MailJob job = JobFor(server);
    job.sender = sender;
    job.recipients = recipients;

    const QString text = SendMail(job);
    QVERIFY2(text.startsWith(problem), qPrintable(text));
    QCOMPARE(server.commands(), QStringList());
}

// A server that never answers: the time limit ends the session with a German
// text, and a cancel ends it at once without a report.
void TestMail::silentServer()
{
    // A silent server accepts connections and never replies.
    SmtpServer server({.mode = SmtpServer::Mode::Silent});
    QCOMPARE(server.start(), QString());
    MailJob job = JobFor(server);
    // Short limits make the first half end with a timeout within seconds instead of 15.
    job.limits = {2000ms, 2000ms, 2000ms, 3000ms};
    // The timeout is reported in German, since there is no server reply to quote.
    QCOMPARE(SendMail(job), QStringLiteral("Zeitüberschreitung: der Server antwortet nicht"));

    // The second half uses default-constructed limits, so only the cancel can end that session
    // quickly.
    job.limits = {};
    MailSend send;
    QSignalSpy finished(&send, &MailSend::finished);
    send.start(job);
    QTRY_VERIFY(!server.commands().isEmpty()); // connected
    // The clock starts just before the cancel, so it measures only how long cancelling takes.
    QElapsedTimer clock;
    clock.start();
    send.cancel();
    // QTRY allows 2 s, but the elapsed check below requires the sender to stop within 1.5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!send.running(), 2000);
    QVERIFY(clock.elapsed() < 1500);
    // A short wait gives any late finished signal time to arrive. A cancel must end the session
    // without reporting anything.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 0);
}

QTEST_GUILESS_MAIN(TestMail)
#include "tst_mail.moc"
