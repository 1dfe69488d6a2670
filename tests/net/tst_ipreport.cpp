// SPDX-License-Identifier: GPL-3.0-or-later
#include "IpReportSearch.h"

#include <QTest>

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 5, 30), Qt::UTC);

} // namespace

class TestIpReport : public QObject
{
    Q_OBJECT

private slots:
    void judgeReply_data();
    void judgeReply();
    void ipv6Reply_data();
    void ipv6Reply();
    void pauseEnd_data();
    void pauseEnd();
    void planSearch_data();
    void planSearch();
    void lastAnsweredFirst_data();
    void lastAnsweredFirst();
    void requestLimit_data();
    void requestLimit();
    void serviceNames_data();
    void serviceNames();
};

void TestIpReport::judgeReply_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QString>("stopped"); // "time", "size", "certificate" or empty
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("pause"); // seconds; -1 none

    using R = QNetworkReply;
    QTest::newRow("address") << int(R::NoError) << 200 << QByteArray("84.1.2.3\n") << QByteArray()
                             << ""
                             << "84.1.2.3"
                             << "" << true << -1;
    QTest::newRow("html page") << int(R::NoError) << 200 << QByteArray("<html>84.1.2.3</html>")
                               << QByteArray() << ""
                               << ""
                               << "keine Adresse in der Antwort" << true << -1;
    QTest::newRow("empty body") << int(R::NoError) << 200 << QByteArray() << QByteArray() << ""
                                << ""
                                << "keine Adresse in der Antwort" << true << -1;
    QTest::newRow("IPv6") << int(R::NoError) << 200 << QByteArray("2001:db8::1") << QByteArray()
                          << ""
                          << ""
                          << "keine Adresse in der Antwort" << true << -1;
    // Only an address the Internet can reach is an answer.
    for (const char *address : {"0.0.0.0", "127.0.0.1", "10.1.2.3", "192.168.178.1", "100.64.0.1",
                                "198.18.0.1", "224.0.0.1", "255.255.255.255"}) {
        QTest::addRow("not public: %s", address)
            << int(R::NoError) << 200 << QByteArray(address) << QByteArray() << ""
            << "" << QStringLiteral("keine öffentliche Adresse (%1)").arg(address) << true << -1;
    }
    QTest::newRow("500") << int(R::InternalServerError) << 500 << QByteArray("84.1.2.3")
                         << QByteArray("60") << ""
                         << ""
                         << "HTTP-Status 500" << true << -1;
    QTest::newRow("304, not followed")
        << int(R::NoError) << 304 << QByteArray() << QByteArray() << ""
        << ""
        << "HTTP-Status 304" << true << -1;
    QTest::newRow("429 with seconds")
        << int(R::UnknownContentError) << 429 << QByteArray() << QByteArray("120") << ""
        << ""
        << "HTTP-Status 429" << true << 120;
    QTest::newRow("503 without Retry-After")
        << int(R::ServiceUnavailableError) << 503 << QByteArray() << QByteArray() << ""
        << ""
        << "HTTP-Status 503" << true << 600;
    QTest::newRow("redirect loop")
        << int(R::TooManyRedirectsError) << 302 << QByteArray() << QByteArray() << ""
        << ""
        << "zu viele Umleitungen" << true << -1;
    QTest::newRow("redirect to http")
        << int(R::InsecureRedirectError) << 301 << QByteArray() << QByteArray() << ""
        << ""
        << "Umleitung auf unverschlüsseltes HTTP" << true << -1;
    QTest::newRow("time-out") << int(R::NoError) << 0 << QByteArray() << QByteArray() << "time"
                              << ""
                              << "Zeitüberschreitung" << false << -1;
    QTest::newRow("time-out inside the body")
        << int(R::NoError) << 200 << QByteArray("84.1.") << QByteArray() << "time"
        << ""
        << "Zeitüberschreitung" << true << -1;
    QTest::newRow("too large") << int(R::NoError) << 200 << QByteArray("84.1.2.3") << QByteArray()
                               << "size"
                               << ""
                               << "Antwort zu groß (mehr als 65536 Bytes)" << true << -1;
    QTest::newRow("certificate refused")
        << int(R::SslHandshakeFailedError) << 0 << QByteArray() << QByteArray() << "certificate"
        << ""
        << "Zertifikat abgelehnt" << false << -1;
    QTest::newRow("handshake failed")
        << int(R::SslHandshakeFailedError) << 0 << QByteArray() << QByteArray() << ""
        << ""
        << "keine sichere Verbindung" << false << -1;
    QTest::newRow("host not found")
        << int(R::HostNotFoundError) << 0 << QByteArray() << QByteArray() << ""
        << ""
        << "Name nicht aufgelöst" << false << -1;
    QTest::newRow("connection refused")
        << int(R::ConnectionRefusedError) << 0 << QByteArray() << QByteArray() << ""
        << ""
        << "Verbindung abgelehnt" << false << -1;
    QTest::newRow("closed inside the body")
        << int(R::RemoteHostClosedError) << 200 << QByteArray("84.1.2.3") << QByteArray() << ""
        << ""
        << "Verbindung vom Server beendet" << true << -1;
    QTest::newRow("proxy") << int(R::ProxyConnectionRefusedError) << 0 << QByteArray()
                           << QByteArray() << ""
                           << ""
                           << "Proxy-Fehler" << false << -1;
    QTest::newRow("other") << int(R::TemporaryNetworkFailureError) << 0 << QByteArray()
                           << QByteArray() << ""
                           << ""
                           << "Netzwerkfehler TemporaryNetworkFailureError" << false << -1;
}

void TestIpReport::judgeReply()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QString, stopped);
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QFETCH(bool, answered);
    QFETCH(int, pause);
    ServiceReply reply;
    reply.error = QNetworkReply::NetworkError(error);
    reply.status = status;
    reply.body = body;
    reply.retryAfter = retryAfter;
    reply.timedOut = stopped == QLatin1String("time");
    reply.tooLarge = stopped == QLatin1String("size");
    reply.certificateRefused = stopped == QLatin1String("certificate");

    const ServiceVerdict verdict = JudgeReply(reply, kNow);
    QCOMPARE(verdict.address, address);
    QCOMPARE(verdict.reason, reason);
    QCOMPARE(verdict.answered, answered);
    QCOMPARE(verdict.pausedUntil.has_value(), pause >= 0);
    if (pause >= 0)
        QCOMPARE(kNow.secsTo(*verdict.pausedUntil), pause);
}

void TestIpReport::ipv6Reply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::newRow("compressed") << QByteArray("2a01:4f8:1c0c:8a3b::1\n") << "2a01:4f8:1c0c:8a3b::1";
    QTest::newRow("full, upper case")
        << QByteArray("2A01:04F8:0000:0000:0000:0000:0000:0001") << "2a01:4f8::1";
    QTest::newRow("longest zero run") << QByteArray("2a01:4f8:0:0:1:0:0:0") << "2a01:4f8:0:0:1::";
    QTest::newRow("blanks") << QByteArray(" \t2a01:4f8::1\r\n") << "2a01:4f8::1";
    QTest::newRow("ipv4") << QByteArray("84.1.2.3") << "";
    QTest::newRow("documentation") << QByteArray("2001:db8::1") << "not public";
    QTest::newRow("unique-local") << QByteArray("fd00::1") << "not public";
    QTest::newRow("link-local") << QByteArray("fe80::1") << "not public";
    QTest::newRow("loopback") << QByteArray("::1") << "not public";
    QTest::newRow("ipv4-mapped") << QByteArray("::ffff:84.1.2.3") << "";
    QTest::newRow("zone") << QByteArray("fe80::1%eth0") << "";
    QTest::newRow("brackets") << QByteArray("[2a01:4f8::1]") << "";
    QTest::newRow("html") << QByteArray("<html>2a01:4f8::1</html>") << "";
    QTest::newRow("two gaps") << QByteArray("2a01::4f8::1") << "";
    QTest::newRow("nine groups") << QByteArray("1:2:3:4:5:6:7:8:9") << "";
    QTest::newRow("long group") << QByteArray("2a01:4f8a1::1") << "";
    QTest::newRow("two lines") << QByteArray("2a01::1\n2a01::2") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

// An IPv6 search takes a valid IPv6 address only, in compressed form.
void TestIpReport::ipv6Reply()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, address);
    ServiceReply reply;
    reply.status = 200;
    reply.body = body;
    const ServiceVerdict verdict = JudgeReply(reply, kNow, AddressFamily::IPv6);
    if (address == QLatin1String("not public")) {
        QCOMPARE(verdict.address, QString());
        QCOMPARE(verdict.reason,
                 QStringLiteral("keine öffentliche Adresse (%1)").arg(QString::fromLatin1(body)));
        return;
    }
    QCOMPARE(verdict.address, address);
    QCOMPARE(verdict.reason,
             address.isEmpty() ? QStringLiteral("keine IPv6-Adresse in der Antwort") : QString());
}

void TestIpReport::pauseEnd_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("seconds");
    QTest::newRow("none") << QByteArray() << 600;
    QTest::newRow("seconds") << QByteArray("120") << 120;
    QTest::newRow("blanks") << QByteArray(" 120 ") << 120;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("more than a day") << QByteArray("86401") << 86400;
    QTest::newRow("more digits than a number") << QByteArray("99999999999999999999999") << 86400;
    QTest::newRow("negative") << QByteArray("-5") << 600;
    QTest::newRow("fraction") << QByteArray("1.5") << 600;
    QTest::newRow("word") << QByteArray("soon") << 600;
    QTest::newRow("HTTP date") << QByteArray("Sun, 13 Dec 2026 15:05:30 GMT") << 3600;
    QTest::newRow("HTTP date passed") << QByteArray("Sun, 13 Dec 2026 14:00:00 GMT") << 0;
    QTest::newRow("HTTP date, asctime form") << QByteArray("Sun Dec 13 14:06:00 2026") << 30;
    QTest::newRow("date without zone") << QByteArray("Sun, 13 Dec 2026 15:05:30") << 600;
}

void TestIpReport::pauseEnd()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, seconds);
    QCOMPARE(kNow.secsTo(PauseEnd(retryAfter, kNow)), seconds);
}

void TestIpReport::planSearch_data()
{
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<int>("pause");         // of the first service, seconds from now; 0 none
    QTest::addColumn<QStringList>("skips"); // "paused" for the pause's own text

    const QString a = QStringLiteral("https://a.example/");
    const QString b = QStringLiteral("http://b.example:8080/ip");
    QTest::newRow("all due") << QStringList{a, b} << 0 << QStringList{"", ""};
    QTest::newRow("paused") << QStringList{a, b} << 60 << QStringList{"paused", ""};
    QTest::newRow("pause over") << QStringList{a, b} << -1 << QStringList{"", ""};
    QTest::newRow("not HTTP") << QStringList{"ftp://a.example/", "a.example", b} << 0
                              << QStringList{"ungültige Adresse", "ungültige Adresse", ""};
}

void TestIpReport::planSearch()
{
    QFETCH(QStringList, services);
    QFETCH(int, pause);
    QFETCH(QStringList, skips);
    QList<QUrl> urls;
    for (const QString &service : services)
        urls << QUrl(service);
    QHash<QString, QDateTime> pauses;
    if (pause != 0)
        pauses.insert(urls[0].toString(), kNow.addSecs(pause));
    const QString pausedText =
        QStringLiteral("ausgesetzt bis ") +
        kNow.addSecs(pause).toLocalTime().time().toString(QStringLiteral("HH:mm:ss"));

    const QList<PlannedService> plan = PlanSearch(urls, pauses, kNow);
    QCOMPARE(plan.size(), urls.size());
    for (qsizetype i = 0; i < plan.size(); ++i) {
        QCOMPARE(plan[i].url, urls[i]);
        QCOMPARE(plan[i].skip, skips[i] == QLatin1String("paused") ? pausedText : skips[i]);
    }
}

void TestIpReport::lastAnsweredFirst_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("none yet") << "" << QStringList{"a", "b", "c"};
    QTest::newRow("the first") << "https://a.example/" << QStringList{"a", "b", "c"};
    QTest::newRow("the last") << "https://c.example/" << QStringList{"c", "a", "b"};
    QTest::newRow("no longer listed") << "https://d.example/" << QStringList{"a", "b", "c"};
}

// The service that gave the last address is asked first; the others keep
// their order.
void TestIpReport::lastAnsweredFirst()
{
    QFETCH(QString, last);
    QFETCH(QStringList, order);
    QStringList hosts;
    for (const QUrl &url : LastAnsweredFirst(
             ReportServices("https://a.example/ https://b.example/ https://c.example/"), last))
        hosts << url.host().section(QLatin1Char('.'), 0, 0);
    QCOMPARE(hosts, order);
}

void TestIpReport::requestLimit_data()
{
    QTest::addColumn<int>("left"); // of the whole search, ms
    QTest::addColumn<bool>("othersWait");
    QTest::addColumn<int>("limit");
    // The defaults: 30 s a service, 10 s while others wait.
    QTest::newRow("first of several") << 60000 << true << 10000;
    QTest::newRow("a third of what is left") << 24000 << true << 8000;
    QTest::newRow("the last one: all that is left") << 40000 << false << 30000;
    QTest::newRow("the last one, little left") << 1200 << false << 1200;
    QTest::newRow("nothing left") << 0 << true << 0;
}

// A hanging service cannot use up the search while others wait their turn.
void TestIpReport::requestLimit()
{
    QFETCH(int, left);
    QFETCH(bool, othersWait);
    QFETCH(int, limit);
    QCOMPARE(IpReportSearch::RequestLimit({}, std::chrono::milliseconds(left), othersWait).count(),
             limit);
}

void TestIpReport::serviceNames_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one") << "https://api.example/" << QStringList{"api.example"};
    QTest::newRow("blanks, tabs and lines")
        << "  https://a.example/\n\thttps://b.example:8443/ip  http://c.example/"
        << QStringList{"a.example", "b.example:8443", "c.example"};
    QTest::newRow("password and query never shown")
        << "https://user:geheim@a.example/ip?key=geheim#geheim" << QStringList{"a.example"};
    QTest::newRow("IPv6") << "http://[2001:db8::1]:8080/" << QStringList{"[2001:db8::1]:8080"};
    QTest::newRow("empty") << "   " << QStringList{};
}

void TestIpReport::serviceNames()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, names);
    QStringList shown;
    for (const QUrl &url : ReportServices(setting))
        shown << ServiceName(url);
    QCOMPARE(shown, names);
}

QTEST_GUILESS_MAIN(TestIpReport)
#include "tst_ipreport.moc"
