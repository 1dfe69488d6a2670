// SPDX-License-Identifier: GPL-3.0-or-later
// What follows a publication: its history, the hook, the check of the
// page's public copy, and the decisions about events and `status`.
#include "DnsOverHttps.h"
#include "FakeControls.h"
#include "FollowUp.h"
#include "FtpServer.h"
#include "History.h"
#include "HttpServer.h"
#include "NameCheck.h"
#include "PageCheck.h"
#include "PublicationEvent.h"
#include "Publisher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace {

// The switch that makes this test program run RunHistoryScenario as a writer child instead of the
// tests; crashMidWrite starts it.
const char kAppendArgument[] = "--append-history";

using Result = PublicationRecord::TargetOutcome::Result;

// Entry n is n seconds after a fixed UTC time, so entries differ in time and sort in order of n; n
// % 250 keeps the last part of the address in range.
HistoryEntry Entry(int n)
{
    HistoryEntry entry;
    entry.record.time = QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc()).addSecs(n);
    entry.record.ipv4 = QStringLiteral("84.1.2.%1").arg(n % 250);
    entry.record.targets = {{QStringLiteral("page"), Result::Ok, QString()}};
    entry.record.succeeded = true;
    return entry;
}

// A resolver's reply for heim.example.org: RCODE and the addresses of the
// asked type, each with a pointer to the question's name.
ServiceReply ResolverReply(quint16 type, int rcode, const QList<QByteArray> &addresses)
{
    // Starting from the query keeps the question section, which the reply must repeat for the
    // judge to accept it as the answer to that question.
    QByteArray message = DnsQuery(QStringLiteral("heim.example.org"), type);
    // Third header byte of the DNS wire format: the response bit and recursion desired.
    message[2] = char(0x81);
    // Fourth header byte: recursion available, and the RCODE in the low four bits.
    message[3] = char(0x80 | rcode);
    // Low byte of the answer count; its high byte stays zero from the query, so fewer than 256
    // addresses fit.
    message[7] = char(addresses.size());
    for (const QByteArray &address : addresses) {
        // A compression pointer to offset 12, where the question's name begins just after the
        // 12-byte header.
        message.append(QByteArray::fromHex("c00c"));
        // The record type, high byte first.
        message.append(char(type >> 8)).append(char(type & 0xff));
        message.append(QByteArray::fromHex("000100000e10")); // IN, 3600 s
        // The data length as two bytes with a zero high byte, then the raw address bytes.
        message.append(char(0)).append(char(address.size())).append(address);
    }
    ServiceReply reply;
    reply.status = 200;
    reply.body = message;
    return reply;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A missing file gives an empty array, so counting its newlines gives 0 before the first
    // write.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Registered so these types can be test data columns and QFETCH targets.
Q_DECLARE_METATYPE(PublicationEvent)
Q_DECLARE_METATYPE(PageCheck)
Q_DECLARE_METATYPE(ServiceReply)

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void events_data();
    void events();
    void monitor_data();
    void monitor();
    void publicCopy_data();
    void publicCopy();
    void nameReply_data();
    void nameReply();
    void lineRoundTrip();
    void bound();
    void crashMidWrite();
    void afterPublications();
    void hookEnvironment();
    void hookTimeLimit();
    void pageChecked_data();
    void pageChecked();

private:
    void FillFtpData(const FtpServer &server);
    // One publication by hand, waited for with what follows it.
    void PublishAndFollow();
    QList<HistoryEntry> History() const { return ReadHistory(m_follow->historyPath); }

    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<FakeControls> m_controls;
    std::unique_ptr<InetCtrl> m_inet;
    std::unique_ptr<Publisher> m_publisher;
    std::unique_ptr<FollowUp> m_follow;
    QString m_address;
};

void TestHistory::init()
{
    // A fresh temporary directory per test; TMPDIR and the config home point into it so no test
    // touches the user's own files.
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath("config")));
    m_controls = std::make_unique<FakeControls>();
    m_inet = std::make_unique<InetCtrl>();
    m_publisher = std::make_unique<Publisher>(*m_controls, *m_inet);
    // Reads m_address at each publication, so a test changes the published address between
    // publications by assigning it.
    m_publisher->AddressSource = [this] { return m_address; };
    // No IPv6 address is ever learned, so the hook sees an empty IPv6 variable.
    m_publisher->Address6Source = [] { return QString(); };
    m_follow = std::make_unique<FollowUp>(*m_publisher, *m_controls, *m_inet);
    // The history file of the follow-up, which History and the tests read.
    m_follow->historyPath = m_temp->filePath(QStringLiteral("state/homeflag/history.jsonl"));
    // A short recheck interval so pageChecked's second look comes quickly.
    m_follow->recheckAfter = std::chrono::milliseconds(50);
    m_address = QStringLiteral("84.1.2.3");
}

void TestHistory::cleanup()
{
    // Torn down in reverse order of construction: the follow-up holds the publisher, controls and
    // Internet control it was built with, and the publisher holds the controls and Internet
    // control; the directory goes last, after the variables pointing into it are unset.
    m_follow.reset();
    m_publisher.reset();
    m_inet.reset();
    m_controls.reset();
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CONFIG_HOME");
    m_temp.reset();
}

// Writes a page template with the %IP% placeholder and a CRLF ending, and fills the FTP settings
// with the local server's name and account; pageChecked shows the upload as ip.html with the
// address filled in and an LF ending.
void TestHistory::FillFtpData(const FtpServer &server)
{
    const QString path = m_temp->filePath(QStringLiteral("wrapper.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a href=\"http://%IP%/\">\r\n");
    m_controls->ftp = {server.serverName(),       QString(), server.options().user,
                       server.options().password, path,      QStringLiteral("ip.html"),
                       QStringLiteral("5")};
}

void TestHistory::PublishAndFollow()
{
    // The spy exists before the publication starts, so an Idle emitted while it runs is not
    // missed; the wait below happens only if none came yet.
    QSignalSpy idle(m_follow.get(), &FollowUp::Idle);
    // A publication by hand; afterPublications checks it is recorded with the Manual trigger.
    m_publisher->PublishCurrentIp(true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_publisher->PublicationRunning(), 15000);
    if (idle.isEmpty())
        QVERIFY(idle.wait(15000));
}

void TestHistory::events_data()
{
    QTest::addColumn<bool>("onRecord");
    QTest::addColumn<bool>("previousFailed");
    // Split at the first space: IPv4 before it, IPv6 after; a trailing space means no IPv6
    // address.
    QTest::addColumn<QString>("before"); // "IPv4 IPv6"
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("failedNow");
    QTest::addColumn<PublicationEvent>("event");
    QTest::addColumn<bool>("notify");

    // The trailing space leaves the IPv6 part empty.
    const QString a = QStringLiteral("84.1.2.3 ");
    const QString b = QStringLiteral("84.1.2.4 ");
    const QString both = QStringLiteral("84.1.2.3 2001:db8::1");
    using enum PublicationEvent;
    QTest::newRow("the first address") << false << false << "" << a << false << Changed << true;
    QTest::newRow("the same again") << true << false << a << a << false << Unchanged << false;
    QTest::newRow("a new address") << true << false << a << b << false << Changed << true;
    QTest::newRow("a new IPv6 address")
        << true << false << both << "84.1.2.3 2001:db8::2" << false << Changed << true;
    // An IPv6 address no longer present does not count as a change.
    QTest::newRow("IPv6 not needed this time")
        << true << false << both << a << false << Unchanged << false;
    // A lone space means neither address was learned, which is a failure.
    QTest::newRow("no address learned") << true << false << a << " " << true << Failed << true;
    QTest::newRow("a failure after it worked") << true << false << a << a << true << Failed << true;
    // A second failure in a row is still a failure but tells no one.
    QTest::newRow("a retry that fails again") << true << true << a << a << true << Failed << false;
    QTest::newRow("the first publication fails")
        << false << false << "" << a << true << Failed << true;
    // A success after a failure is a recovery whether or not the address changed, as the next row
    // shows.
    QTest::newRow("recovered") << true << true << a << a << false << Recovered << true;
    QTest::newRow("recovered with a new address")
        << true << true << a << b << false << Recovered << true;
}

void TestHistory::events()
{
    QFETCH(bool, onRecord);
    QFETCH(bool, previousFailed);
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(bool, failedNow);
    QFETCH(PublicationEvent, event);
    QFETCH(bool, notify);
    // Compares the addresses on record with the current ones; onRecord false stands for a history
    // with no earlier publication.
    const bool changed =
        AddressesChanged(onRecord, before.section(' ', 0, 0), before.section(' ', 1),
                         now.section(' ', 0, 0), now.section(' ', 1));
    QCOMPARE(EventOf(previousFailed, changed, failedNow), event);
    QCOMPARE(Notifies(event, previousFailed), notify);
    // The event's word must read back as the same event.
    QVERIFY(EventFromWord(EventWord(event)) == event);
}

void TestHistory::monitor_data()
{
    QTest::addColumn<bool>("any");
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<bool>("pageUrlSet");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("namesWrong");
    QTest::addColumn<int>("exitCode");

    // Every 5 minutes by the timer.
    QTest::newRow("nothing on record")
        << false << 0 << false << true << false << false << false << 1;
    QTest::newRow("fresh success") << true << 3 << true << true << false << false << false << 0;
    // With a 5-minute interval, 15 minutes since a success still passes and, in the stale row, 16
    // fails: the limit lies between.
    QTest::newRow("a tick late and a retry")
        << true << 15 << true << true << false << false << false << 0;
    QTest::newRow("failed") << true << 1 << false << true << false << false << false << 1;
    QTest::newRow("stale") << true << 16 << true << true << false << false << false << 1;
    // Without the timer, age alone never fails the verdict, even after 30 days.
    QTest::newRow("old, but watching for changes")
        << true << 60 * 24 * 30 << true << false << false << false << false << 0;
    // Once a page URL is set, an unverified page fails even a fresh success.
    QTest::newRow("page URL set, not verified")
        << true << 1 << true << true << true << false << false << 1;
    QTest::newRow("page URL set, verified")
        << true << 1 << true << true << true << true << false << 0;
    // A DNS name not as published fails even with a verified page.
    QTest::newRow("a DNS name not as published")
        << true << 1 << true << true << true << true << true << 1;
}

void TestHistory::monitor()
{
    QFETCH(bool, any);
    QFETCH(int, minutesAgo);
    QFETCH(bool, succeeded);
    QFETCH(bool, byTimer);
    QFETCH(bool, pageUrlSet);
    QFETCH(bool, verified);
    QFETCH(bool, namesWrong);
    QFETCH(int, exitCode);
    const QDateTime now(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());
    MonitorFacts facts;
    facts.any = any;
    // The last publication minutesAgo minutes before now.
    facts.time = now.addSecs(-60 * minutesAgo);
    facts.succeeded = succeeded;
    facts.byTimer = byTimer;
    facts.intervalMinutes = 5;
    facts.pageUrlSet = pageUrlSet;
    facts.verified = verified;
    facts.namesWrong = namesWrong;
    const MonitorVerdict verdict = JudgeMonitor(facts, now);
    QCOMPARE(verdict.exitCode, exitCode);
    // Every verdict, passing or not, carries a reason.
    QVERIFY(!verdict.reason.isEmpty());
}

void TestHistory::publicCopy_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("certificateRefused");
    QTest::addColumn<PageCheck>("check");

    const QByteArray page = "<a href=\"http://84.1.2.3/\">\n";
    using enum PageCheck;
    QTest::newRow("the same") << 200 << page << false << false << Verified;
    QTest::newRow("CRLF and a blank line at the end")
        << 200 << QByteArray("<a href=\"http://84.1.2.3/\">\r\n\r\n") << false << false << Verified;
    QTest::newRow("an old copy") << 200 << QByteArray("<a href=\"http://84.9.9.9/\">\n") << false
                                 << false << Mismatch;
    // An empty page with status 200 is a mismatch, not unreachable.
    QTest::newRow("empty") << 200 << QByteArray() << false << false << Mismatch;
    // An HTTP error, no answer and a refused certificate are all unreachable rather than a verdict
    // on the page.
    QTest::newRow("not found") << 404 << QByteArray("nope") << false << false << Unreachable;
    QTest::newRow("no answer") << 0 << QByteArray() << true << false << Unreachable;
    QTest::newRow("refused certificate") << 0 << QByteArray() << false << true << Unreachable;
}

void TestHistory::publicCopy()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, timedOut);
    QFETCH(bool, certificateRefused);
    QFETCH(PageCheck, check);
    ServiceReply reply;
    reply.status = status;
    reply.body = body;
    reply.timedOut = timedOut;
    reply.certificateRefused = certificateRefused;
    QString text;
    QCOMPARE(JudgePublicCopy(reply, "<a href=\"http://84.1.2.3/\">\n", &text), check);
    // An explaining text is given exactly when the copy is not verified.
    QCOMPARE(text.isEmpty(), check == PageCheck::Verified);
}

void TestHistory::nameReply_data()
{
    QTest::addColumn<ServiceReply>("reply");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("published");
    QTest::addColumn<PageCheck>("check");
    QTest::addColumn<QString>("text");

    // Raw address bytes as they stand in the answer records; the expected texts below show how the
    // judge prints them.
    const QByteArray v4 = QByteArray::fromHex("54010203");
    const QByteArray old = QByteArray::fromHex("54090909");
    const QByteArray v6 = QByteArray::fromHex("2a0104f8000000000000000000000001");
    const QString published = QStringLiteral("84.1.2.3");
    ServiceReply timedOut;
    timedOut.timedOut = true;
    ServiceReply refused;
    refused.certificateRefused = true;
    ServiceReply notFound;
    notFound.status = 404;
    using enum PageCheck;
    QTest::newRow("the address") << ResolverReply(kDnsTypeA, 0, {v4}) << kDnsTypeA << published
                                 << Verified << "";
    // The published IPv6 address is written in another form, so it must be compared as an address,
    // not as text.
    QTest::newRow("IPv6 written otherwise") << ResolverReply(kDnsTypeAaaa, 0, {v6}) << kDnsTypeAaaa
                                            << "2a01:04f8:0:0::1" << Verified << "";
    QTest::newRow("the old one") << ResolverReply(kDnsTypeA, 0, {old}) << kDnsTypeA << published
                                 << Mismatch << "A zeigt 84.9.9.9 statt 84.1.2.3";
    // A matching record beside an old one is still a mismatch, and the text lists every address
    // returned.
    QTest::newRow("the old one beside it")
        << ResolverReply(kDnsTypeA, 0, {v4, old}) << kDnsTypeA << published << Mismatch
        << "A zeigt 84.1.2.3, 84.9.9.9 statt 84.1.2.3";
    // A reply without records of the asked type is a mismatch.
    QTest::newRow("no record") << ResolverReply(kDnsTypeAaaa, 0, {}) << kDnsTypeAaaa
                               << "2a01:4f8::1" << Mismatch
                               << "kein AAAA-Eintrag statt 2a01:4f8::1";
    // NXDOMAIN is a verdict on the name, hence a mismatch, while SERVFAIL below is the resolver's
    // trouble and only unreachable.
    QTest::newRow("NXDOMAIN") << ResolverReply(kDnsTypeA, 3, {}) << kDnsTypeA << published
                              << Mismatch << "den Namen gibt es dort nicht (NXDOMAIN)";
    QTest::newRow("SERVFAIL") << ResolverReply(kDnsTypeA, 2, {}) << kDnsTypeA << published
                              << Unreachable << "der Resolver meldet SERVFAIL";
    // An AAAA reply judged as the answer to an A question is rejected as an answer to another
    // question.
    QTest::newRow("garbage") << ResolverReply(kDnsTypeAaaa, 0, {}) << kDnsTypeA << published
                             << Unreachable
                             << "der Resolver sendet eine Antwort auf eine andere Frage";
    QTest::newRow("no answer") << timedOut << kDnsTypeA << published << Unreachable
                               << "keine Antwort des Resolvers in der Zeitgrenze";
    QTest::newRow("refused certificate") << refused << kDnsTypeA << published << Unreachable
                                         << "das Zertifikat des Resolvers ist nicht gültig";
    QTest::newRow("HTTP error") << notFound << kDnsTypeA << published << Unreachable
                                << "der Resolver antwortet mit HTTP-Status 404";
}

// What a resolver's reply means for the address published: only that one
// address is a match; the resolver's own trouble is never a verdict on the
// name.
void TestHistory::nameReply()
{
    QFETCH(ServiceReply, reply);
    QFETCH(quint16, type);
    QFETCH(QString, published);
    QFETCH(PageCheck, check);
    QFETCH(QString, text);
    const RecordCheck result =
        JudgeNameReply(reply, QStringLiteral("heim.example.org"), type, published);
    QCOMPARE(result.check, check);
    QCOMPARE(result.text, text);
}

void TestHistory::lineRoundTrip()
{
    // Every field is set away from its default, and the status holds a newline, which must not
    // break the one-line form.
    HistoryEntry entry = Entry(1);
    entry.record.trigger = PublicationRecord::Trigger::Retry;
    entry.record.ipv6 = QStringLiteral("2001:db8::1");
    entry.record.targets.append({QStringLiteral("dns"), Result::Failed, QStringLiteral("Grund")});
    entry.record.succeeded = false;
    entry.record.nextTry = entry.record.time.addSecs(60);
    entry.record.status = QStringLiteral("Zeile\nmit Umbruch");
    entry.event = PublicationEvent::Failed;
    entry.addressChanged = true;
    entry.check = PageCheck::Mismatch;
    entry.checkText = QStringLiteral("anders");
    entry.names = {{QStringLiteral("heim.example.org"), PageCheck::Verified, QString()},
                   {QStringLiteral("alt.example.org"), PageCheck::Mismatch,
                    QStringLiteral("A zeigt 84.9.9.9 statt 84.1.2.3")}};
    const QByteArray line = HistoryLine(entry);
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.endsWith('\n'));
    // The trailing newline is cut off before parsing.
    const std::optional<HistoryEntry> read = HistoryEntryFromLine(line.chopped(1));
    QVERIFY(read);
    // Serialising what was read must give the same bytes again.
    QCOMPARE(HistoryLine(*read), line);
    QCOMPARE(read->names, entry.names);
    QVERIFY(read->Failed());
    // Half a line does not parse, so a line cut short is skipped.
    QVERIFY(!HistoryEntryFromLine(line.left(line.size() / 2)));
}

// Past the bound the file is rewritten with the newest entries only.
void TestHistory::bound()
{
    const QString path = m_follow->historyPath;
    const int bound = 3;
    int written = 0;
    // Appends while every append added a line; the loop ends with the first append after which the
    // file holds fewer lines than were written, that is, after a rewrite.
    while (FileBytes(path).count('\n') >= written) {
        QVERIFY(AppendHistory(path, Entry(written), nullptr, bound));
        ++written;
        // Keeps the loop finite if no rewrite came before kHistoryBound entries.
        QVERIFY(written < kHistoryBound);
    }
    const QList<HistoryEntry> entries = ReadHistory(path);
    QCOMPARE(entries.size(), bound);
    QCOMPARE(entries.last().record.time, Entry(written - 1).record.time);
    QCOMPARE(entries.first().record.time, Entry(written - bound).record.time);
    // After a rewrite, one more append just adds a line, so between rewrites the file may hold
    // more than bound entries.
    QVERIFY(AppendHistory(path, Entry(written), nullptr, bound));
    QCOMPARE(ReadHistory(path).size(), bound + 1);
}

// A writer killed at any moment, and a line cut short, leave a history that
// reads, and the next entry is on a line of its own.
void TestHistory::crashMidWrite()
{
    const QString path = m_follow->historyPath;
    QProcess writer;
    // The child is this test program started with the append switch, so it runs RunHistoryScenario
    // and writes long entries until killed.
    writer.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kAppendArgument), path});
    QVERIFY(writer.waitForStarted());
    // Waits until at least 50 complete lines are written before the kill.
    QTRY_VERIFY_WITH_TIMEOUT(FileBytes(path).count('\n') >= 50, 20000);
    writer.kill();
    QVERIFY(writer.waitForFinished());
    const qsizetype complete = FileBytes(path).count('\n');
    // Every complete line reads, up to kHistoryBound, and whatever part of a line the kill left is
    // ignored.
    QCOMPARE(ReadHistory(path).size(), std::min<qsizetype>(complete, kHistoryBound));

    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // A cut-short line without its newline, added by hand.
    file.write(HistoryLine(Entry(7)).left(20));
    file.close();
    QCOMPARE(ReadHistory(path).size(), std::min<qsizetype>(complete, kHistoryBound));
    // Appended with the default bound.
    QVERIFY(AppendHistory(path, Entry(8)));
    const QList<HistoryEntry> after = ReadHistory(path);
    QCOMPARE(after.size(), std::min<qsizetype>(complete + 1, kHistoryBound));
    // The new entry reads as the last one, so it began on a line of its own despite the fragment.
    QCOMPARE(after.last().record.time, Entry(8).record.time);
}

// Real publications against a local server: each on record with its
// trigger, addresses and result, what is news marked, no password.
void TestHistory::afterPublications()
{
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    QList<bool> notified;
    connect(m_follow.get(), &FollowUp::Recorded, this,
            [&notified](const HistoryEntry &, bool notify) { notified << notify; });

    PublishAndFollow();
    // A wrong password makes the next two publications fail.
    m_controls->ftp[PublisherControls::Password] = QStringLiteral("Zq7wrongPw");
    PublishAndFollow();
    PublishAndFollow();
    // The right password and a new address make the fourth a recovery and the fifth unchanged.
    m_controls->ftp[PublisherControls::Password] = server.options().password;
    m_address = QStringLiteral("84.1.2.4");
    PublishAndFollow();
    PublishAndFollow();

    const QList<HistoryEntry> entries = History();
    QCOMPARE(entries.size(), 5);
    QList<PublicationEvent> events;
    QList<bool> changed;
    for (const HistoryEntry &entry : entries) {
        events << entry.event;
        changed << entry.addressChanged;
        QCOMPARE(entry.record.trigger, PublicationRecord::Trigger::Manual);
        QCOMPARE(entry.record.targets.size(), 1);
        QCOMPARE(entry.record.targets[0].target, QStringLiteral("page"));
    }
    using enum PublicationEvent;
    // Traced: first address, a failure, the same failure again, a recovery with the new address,
    // the same address again.
    QCOMPARE(events, (QList<PublicationEvent>{Changed, Failed, Failed, Recovered, Unchanged}));
    QCOMPARE(changed, (QList<bool>{true, false, false, true, false}));
    // The second failure in a row and the unchanged publication tell no one.
    QCOMPARE(notified, (QList<bool>{true, true, false, true, false}));
    QCOMPARE(entries[0].record.ipv4, QStringLiteral("84.1.2.3"));
    QCOMPARE(entries[3].record.ipv4, QStringLiteral("84.1.2.4"));
    QCOMPARE(entries[1].record.targets[0].result, Result::Failed);
    QVERIFY2(entries[1].record.targets[0].reason.contains(QStringLiteral("FTP-Upload-Problem")),
             qPrintable(entries[1].record.targets[0].reason));
    // The last record holds the status line as it stands (the lines before it
    // may differ from it in the time alone).
    QCOMPARE(entries[4].record.status, m_controls->lastStatus());
    const QByteArray file = FileBytes(m_follow->historyPath);
    // Neither the right nor the wrong password may appear in the history.
    QVERIFY(!file.contains(server.options().password.toUtf8()));
    QVERIFY(!file.contains("Zq7wrongPw"));
}

// The hook gets the event and the addresses, no password, runs without a
// shell, and its exit status and first error line are on record.
void TestHistory::hookEnvironment()
{
#ifdef Q_OS_WIN
    QSKIP("the hooks here are POSIX shell commands");
#endif
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    const QString script = m_temp->filePath(QStringLiteral("hook dir/melde.sh"));
    QVERIFY(QDir().mkpath(QFileInfo(script).path()));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n"
               "env > \"$(dirname \"$0\")/env.txt\"\n"
               "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
               "echo 'erste Zeile' >&2\n"
               "echo 'zweite Zeile' >&2\n"
               "exit 3\n");
    file.close();
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    // The script path is quoted because it contains a space; args.txt must show the two other
    // arguments passed as written, so no shell splits them, expands $HOME or reads the semicolon.
    m_controls->hook = QStringLiteral("\"%1\" \"zwei Worte\" $HOME;true").arg(script);
    // A value already in the environment, which the hook must see replaced by the published
    // address.
    qputenv("HOMEFLAG_IP", "geerbt");

    PublishAndFollow();
    qunsetenv("HOMEFLAG_IP");

    const QString folder = QFileInfo(script).path();
    const QStringList environment =
        QString::fromUtf8(FileBytes(folder + QStringLiteral("/env.txt"))).split('\n');
    QVERIFY(environment.contains(QStringLiteral("HOMEFLAG_EVENT=changed")));
    QVERIFY(environment.contains(QStringLiteral("HOMEFLAG_IP=84.1.2.3")));
    QVERIFY(environment.contains(QStringLiteral("HOMEFLAG_IP6=")));
    QVERIFY(environment.contains(QStringLiteral("HOMEFLAG_RESULT=") + m_controls->lastStatus()));
    QVERIFY(!environment.join('\n').contains(server.options().password));
    QCOMPARE(FileBytes(folder + QStringLiteral("/args.txt")), QByteArray("zwei Worte|$HOME;true|"));
    const QList<HistoryEntry> entries = History();
    // The publication and the hook each get their own entry.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].kind, HistoryEntry::Kind::Hook);
    QCOMPARE(entries[1].hookExit, 3);
    // Only the first line the hook writes to stderr is kept.
    QCOMPARE(entries[1].hookError, QStringLiteral("erste Zeile"));
}

// A hook that outlasts its limit is killed; one that cannot start is on
// record too.
void TestHistory::hookTimeLimit()
{
#ifdef Q_OS_WIN
    QSKIP("the hooks here are POSIX shell commands");
#endif
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    // A limit of 200 ms, far below the 60 s the hook sleeps.
    m_follow->hookLimit = std::chrono::milliseconds(200);
    m_controls->hook = QStringLiteral("sleep 60");
    PublishAndFollow();
    // A path to a file that does not exist, so the hook cannot start.
    m_controls->hook = m_temp->filePath(QStringLiteral("fehlt"));
    PublishAndFollow();

    const QList<HistoryEntry> entries = History();
    // Two publications, each followed by an entry for its hook.
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[1].kind, HistoryEntry::Kind::Hook);
    // A killed hook is recorded with exit -1, as is one that did not start.
    QCOMPARE(entries[1].hookExit, -1);
    QVERIFY2(entries[1].hookError.contains(QStringLiteral("beendet")),
             qPrintable(entries[1].hookError));
    QCOMPARE(entries[3].hookExit, -1);
    QVERIFY2(entries[3].hookError.contains(QStringLiteral("nicht gestartet")),
             qPrintable(entries[3].hookError));
}

void TestHistory::pageChecked_data()
{
    QTest::addColumn<QByteArray>("first");  // what the web server has after the upload
    QTest::addColumn<QByteArray>("second"); // a minute later; empty: no second look
    QTest::addColumn<PageCheck>("check");
    QTest::addColumn<PageCheck>("recheck");

    const QByteArray page = "<a href=\"http://84.1.2.3/\">\n";
    const QByteArray old = "<a href=\"http://84.9.9.9/\">\n";
    using enum PageCheck;
    // None means no second look is expected, as the copy matched at once.
    QTest::newRow("as uploaded") << page << QByteArray() << Verified << None;
    QTest::newRow("an old copy") << old << old << Mismatch << Mismatch;
    QTest::newRow("a cache that catches up") << old << page << Mismatch << Verified;
}

// The page as a web server would hand it out: checked after the upload,
// a copy that differs told and looked at once more.
void TestHistory::pageChecked()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(PageCheck, check);
    QFETCH(PageCheck, recheck);
    FtpServer server;
    QCOMPARE(server.start(), QString());
    FillFtpData(server);
    // A local web server hands out the first content until the reply is switched.
    HttpServer web({200, first});
    QCOMPARE(web.start(), QString());
    m_controls->pageUrl = web.url(QStringLiteral("/heim/ip.html")).toString();
    QList<bool> notified;
    // Once the publication's entry is recorded the server switches to the second content, so only
    // the recheck sees it.
    connect(m_follow.get(), &FollowUp::Recorded, this, [&](const HistoryEntry &entry, bool notify) {
        notified << notify;
        if (entry.kind == HistoryEntry::Kind::Publication)
            QVERIFY(web.setReply({200, second}));
    });

    PublishAndFollow();
    QCOMPARE(server.fileContent("ip.html"), QByteArray("<a href=\"http://84.1.2.3/\">\n"));
    // The recheck's entry follows the publication's after recheckAfter, so the test waits for it.
    if (recheck != PageCheck::None)
        QTRY_COMPARE_WITH_TIMEOUT(History().size(), 2, 15000);

    const QList<HistoryEntry> entries = History();
    QCOMPARE(entries[0].check, check);
    QCOMPARE(web.requests().first(), QStringLiteral("/heim/ip.html"));
    const QString status = entries[0].record.status;
    // A verified page marks the status as checked, keeps the event Changed and leaves a single
    // entry.
    if (check == PageCheck::Verified) {
        QVERIFY2(status.endsWith(QStringLiteral(", geprüft")), qPrintable(status));
        QCOMPARE(entries[0].event, PublicationEvent::Changed);
        QCOMPARE(entries.size(), 1);
        return;
    }
    // A page that differs turns the publication's event into Failed although the upload itself
    // worked.
    QVERIFY2(status.contains(QStringLiteral("Warnung: öffentliche Seite weicht ab")),
             qPrintable(status));
    QCOMPARE(entries[0].event, PublicationEvent::Failed);
    QCOMPARE(entries[1].kind, HistoryEntry::Kind::Check);
    QCOMPARE(entries[1].check, recheck);
    QCOMPARE(web.requests().size(), 2);
    // Told once as it fails, once more only when it came right.
    QCOMPARE(notified, (QList<bool>{true, recheck == PageCheck::Verified}));
    // The recheck's result counts as the last publication's check.
    QCOMPARE(LastPublication(entries)->check, recheck);
    QCOMPARE(m_controls->lastStatus().contains(QStringLiteral("geprüft")),
             recheck == PageCheck::Verified);
}

int RunHistoryTests(int argc, char **argv)
{
    TestHistory test;
    return QTest::qExec(&test, argc, argv);
}

int RunHistoryScenario(int argc, char **argv)
{
    // Returns -1 unless the program was started as the writer, so the caller runs the tests
    // instead.
    if (argc < 3 || qstrcmp(argv[1], kAppendArgument) != 0)
        return -1;
    const QString path = QString::fromLocal8Bit(argv[2]);
    // Never ends on its own: only a kill or a failed append, which returns 1, stops it.
    for (int n = 0;; ++n) {
        HistoryEntry entry = Entry(n);
        // Long lines, so that a kill may well come in the middle of one.
        entry.record.status = QString(4000, QLatin1Char('x'));
        if (!AppendHistory(path, entry))
            return 1;
    }
}

#include "tst_history.moc"
