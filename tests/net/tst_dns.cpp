// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsOverHttps.h"
#include "DnsProvider.h"
#include "DnsProviders.h"
#include "DnsStub.h"
#include "InetCtrl.h"
#include "TestCertificates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <utility>

namespace {

// A fixed instant stands in for the clock, so each judged wait is an exact number of seconds: the
// 911 row expects notBefore 1800 seconds after it, and 1800 is what kNow.secsTo returns.
const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 5, 30), Qt::UTC);
// The password or token that every stub script accepts by default; Run records any reason that
// contains the secret actually used, so none may ever be echoed back.
const QString kSecret = QStringLiteral("geheim-1234");

// Maps each outcome to a plain word so data rows can name the expected outcome as a string; a
// value outside the five cases gives an empty string, which matches no row.
QString Outcome(DnsOutcome outcome)
{
    switch (outcome) {
    case DnsOutcome::Updated:
        return QStringLiteral("updated");
    case DnsOutcome::Unchanged:
        return QStringLiteral("unchanged");
    case DnsOutcome::Stopped:
        return QStringLiteral("stopped");
    case DnsOutcome::Wait:
        return QStringLiteral("wait");
    case DnsOutcome::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Builds a reply the judge functions read as if it came from the network. Every status of 400 or
// more also carries an error code, so the judges see a failed reply alongside the status; below
// 400 the error stays at its default.
ServiceReply Reply(int status, const QByteArray &body, const QByteArray &retryAfter = {})
{
    ServiceReply reply;
    reply.status = status;
    reply.body = body;
    reply.retryAfter = retryAfter;
    if (status >= 400)
        reply.error = QNetworkReply::UnknownContentError;
    return reply;
}

// The requests of a plan as "key=value&…", one per request, joined by " | ".
QString Requests(const DynDns2Plan &plan)
{
    // Each request's query pairs are kept in their own order, so the expected strings also test
    // the order of the parameters; a plan with no requests gives an empty string.
    QStringList requests;
    for (const DynDns2Request &request : plan.requests) {
        QStringList items;
        for (const auto &[key, value] : request.query)
            items << key + QLatin1Char('=') + value;
        requests << items.join(QLatin1Char('&'));
    }
    return requests.join(QStringLiteral(" | "));
}

// A name whose provider is the stub at baseUrl.
DnsName StubName(const QString &provider, const QString &hostname, const QUrl &baseUrl,
                 const QString &secret = kSecret)
{
    // Every stub script here expects this user, so only the secret varies between rows; a wrong
    // secret is how a row makes the stub refuse the login.
    DnsName name;
    name.provider = provider;
    name.hostname = hostname;
    name.user = QStringLiteral("heim@example.org");
    name.secret = secret;
    name.baseUrl = baseUrl;
    return name;
}

// Pieces of DNS messages, written out by hand as a resolver would send them.
QByteArray Name(const QByteArray &dotted)
{
    // Writes each label with a one-byte length before it and ends with a zero byte:
    // "edge.example.net" becomes 1+4 + 1+7 + 1+3 + 1 = 18 bytes.
    QByteArray out;
    for (const QByteArray &label : dotted.split('.'))
        out += char(label.size()) + label;
    return out + '\0';
}

QByteArray Bytes16(int value)
{
    // Big-endian, high byte first, as DNS wants; only the low 16 bits of value are kept.
    QByteArray bytes;
    bytes.append(char(value >> 8)).append(char(value & 0xff));
    return bytes;
}

QByteArray Pointer(int at)
{
    // Sets the top two bits that mark a compression pointer, leaving the offset in the low 14
    // bits: Pointer(12) is the two bytes 0xC0 0x0C.
    return Bytes16(0xc000 | at);
}

QByteArray Record(const QByteArray &owner, int type, quint32 ttl, const QByteArray &data)
{
    // Owner name, type, class 1, the 32-bit TTL as two 16-bit halves, the data length, then the
    // data. With a pointer as owner and four data bytes that makes 2+2+2+4+2+4 = 16 bytes.
    return owner + Bytes16(type) + Bytes16(1) + Bytes16(int(ttl >> 16)) +
           Bytes16(int(ttl & 0xffff)) + Bytes16(int(data.size())) + data;
}

// The reply to DnsQuery(name, type): its flags (0x8180 and the RCODE: a
// reply, recursion), the count of answers, then the answers as given. The
// question's name starts at 12, as every answer's pointer to it says.
QByteArray DnsReply(const QString &name, quint16 type, int flags, int count,
                    const QByteArray &answers)
{
    // Starts from the real query so the question section matches what ReadDnsReply compares
    // against; bytes 2–3 of the header are the flags and bytes 6–7 the answer count.
    QByteArray message = DnsQuery(name, type);
    message.replace(2, 2, Bytes16(flags));
    message.replace(6, 2, Bytes16(count));
    return message + answers;
}

} // namespace

// Two groups of tests: pure functions that plan requests and judge replies, driven by data rows,
// and whole providers run against a local HTTPS stub whose script sets what it accepts and
// answers.
class TestDns : public QObject
{
    Q_OBJECT

private slots:
    // Certificates must exist before any stub starts, so the test stops here if create reports a
    // problem.
    void initTestCase();
    // Runs after each test function and fails it if Run saw the secret in any reason.
    void cleanup();

    void dynDns2Replies_data();
    void dynDns2Replies();
    void duckDnsReplies_data();
    void duckDnsReplies();
    void cloudflareReplies_data();
    void cloudflareReplies();
    void dynDns2Requests_data();
    void dynDns2Requests();
    void everyProviderMade();
    void dohQuery();
    void dohReplies_data();
    void dohReplies();

    void dynDns2AgainstStub_data();
    void dynDns2AgainstStub();
    void dynDns2SecondRequestForIpv6();
    void cloudflareUpdatesInPlace();
    void cloudflareMissingRecord_data();
    void cloudflareMissingRecord();
    void cloudflareErrors_data();
    void cloudflareErrors();
    void duckDnsAgainstStub_data();
    void duckDnsAgainstStub();
    void untrustedCertificateRefused();
    void cancelledUpdateEndsSilently();

private:
    // Runs one update with a fresh provider and waits for its single result.
    DnsResult Run(const DnsName &name, const DnsAddresses &addresses);
    // Returns an empty string once the stub is listening, otherwise the reason it is not; callers
    // compare with QString() so a stub that did not start fails the test at once.
    QString StartStub(std::optional<DnsStub> &stub, const QJsonObject &script,
                      TestCertificates::Kind kind = TestCertificates::Signed);

    // Holds the signed and the self-signed certificate pairs that stubs serve.
    TestCertificates m_certs;
    // Built only after m_certs has been created; the provider tests rely on it being present for
    // their whole run.
    std::optional<AuthorityInEnvironment> m_authority;
    // Shared by every provider the tests make.
    InetCtrl m_client;
    QStringList m_leaks; // reasons that held the secret
};

// A failure here ends the whole test case, because every stub test needs these files.
void TestDns::initTestCase()
{
    QCOMPARE(m_certs.create(), QString());
    m_authority.emplace(m_certs);
}

void TestDns::cleanup()
{
    // Taken out with std::exchange, so a failed check here does not also fail the next test with
    // the same leaks.
    const QStringList leaks = std::exchange(m_leaks, {});
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join('\n')));
}

DnsResult TestDns::Run(const DnsName &name, const DnsAddresses &addresses)
{
    // An unknown id gives no provider, and that turns into a Failed result instead of a crash on a
    // null pointer.
    const std::unique_ptr<DnsProvider> provider = MakeDnsProvider(name.provider, m_client);
    if (!provider)
        return Ended(DnsOutcome::Failed, QStringLiteral("no provider"));
    // Attached before send so the finished signal of this one update is recorded.
    QSignalSpy finished(provider.get(), &DnsProvider::finished);
    // Twenty seconds are passed to the provider, while the spy waits thirty; a provider that keeps
    // its limit therefore always ends before "no end" is reported.
    provider->send(name, addresses, std::chrono::seconds(20));
    if (!finished.wait(30000))
        return Ended(DnsOutcome::Failed, QStringLiteral("no end"));
    // The first argument of the first emission is the DnsResult.
    const DnsResult result = finished.first().first().value<DnsResult>();
    // Whatever the provider said, the secret is never part of it (checked
    // in cleanup).
    if (result.reason.contains(name.secret))
        m_leaks << result.reason;
    return result;
}

QString TestDns::StartStub(std::optional<DnsStub> &stub, const QJsonObject &script,
                           TestCertificates::Kind kind)
{
    // Any earlier stub in the optional is replaced, so a test can start a new one without stopping
    // the old one first.
    stub.emplace(m_certs.certFile(kind), m_certs.keyFile(kind));
    // A script that cannot be written is reported before start, so start never runs with an old or
    // empty script.
    if (!stub->setScript(script))
        return QStringLiteral("script not written");
    return stub->start();
}

// The provider's word decides over the HTTP status: "badauth" stops with status 200 or 401, and
// "dnserr" waits even with 500. Only when there is no known word do the status rules apply. Waits
// come from Retry-After when given (120), else 600 seconds for 429/503, and 1800 for 911 and
// dnserr.
void TestDns::dynDns2Replies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    // Seconds from kNow to notBefore, or -1 when the result sets no notBefore.
    QTest::addColumn<int>("wait"); // seconds; -1 none

    QTest::newRow("good") << 200 << QByteArray("good 84.1.2.3\n") << QByteArray() << "updated"
                          << "aktualisiert" << -1;
    QTest::newRow("nochg") << 200 << QByteArray("nochg 84.1.2.3") << QByteArray() << "unchanged"
                           << "unverändert" << -1;
    QTest::newRow("badauth") << 200 << QByteArray("badauth") << QByteArray() << "stopped"
                             << "Anmeldung abgelehnt (badauth): Benutzer und Passwort prüfen" << -1;
    QTest::newRow("badauth as 401")
        << 401 << QByteArray("badauth") << QByteArray() << "stopped"
        << "Anmeldung abgelehnt (badauth): Benutzer und Passwort prüfen" << -1;
    QTest::newRow("401 without a word")
        << 401 << QByteArray() << QByteArray() << "stopped"
        << "Anmeldung abgelehnt (HTTP-Status 401): Benutzer und Passwort prüfen" << -1;
    QTest::newRow("nohost") << 200 << QByteArray("nohost") << QByteArray() << "stopped"
                            << "Name beim Anbieter unbekannt (nohost): den Namen prüfen" << -1;
    QTest::newRow("notfqdn") << 200 << QByteArray("notfqdn") << QByteArray() << "stopped"
                             << "kein vollständiger Name (notfqdn): den ganzen Namen eintragen"
                             << -1;
    QTest::newRow("badagent")
        << 200 << QByteArray("badagent") << QByteArray() << "stopped"
        << "Programm vom Anbieter gesperrt (badagent): beim Anbieter nachfragen" << -1;
    QTest::newRow("abuse")
        << 200 << QByteArray("abuse") << QByteArray() << "stopped"
        << "Name wegen Missbrauchs gesperrt (abuse): beim Anbieter freischalten lassen" << -1;
    QTest::newRow("!donator") << 200 << QByteArray("!donator") << QByteArray() << "stopped"
                              << "Funktion nicht im Tarif (!donator): Einstellungen prüfen" << -1;
    QTest::newRow("numhost") << 200 << QByteArray("numhost") << QByteArray() << "stopped"
                             << "zu viele Namen (numhost): einen einzigen Namen eintragen" << -1;
    QTest::newRow("911") << 200 << QByteArray("911") << QByteArray() << "wait"
                         << "Störung beim Anbieter (911), frühestens in 30 Minuten wieder" << 1800;
    QTest::newRow("dnserr as 500")
        << 500 << QByteArray("dnserr") << QByteArray() << "wait"
        << "Störung beim Anbieter (dnserr), frühestens in 30 Minuten wieder" << 1800;
    QTest::newRow("429 with Retry-After")
        << 429 << QByteArray("slow down") << QByteArray("120") << "wait"
        << "HTTP-Status 429, ausgesetzt" << 120;
    QTest::newRow("503 without Retry-After") << 503 << QByteArray() << QByteArray() << "wait"
                                             << "HTTP-Status 503, ausgesetzt" << 600;
    // A 500 whose body holds no known word fails without a wait, unlike the dnserr row with the
    // same status.
    QTest::newRow("500") << 500 << QByteArray("<html>oops</html>") << QByteArray() << "failed"
                         << "HTTP-Status 500" << -1;
    // A 200 with an empty body is a failure, not a success.
    QTest::newRow("empty") << 200 << QByteArray() << QByteArray() << "failed"
                           << "leere Antwort" << -1;
    // The provider's own words reach the status line only printable and bounded.
    QTest::newRow("unknown, hostile")
        << 200 << QByteArray("\x1b[2Jhacked\xe2\x80\xae").append(QByteArray(100, 'x'))
        << QByteArray() << "failed"
        << QStringLiteral("unbekannte Antwort „?[2Jhacked?") + QString(49, QLatin1Char('x')) +
               QStringLiteral("…“")
        << -1;
}

// The reason text is compared exactly, so any change in wording must also change these rows.
void TestDns::dynDns2Replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QFETCH(int, wait);
    const DnsResult result = JudgeDynDns2(Reply(status, body, retryAfter), kNow);
    QCOMPARE(Outcome(result.outcome), outcome);
    QCOMPARE(result.reason, reason);
    // -1 stands for no wait at all, so a row expecting no wait also fails if the judge sets one.
    QCOMPARE(result.notBefore.isValid() ? int(kNow.secsTo(result.notBefore)) : -1, wait);
}

// Only the first line counts: a verbose body that starts with OK is a success. A 500 fails even
// when its body says OK, so the status is checked before the body.
void TestDns::duckDnsReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::newRow("OK") << 200 << QByteArray("OK") << "updated"
                        << "aktualisiert";
    QTest::newRow("OK, verbose") << 200 << QByteArray("OK\n84.1.2.3\n\nUPDATED") << "updated"
                                 << "aktualisiert";
    QTest::newRow("KO") << 200 << QByteArray("KO") << "stopped"
                        << "abgelehnt (KO): Token und Namen prüfen";
    QTest::newRow("500") << 500 << QByteArray("OK") << "failed"
                         << "HTTP-Status 500";
    QTest::newRow("other") << 200 << QByteArray("<html>") << "failed"
                           << "unbekannte Antwort „<html>“";
}

void TestDns::duckDnsReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    const DnsResult result = JudgeDuckDns(Reply(status, body), kNow);
    QCOMPARE(Outcome(result.outcome), outcome);
    QCOMPARE(result.reason, reason);
}

// A successful reply carries the parsed result and an empty reason. Failures list each error as
// "code: message", joined by "; " inside parentheses. 403 with the refused-token error stops, 429
// waits, other errors fail.
void TestDns::cloudflareReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome"); // "ok" for a result
    QTest::addColumn<QString>("reason");

    QTest::newRow("result") << 200
                            << QByteArray(R"({"success":true,"errors":[],"result":[{"id":"z1"}]})")
                            << "ok"
                            << "";
    QTest::newRow("token refused")
        << 403
        << QByteArray(
               R"({"success":false,"errors":[{"code":9109,"message":"Invalid access token"}]})")
        << "stopped"
        << "Cloudflare lehnt das Token ab (9109: Invalid access token): Token und seine Rechte "
           "prüfen";
    QTest::newRow("bad request")
        << 400
        << QByteArray(R"({"success":false,"errors":[{"code":1004,"message":"DNS Validation )"
                      R"(Error"},{"code":9005,"message":"Content for A record is invalid."}]})")
        << "failed"
        << "Cloudflare: HTTP-Status 400 (1004: DNS Validation Error; 9005: Content for A record "
           "is invalid.)";
    QTest::newRow("no success")
        << 200 << QByteArray(R"({"success":false,"errors":[{"code":1000,"message":"x"}]})")
        << "failed"
        << "Cloudflare: Fehler (1000: x)";
    QTest::newRow("no JSON") << 200 << QByteArray("<html>") << "failed"
                             << "Cloudflare: unverständliche Antwort";
    QTest::newRow("rate limited") << 429 << QByteArray() << "wait"
                                  << "HTTP-Status 429, ausgesetzt";
    // The message arrives as JSON, so its escape character and newline are real characters after
    // parsing; the escape becomes '?' and the newline a space in the reason.
    QTest::newRow("hostile message")
        << 500
        << QByteArray(R"({"success":false,"errors":[{"code":1,"message":"a\u001b[31mb\nc"}]})")
        << "failed"
        << "Cloudflare: HTTP-Status 500 (1: a?[31mb c)";
}

void TestDns::cloudflareReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    // The stub's timestamp only matters for waits; rows that do not wait still pass it for a
    // uniform call.
    const CloudflareAnswer answer = ReadCloudflare(Reply(status, body), kNow);
    QCOMPARE(answer.ok ? QStringLiteral("ok") : Outcome(answer.failure.outcome), outcome);
    QCOMPARE(answer.failure.reason, reason);
    // Only a successful answer is checked for its result; its first element must be the object
    // with id "z1".
    if (answer.ok)
        QCOMPARE(answer.result.toArray().at(0).toObject().value("id").toString(), "z1");
}

// records says which record types the name keeps, due which of them need an update now, and
// bothInMyip is the own-server option that puts both addresses into myip. Rows with a stop expect
// no requests, and rows with nothing due expect neither requests nor a stop.
void TestDns::dynDns2Requests_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("records"); // "A", "AAAA" or "both"
    QTest::addColumn<QString>("due");     // the same
    QTest::addColumn<bool>("bothInMyip");
    QTest::addColumn<QString>("requests");
    QTest::addColumn<QString>("stop");

    // Every request starts with the hostname; rows add only the address parameters after it.
    const QString h = QStringLiteral("hostname=heim.example.org&");
    // Both kept addresses go out in one request even though only A is due.
    QTest::newRow("No-IP: myipv6 beside myip")
        << "noip"
        << "both"
        << "A" << false << h + "myip=84.1.2.3&myipv6=2a01:4f8::1"
        << "";
    // AAAA is not kept, so myipv6 is sent as "preserve" rather than omitted.
    QTest::newRow("deSEC: the record not kept is preserved")
        << "dedyn"
        << "A"
        << "A" << false << h + "myipv4=84.1.2.3&myipv6=preserve"
        << "";
    QTest::newRow("deSEC: both") << "dedyn"
                                 << "both"
                                 << "AAAA" << false << h + "myipv4=84.1.2.3&myipv6=2a01:4f8::1"
                                 << "";
    QTest::newRow("Strato: both in myip") << "strato"
                                          << "both"
                                          << "both" << false << h + "myip=84.1.2.3,2a01:4f8::1"
                                          << "";
    // Two requests, A first, each with its own address in myip.
    QTest::newRow("selfHOST: a request per due record")
        << "selfhost"
        << "both"
        << "both" << false << h + "myip=84.1.2.3 | " + h + "myip=2a01:4f8::1"
        << "";
    QTest::newRow("selfHOST: only the due record") << "selfhost"
                                                   << "both"
                                                   << "AAAA" << false << h + "myip=2a01:4f8::1"
                                                   << "";
    // With the option ticked both addresses share myip, even though only A is due.
    QTest::newRow("own server, ticked") << "dyndns2"
                                        << "both"
                                        << "A" << true << h + "myip=84.1.2.3,2a01:4f8::1"
                                        << "";
    QTest::newRow("own server, not ticked")
        << "dyndns2"
        << "both"
        << "both" << false << h + "myip=84.1.2.3 | " + h + "myip=2a01:4f8::1"
        << "";
    QTest::newRow("IPv4 only, A") << "dynv6"
                                  << "A"
                                  << "A" << false << h + "myip=84.1.2.3"
                                  << "";
    // The plan stops with a reason and no requests, since this provider takes only IPv4 and AAAA
    // is kept.
    QTest::newRow("IPv4 only, AAAA wanted")
        << "dyn"
        << "both"
        << "A" << false << ""
        << "Dyn nimmt über DynDNS2 nur IPv4-Adressen an: AAAA abwählen";
    QTest::newRow("nothing due") << "noip"
                                 << "both"
                                 << "" << false << ""
                                 << "";
}

void TestDns::dynDns2Requests()
{
    QFETCH(QString, provider);
    QFETCH(QString, records);
    QFETCH(QString, due);
    QFETCH(bool, bothInMyip);
    QFETCH(QString, requests);
    QFETCH(QString, stop);
    // keepA holds unless only AAAA is kept, and keepAAAA unless only A is, so "both" sets the two
    // flags.
    DnsName name;
    name.provider = provider;
    name.hostname = QStringLiteral("heim.example.org");
    name.keepA = records != QLatin1String("AAAA");
    name.keepAAAA = records != QLatin1String("A");
    name.bothInMyip = bothInMyip;
    // Only the own-server entry gets a base URL, since it is the one provider with no default
    // address.
    if (provider == QLatin1String("dyndns2"))
        name.baseUrl = QUrl(QStringLiteral("https://dyn.example.net/nic/update"));
    // The two flags mark A and AAAA as due. "both" sets both flags, and the empty string of the
    // nothing-due row sets neither.
    const DnsAddresses addresses{QStringLiteral("84.1.2.3"), QStringLiteral("2a01:4f8::1"),
                                 due == QLatin1String("A") || due == QLatin1String("both"),
                                 due == QLatin1String("AAAA") || due == QLatin1String("both")};
    const DynDns2Plan plan = PlanDynDns2(name, addresses);
    QCOMPARE(Requests(plan), requests);
    QCOMPARE(plan.stop, stop);
}

// Each id makes its provider, with a public HTTPS default except the own server.
void TestDns::everyProviderMade()
{
    // Order and count are fixed at twelve, so adding a provider means adding its id here too.
    const QStringList ids = DnsProviderIds();
    QCOMPARE(ids, QStringList({"dyndns2", "noip", "dedyn", "dynv6", "strato", "ddnss", "selfhost",
                               "allinkl", "inwx", "dyn", "cloudflare", "duckdns"}));
    for (const QString &id : ids) {
        QVERIFY2(MakeDnsProvider(id, m_client), qPrintable(id));
        QVERIFY2(!DnsProviderTitle(id).isEmpty(), qPrintable(id));
        const QUrl url = DnsDefaultBaseUrl(id);
        // The own server is the only id without a default address; every other default must use
        // HTTPS.
        QVERIFY2(id == QLatin1String("dyndns2") ? url.isEmpty() : url.scheme() == "https",
                 qPrintable(id));
    }
    QVERIFY(!MakeDnsProvider(QStringLiteral("nonsense"), m_client));
}

void TestDns::dynDns2AgainstStub_data()
{
    // The password is what the provider sends; the stub accepts only kSecret and answers reply for
    // it.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reply"); // the stub's, for the right password
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("done");
    QTest::newRow("good") << kSecret << "good 84.1.2.3,2a01:4f8::1"
                          << "updated" << true;
    QTest::newRow("nochg") << kSecret << "nochg 84.1.2.3"
                           << "unchanged" << true;
    QTest::newRow("wrong password") << "falsch"
                                    << "good"
                                    << "stopped" << false;
    QTest::newRow("911") << kSecret << "911"
                         << "wait" << false;
    // The password shows nowhere, not even in the provider's own words.
    QTest::newRow("echoes the password") << kSecret << "error " + kSecret << "failed" << false;
}

// Credentials by Basic auth, the name and both addresses in the query, the
// program named in the User-Agent.
void TestDns::dynDns2AgainstStub()
{
    QFETCH(QString, password);
    QFETCH(QString, reply);
    QFETCH(QString, outcome);
    QFETCH(bool, done);
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"dyndns2", QJsonObject{{"user", "heim@example.org"},
                                                      {"password", kSecret},
                                                      {"reply", reply}}}}),
             QString());
    // The noip provider is pointed at the stub through its base URL, so its real request shape is
    // tested without the public service.
    DnsName name = StubName(QStringLiteral("noip"), QStringLiteral("heim.example.org"),
                            stub->url(QStringLiteral("/nic/update")), password);
    // AAAA is kept but not due, yet the request carries both addresses, as planned for this
    // provider.
    name.keepAAAA = true;
    const DnsResult result =
        Run(name, {QStringLiteral("84.1.2.3"), QStringLiteral("2a01:4f8::1"), true, false});
    QCOMPARE(Outcome(result.outcome), outcome);
    // A confirmed update marks both records done, and any other outcome marks neither.
    QCOMPARE(result.doneA, done);
    QCOMPARE(result.doneAAAA, done);

    const QList<DnsStub::Request> requests = stub->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].target,
             "/nic/update?hostname=heim.example.org&myip=84.1.2.3&myipv6=2a01:4f8::1");
    // Basic credentials are "user:password" in UTF-8, then Base64.
    QCOMPARE(requests[0].authorization,
             "Basic " + QString::fromLatin1(("heim@example.org:" + password).toUtf8().toBase64()));
    // Only the shape is checked: a name, a slash and a three-part version.
    QVERIFY2(
        QRegularExpression("^Homeflag/\\d+\\.\\d+\\.\\d+$").match(requests[0].agent).hasMatch(),
        qPrintable(requests[0].agent));
}

// A service that takes IPv6 in a request of its own gets two, A first; a
// stop on the second keeps what the first confirmed.
void TestDns::dynDns2SecondRequestForIpv6()
{
    std::optional<DnsStub> stub;
    // No reply is scripted, so the stub gives its own answer to a valid login; the test expects
    // that answer to count as updated.
    QCOMPARE(StartStub(stub, {{"dyndns2",
                               QJsonObject{{"user", "heim@example.org"}, {"password", kSecret}}}}),
             QString());
    DnsName name = StubName(QStringLiteral("selfhost"), QStringLiteral("heim.example.org"),
                            stub->url(QStringLiteral("/nic/update")));
    name.keepAAAA = true;
    const DnsAddresses both{QStringLiteral("84.1.2.3"), QStringLiteral("2a01:4f8::1"), true, true};
    DnsResult result = Run(name, both);
    QCOMPARE(Outcome(result.outcome), "updated");
    QVERIFY(result.doneA && result.doneAAAA);
    const QList<DnsStub::Request> requests = stub->requests();
    QCOMPARE(requests.size(), 2);
    // The IPv4 request goes out first, and the IPv6 one only after it.
    QCOMPARE(requests[0].target, "/nic/update?hostname=heim.example.org&myip=84.1.2.3");
    QCOMPARE(requests[1].target, "/nic/update?hostname=heim.example.org&myip=2a01:4f8::1");
}

void TestDns::cloudflareUpdatesInPlace()
{
    // The record carries fields besides its content so the test can show that an update leaves
    // them as they were.
    const QJsonObject record{
        {"id", "r1"},           {"zone_id", "z1"}, {"type", "A"}, {"name", "heim.example.com"},
        {"content", "1.1.1.1"}, {"proxied", true}, {"ttl", 300},  {"comment", "Router"}};
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"cloudflare",
                               QJsonObject{{"token", kSecret},
                                           {"zones", QJsonArray{QJsonObject{
                                                         {"id", "z1"}, {"name", "example.com"}}}},
                                           {"records", QJsonArray{record}}}}}),
             QString());
    DnsName name = StubName(QStringLiteral("cloudflare"), QStringLiteral("heim.example.com"),
                            stub->url(QStringLiteral("/client/v4")));
    const DnsAddresses address{QStringLiteral("84.1.2.3"), {}, true, false};
    DnsResult result = Run(name, address);
    QCOMPARE(Outcome(result.outcome), "updated");
    QVERIFY(result.doneA);

    QList<DnsStub::Request> requests = stub->requests();
    // Zone lookup, record lookup, then one PATCH; a zone or record that could not be found would
    // change this count.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].target, "/client/v4/zones?name=example.com");
    QCOMPARE(requests[1].target, "/client/v4/zones/z1/dns_records?type=A&name=heim.example.com");
    QCOMPARE(requests[2].method, "PATCH");
    QCOMPARE(requests[2].target, "/client/v4/zones/z1/dns_records/r1");
    // Only the content is sent, so proxied, ttl and comment stay as the record had them.
    QCOMPARE(requests[2].body, R"({"content":"84.1.2.3"})");
    QCOMPARE(requests[2].type, "application/json");
    for (const DnsStub::Request &request : requests)
        QCOMPARE(request.authorization, "Bearer " + kSecret);
    // The stub's stored record must equal the old one with just its content replaced.
    QJsonObject expected = record;
    expected.insert("content", "84.1.2.3");
    QCOMPARE(stub->records(), QJsonArray{expected});

    // The record holds the address now: asked, not written again.
    result = Run(name, address);
    QCOMPARE(Outcome(result.outcome), "unchanged");
    requests = stub->requests();
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests.last().method, "GET");
}

void TestDns::cloudflareMissingRecord_data()
{
    QTest::addColumn<bool>("allowCreate");
    QTest::newRow("not allowed") << false;
    QTest::newRow("allowed") << true;
}

// A missing record is made only when the user allowed it; the zone is found
// after a shorter ending that the account does not hold.
void TestDns::cloudflareMissingRecord()
{
    // The same empty zone is used for both rows, so the difference in requests comes only from
    // allowCreate.
    QFETCH(bool, allowCreate);
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"cloudflare",
                               QJsonObject{{"token", kSecret},
                                           {"zones", QJsonArray{QJsonObject{
                                                         {"id", "z9"}, {"name", "example.co.uk"}}}},
                                           {"records", QJsonArray{}}}}}),
             QString());
    DnsName name = StubName(QStringLiteral("cloudflare"), QStringLiteral("heim.example.co.uk"),
                            stub->url(QStringLiteral("/client/v4")));
    name.keepA = false;
    name.keepAAAA = true;
    name.allowCreate = allowCreate;
    // Only AAAA is kept and due, so the A address is left empty.
    const DnsResult result = Run(name, {{}, QStringLiteral("2a01:4f8::1"), false, true});
    const QList<DnsStub::Request> requests = stub->requests();
    // The lookup begins with the shorter ending "co.uk", which the account does not hold, and then
    // tries "example.co.uk".
    QCOMPARE(requests[0].target, "/client/v4/zones?name=co.uk");
    QCOMPARE(requests[1].target, "/client/v4/zones?name=example.co.uk");
    if (!allowCreate) {
        QCOMPARE(Outcome(result.outcome), "stopped");
        QCOMPARE(result.reason,
                 "kein AAAA-Eintrag für heim.example.co.uk: anlegen oder das Anlegen erlauben");
        // Two zone lookups and one record lookup; nothing is written and the stub's records stay
        // empty.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(stub->records(), QJsonArray());
        return;
    }
    QCOMPARE(Outcome(result.outcome), "updated");
    QVERIFY(result.doneAAAA);
    // The fourth request is the POST that creates the record.
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[3].method, "POST");
    const QJsonArray records = stub->records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0]["type"].toString(), "AAAA");
    QCOMPARE(records[0]["name"].toString(), "heim.example.co.uk");
    QCOMPARE(records[0]["content"].toString(), "2a01:4f8::1");
    // A created record is not proxied.
    QCOMPARE(records[0]["proxied"].toBool(), false);
}

void TestDns::cloudflareErrors_data()
{
    // fail, when not empty, is handed to the stub to send that status and error list instead of a
    // normal answer; a wrong token needs no fail entry, since the stub refuses it by itself.
    QTest::addColumn<QString>("token");
    QTest::addColumn<QJsonObject>("fail");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::newRow("token refused")
        << "falsch" << QJsonObject() << "stopped"
        << "Cloudflare lehnt das Token ab (9109: Invalid access token): Token und seine Rechte "
           "prüfen";
    QTest::newRow("errors[]") << kSecret
                              << QJsonObject{{"status", 400},
                                             {"errors", QJsonArray{QJsonObject{
                                                            {"code", 1004},
                                                            {"message", "DNS Validation Error"}}}}}
                              << "failed"
                              << "Cloudflare: HTTP-Status 400 (1004: DNS Validation Error)";
}

void TestDns::cloudflareErrors()
{
    QFETCH(QString, token);
    QFETCH(QJsonObject, fail);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QJsonObject cloudflare{
        {"token", kSecret},
        {"zones", QJsonArray{QJsonObject{{"id", "z1"}, {"name", "example.com"}}}}};
    // An empty fail object is left out entirely, so the stub keeps its normal behaviour for the
    // token row.
    if (!fail.isEmpty())
        cloudflare.insert("fail", fail);
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"cloudflare", cloudflare}}), QString());
    DnsName name = StubName(QStringLiteral("cloudflare"), QStringLiteral("heim.example.com"),
                            stub->url(QStringLiteral("/client/v4")), token);
    const DnsResult result = Run(name, {QStringLiteral("84.1.2.3"), {}, true, false});
    QCOMPARE(Outcome(result.outcome), outcome);
    QCOMPARE(result.reason, reason);
    // In both rows the first request, the zone lookup, already ends the update.
    QCOMPARE(stub->requests().size(), 1);
}

void TestDns::duckDnsAgainstStub_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("OK") << kSecret << "updated";
    QTest::newRow("KO") << "falsch"
                        << "stopped";
}

void TestDns::duckDnsAgainstStub()
{
    QFETCH(QString, token);
    QFETCH(QString, outcome);
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"duckdns",
                               QJsonObject{{"token", kSecret}, {"domains", QJsonArray{"heim"}}}}}),
             QString());
    // The stub's root URL is the base; the name's first label becomes the domains value.
    DnsName name =
        StubName(QStringLiteral("duckdns"), QStringLiteral("heim.duckdns.org"), stub->url(), token);
    // AAAA is the only due record, yet the request carries both addresses.
    name.keepAAAA = true;
    const DnsResult result =
        Run(name, {QStringLiteral("84.1.2.3"), QStringLiteral("2a01:4f8::1"), false, true});
    QCOMPARE(Outcome(result.outcome), outcome);
    const QList<DnsStub::Request> requests = stub->requests();
    // The token travels in the query, so the expected target is built with the token under test.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target,
             "/update?domains=heim&token=" + token + "&ip=84.1.2.3&ipv6=2a01:4f8::1");
}

// A certificate of no known authority ends the update before anything is sent.
void TestDns::untrustedCertificateRefused()
{
    // The stub serves the self-signed pair, which no known authority vouches for.
    std::optional<DnsStub> stub;
    QCOMPARE(
        StartStub(stub,
                  {{"dyndns2", QJsonObject{{"user", "heim@example.org"}, {"password", kSecret}}}},
                  TestCertificates::SelfSigned),
        QString());
    DnsName name = StubName(QStringLiteral("dyndns2"), QStringLiteral("heim.example.org"),
                            stub->url(QStringLiteral("/nic/update")));
    const DnsResult result = Run(name, {QStringLiteral("84.1.2.3"), {}, true, false});
    QCOMPARE(Outcome(result.outcome), "failed");
    QCOMPARE(result.reason, "Zertifikat abgelehnt");
    // No request reached the stub, so the refusal came during the TLS handshake, before anything
    // was sent.
    QCOMPARE(stub->requests().size(), 0);
}

// A cancelled update sends no result, and the provider can start the next.
void TestDns::cancelledUpdateEndsSilently()
{
    std::optional<DnsStub> stub;
    QCOMPARE(StartStub(stub, {{"dyndns2",
                               QJsonObject{{"user", "heim@example.org"}, {"password", kSecret}}}}),
             QString());
    DnsName name = StubName(QStringLiteral("inwx"), QStringLiteral("heim.example.org"),
                            stub->url(QStringLiteral("/nic/update")));
    // Driven by hand rather than through Run, so cancel can be called between two sends.
    const std::unique_ptr<DnsProvider> provider = MakeDnsProvider(name.provider, m_client);
    QSignalSpy finished(provider.get(), &DnsProvider::finished);
    const DnsAddresses address{QStringLiteral("84.1.2.3"), {}, true, false};
    // send without a time limit uses the provider's default.
    provider->send(name, address);
    provider->cancel();
    // After cancel the provider no longer runs, and the first update must never report.
    QVERIFY(!provider->running());
    provider->send(name, address);
    QVERIFY(finished.wait(30000));
    // Exactly one result, and it is from the second send; a late result from the cancelled send
    // would make two.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(Outcome(finished.first().first().value<DnsResult>().outcome), "updated");
}

// The query is the well-known example of DNS over HTTPS for www.example.com.
void TestDns::dohQuery()
{
    // A trailing dot is accepted; the expected bytes are given in Base64url.
    QCOMPARE(DnsQuery(QStringLiteral("www.example.com."), kDnsTypeA),
             QByteArray::fromBase64("AAABAAABAAAAAAAAA3d3dwdleGFtcGxlA2NvbQAAAQAB",
                                    QByteArray::Base64UrlEncoding));
    // An empty label makes no query at all: the result is an empty byte array.
    QCOMPARE(DnsQuery(QStringLiteral("a..example.com"), kDnsTypeA), QByteArray());
}

void TestDns::dohReplies_data()
{
    // kind is carried as an int, the value of DnsAnswer::Kind, so rows can hold it; ttl is the
    // smallest TTL the expected addresses carry, and 0 when there are none.
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("kind"); // DnsAnswer::Kind
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("ttl");

    const QString host = QStringLiteral("heim.example.org");
    // The question holds "heim.example.org" from 12 to 30, its type and class
    // up to 34: the first answer starts there.
    const QByteArray v4 = QByteArray::fromHex("54010203");  // 84.1.2.3
    const QByteArray old = QByteArray::fromHex("54090909"); // 84.9.9.9
    const QByteArray v6 = QByteArray::fromHex("2a0104f8000000000000000000000001");
    // 0x8180 marks a reply with recursion asked for and available, and an RCODE of 0; rows add the
    // RCODE or the truncation bit to it.
    const int ok = 0x8180;
    const auto records = int(DnsAnswer::Kind::Records);
    const auto noName = int(DnsAnswer::Kind::NoName);
    const auto serverError = int(DnsAnswer::Kind::ServerError);
    const auto unreadable = int(DnsAnswer::Kind::Unreadable);
    // An A record owned by a pointer to the question's name at 12, so it answers the asked name.
    const QByteArray self = Record(Pointer(12), kDnsTypeA, 60, v4);

    QTest::newRow("one address") << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 1, self) << records
                                 << QStringList{"84.1.2.3"} << 60;
    // Of TTLs 60 and 30 the lesser, 30, is expected.
    QTest::newRow("two addresses, the lesser TTL")
        << kDnsTypeA
        << DnsReply(host, kDnsTypeA, ok, 2, self + Record(Pointer(12), kDnsTypeA, 30, old))
        << records << QStringList{"84.1.2.3", "84.9.9.9"} << 30;
    // The owner is written out, not compressed, and in mixed case; names are matched without
    // regard to case.
    QTest::newRow("AAAA, its name in full and in upper case")
        << kDnsTypeAaaa
        << DnsReply(host, kDnsTypeAaaa, ok, 1,
                    Record(Name("HEIM.Example.ORG"), kDnsTypeAaaa, 60, v6))
        << records << QStringList{"2a01:4f8::1"} << 60;
    // heim -> edge.example.net (written out at 46) -> cdn. + "example.net"
    // inside the first target (at 51); the addresses belong to cdn, written
    // at 46 + 18 + 12.
    const QByteArray first = Record(Pointer(12), kDnsTypeCname, 300, Name("edge.example.net"));
    // The rdata is the label "cdn" followed by a pointer to 51, where "example.net" sits inside
    // the first target, so it reads cdn.example.net.
    const QByteArray second = Record(Pointer(46), kDnsTypeCname, 300,
                                     QByteArray("\x03"
                                                "cdn",
                                                4) +
                                         Pointer(51));
    // Owned by a pointer to 76, the start of the second CNAME's target, which is the end of the
    // chain.
    const QByteArray cdnA = Record(Pointer(76), kDnsTypeA, 20, v4);
    // The A record for edge, at TTL 5, is not the end of the chain and is ignored; only cdn's
    // address counts, and the expected TTL is 20.
    QTest::newRow("CNAME chain through compressed names")
        << kDnsTypeA
        << DnsReply(host, kDnsTypeA, ok, 4,
                    first + second + Record(Pointer(46), kDnsTypeA, 5, old) + cdnA)
        << records << QStringList{"84.1.2.3"} << 20;
    // A good reply with no answers holds no addresses but is still a Records answer, not an error.
    QTest::newRow("no record of the type")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 0, {}) << records << QStringList{} << 0;
    QTest::newRow("another name's address only")
        << kDnsTypeA
        << DnsReply(host, kDnsTypeA, ok, 1, Record(Name("alt.example.org"), kDnsTypeA, 60, old))
        << records << QStringList{} << 0;
    // RCODE 3, no such name: NoName with no problem text.
    QTest::newRow("NXDOMAIN") << kDnsTypeA << DnsReply(host, kDnsTypeA, ok | 3, 0, {}) << noName
                              << QStringList{} << 0;
    // RCODE 2, a server failure, is its own kind.
    QTest::newRow("SERVFAIL") << kDnsTypeA << DnsReply(host, kDnsTypeA, ok | 2, 0, {})
                              << serverError << QStringList{} << 0;
    // 0x0200 is the truncation bit, and a truncated reply is refused even though it holds a valid
    // answer.
    QTest::newRow("truncated") << kDnsTypeA << DnsReply(host, kDnsTypeA, ok | 0x0200, 1, self)
                               << unreadable << QStringList{} << 0;
    // 34 is where the answer itself begins, so the owner name points back to its own pointer.
    QTest::newRow("a pointer to itself")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 1, Record(Pointer(34), kDnsTypeA, 60, v4))
        << unreadable << QStringList{} << 0;
    // At 34 a label "x" and a pointer to 34 again: a loop through a label.
    QTest::newRow("a pointer back into its own name")
        << kDnsTypeA
        << DnsReply(host, kDnsTypeA, ok, 1,
                    Record(QByteArray("\x01x", 2) + Pointer(34), kDnsTypeA, 60, v4))
        << unreadable << QStringList{} << 0;
    // Offset 900 lies beyond the end of the message.
    QTest::newRow("a pointer past the end")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 1, Record(Pointer(900), kDnsTypeA, 60, v4))
        << unreadable << QStringList{} << 0;
    // Only the first byte of a pointer is present, with nothing after it.
    QTest::newRow("a pointer cut in half")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 1, QByteArray(1, char(0xc0))) << unreadable
        << QStringList{} << 0;
    // The last two bytes are cut, so the data length claims more than the message holds.
    QTest::newRow("record longer than the message")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 1, self.chopped(2)) << unreadable
        << QStringList{} << 0;
    // The count says 2 but only one answer follows.
    QTest::newRow("fewer answers than counted")
        << kDnsTypeA << DnsReply(host, kDnsTypeA, ok, 2, self) << unreadable << QStringList{} << 0;
    // An A record must have four bytes of data, and five make the whole reply unreadable.
    QTest::newRow("an A record of 5 bytes")
        << kDnsTypeA
        << DnsReply(host, kDnsTypeA, ok, 1, Record(Pointer(12), kDnsTypeA, 60, v4 + 'x'))
        << unreadable << QStringList{} << 0;
    // The name's CNAME leads to alt.example.org, at 46, whose own CNAME points back to the
    // question's name at 12.
    QTest::newRow("CNAME loop") << kDnsTypeA
                                << DnsReply(host, kDnsTypeA, ok, 2,
                                            Record(Pointer(12), kDnsTypeCname, 60,
                                                   Name("alt.example.org")) +
                                                Record(Pointer(46), kDnsTypeCname, 60, Pointer(12)))
                                << unreadable << QStringList{} << 0;
    // A valid reply, but its question names another host than the one asked.
    QTest::newRow("the reply to another name")
        << kDnsTypeA << DnsReply(QStringLiteral("alt.example.org"), kDnsTypeA, ok, 0, {})
        << unreadable << QStringList{} << 0;
    QTest::newRow("the reply to another type")
        << kDnsTypeA << DnsReply(host, kDnsTypeAaaa, ok, 0, {}) << unreadable << QStringList{} << 0;
    // The unchanged query, without the flags and counts that DnsReply writes.
    QTest::newRow("a query, not a reply")
        << kDnsTypeA << DnsQuery(host, kDnsTypeA) << unreadable << QStringList{} << 0;
    QTest::newRow("an HTML page") << kDnsTypeA << QByteArray("<html><body>Anmelden</body></html>")
                                  << unreadable << QStringList{} << 0;
    QTest::newRow("shorter than a header")
        << kDnsTypeA << QByteArray(5, '\0') << unreadable << QStringList{} << 0;
    // One record followed by 65536 zero bytes, more than a DNS message can hold.
    QTest::newRow("over 64 KB") << kDnsTypeA
                                << DnsReply(host, kDnsTypeA, ok, 1, self + QByteArray(65536, '\0'))
                                << unreadable << QStringList{} << 0;
}

// What a resolver's reply says of the asked name's addresses; whatever the
// bytes, it ends and says no more than they hold.
void TestDns::dohReplies()
{
    QFETCH(quint16, type);
    QFETCH(QByteArray, message);
    QFETCH(int, kind);
    QFETCH(QStringList, addresses);
    QFETCH(int, ttl);
    // The name and the type asked are the same for every row; only the message varies.
    const DnsAnswer answer = ReadDnsReply(message, QStringLiteral("heim.example.org"), type);
    QCOMPARE(int(answer.kind), kind);
    QCOMPARE(answer.addresses, addresses);
    QCOMPARE(int(answer.ttl), ttl);
    // A problem text is set exactly for the error kinds; Records and NoName carry none.
    QCOMPARE(answer.problem.isEmpty(),
             kind == int(DnsAnswer::Kind::Records) || kind == int(DnsAnswer::Kind::NoName));
}

// No GUI is needed, but the core event loop this sets up is what lets QSignalSpy::wait receive the
// network results.
QTEST_GUILESS_MAIN(TestDns)
#include "tst_dns.moc"
