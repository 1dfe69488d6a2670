// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsSchedule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed UTC instant that every plan and update here is computed against, so results do not
// depend on when the test runs; offsets from it stand for earlier requests and later pauses.
const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 5, 30), Qt::UTC);
// The addresses on record for the name; rows that pass these back as current addresses mean
// nothing changed.
const QString kV4 = QStringLiteral("84.1.2.3");
const QString kV6 = QStringLiteral("2a01:4f8::1");

// Builds a name that keeps both record types unless keepAAAA is false. Its user and secret are
// what stateFile checks never reach the state file, and plan changes the secret to alter the
// fingerprint.
DnsName Name(bool keepAAAA = true)
{
    DnsName name;
    name.provider = QStringLiteral("noip");
    name.hostname = QStringLiteral("heim.example.org");
    name.keepA = true;
    name.keepAAAA = keepAAAA;
    name.user = QStringLiteral("heim@example.org");
    name.secret = QStringLiteral("geheim-1234");
    return name;
}

// Turns the step into a word so a failing QCOMPARE prints something readable; the empty string
// after the switch is returned only for a value outside the four enumerators.
QString Step(DnsStep step)
{
    switch (step) {
    case DnsStep::SendNow:
        return QStringLiteral("now");
    case DnsStep::SendLater:
        return QStringLiteral("later");
    case DnsStep::NothingToDo:
        return QStringLiteral("nothing");
    case DnsStep::Stopped:
        return QStringLiteral("stopped");
    }
    return {};
}

} // namespace

class TestDnsSchedule : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void lastAddressWins();
    void afterUpdate_data();
    void afterUpdate();
    void stateFile();
    void damagedStateFile_data();
    void damagedStateFile();
};

void TestDnsSchedule::plan_data()
{
    // The state: both records confirmed with kV4/kV6 sentDays ago, unless
    // confirmed is false; the last request lastRequest seconds ago (-1:
    // never); a pause notBefore seconds from now (-1: none).
    QTest::addColumn<int>("sentDays");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("lastRequest");
    QTest::addColumn<int>("notBefore");
    // Whether the state carries a stop, which only the "stopped" rows set.
    QTest::addColumn<bool>("stopped");
    // When true, the secret is changed after the fingerprint is taken, so the name no longer
    // matches the state's fingerprint.
    QTest::addColumn<bool>("settingsChanged");
    QTest::addColumn<QString>("ipv4"); // now
    QTest::addColumn<QString>("ipv6");
    // True for a request made by hand rather than by the timer.
    QTest::addColumn<bool>("manual");
    // One of the words from Step.
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("at"); // seconds from now, for later
    // The record types the plan marks due, "A" before "AAAA", space-separated; empty when none is
    // due.
    QTest::addColumn<QString>("due");
    // The reason text the plan must give; empty where it gives none.
    QTest::addColumn<QString>("reason");

    // Differs from kV4, so any row passing it as the current IPv4 address has a changed A record.
    const QString other = QStringLiteral("84.9.9.9");
    QTest::newRow("unchanged, timer")
        << 1 << true << 3600 << -1 << false << false << kV4 << kV6 << false << "nothing" << 0 << ""
        << "";
    QTest::newRow("unchanged, manual")
        << 1 << true << 3600 << -1 << false << false << kV4 << kV6 << true << "nothing" << 0 << ""
        << "unverändert";
    QTest::newRow("changed IPv4") << 1 << true << 3600 << -1 << false << false << other << kV6
                                  << false << "now" << 0 << "A"
                                  << "";
    // An empty current IPv4 address is unknown, not changed: nothing is sent, and the AAAA record
    // is not sent on its own either.
    QTest::newRow("unknown address sends nothing")
        << 1 << true << 3600 << -1 << false << false << QString() << kV6 << false << "nothing" << 0
        << ""
        << "";
    // Confirmed 24 days ago is still fresh; together with the next row this puts the refresh
    // threshold between 24 and 25 days.
    QTest::newRow("24 days") << 24 << true << 3600 << -1 << false << false << kV4 << kV6 << false
                             << "nothing" << 0 << ""
                             << "";
    // At 25 days both records are due again although neither address changed.
    QTest::newRow("25 days: refreshed") << 25 << true << 3600 << -1 << false << false << kV4 << kV6
                                        << false << "now" << 0 << "A AAAA"
                                        << "";
    // A record whose last sending was not confirmed is due again, both types at once.
    QTest::newRow("last try failed") << 1 << false << 3600 << -1 << false << false << kV4 << kV6
                                     << false << "now" << 0 << "A AAAA"
                                     << "";
    // The last request was 20 s ago, so the change waits until a minute after it: 60 - 20 = 40 s
    // from now.
    QTest::newRow("changed within the minute")
        << 1 << true << 20 << -1 << false << false << other << kV6 << false << "later" << 40 << ""
        << "folgt in einer Minute";
    // With exactly 60 s since the last request the minute is over and the change goes out at once.
    QTest::newRow("changed after the minute")
        << 1 << true << 60 << -1 << false << false << other << kV6 << true << "now" << 0 << "A"
        << "";
    // A pause 1200 s ahead holds even for a manual request and unconfirmed records; the reason
    // shows the pause's end as local HH:mm.
    QTest::newRow("provider's pause holds for a manual update")
        << 1 << false << 600 << 1200 << false << false << kV4 << kV6 << true << "later" << 1200
        << ""
        << "ausgesetzt bis " + kNow.addSecs(1200).toLocalTime().toString("HH:mm");
    // -100 puts the pause's end in the past, since only -1 means no pause; the unconfirmed records
    // are then sent.
    QTest::newRow("pause over") << 1 << false << 1900 << -100 << false << false << kV4 << kV6
                                << false << "now" << 0 << "A AAAA"
                                << "";
    // A stop outlasts both a changed address and a manual request; the reason is the state's
    // result, set to "badauth" in plan.
    QTest::newRow("stopped") << 1 << true << 3600 << -1 << true << false << other << kV6 << true
                             << "stopped" << 0 << ""
                             << "badauth";
    // A change of settings lifts the stop, and both records go out.
    QTest::newRow("stopped, settings changed")
        << 1 << true << 3600 << -1 << true << true << kV4 << kV6 << false << "now" << 0 << "A AAAA"
        << "";
    // sentDays 0 leaves both records empty, so everything is due.
    QTest::newRow("never sent") << 0 << false << -1 << -1 << false << false << kV4 << kV6 << false
                                << "now" << 0 << "A AAAA"
                                << "";
}

void TestDnsSchedule::plan()
{
    QFETCH(int, sentDays);
    QFETCH(bool, confirmed);
    QFETCH(int, lastRequest);
    QFETCH(int, notBefore);
    QFETCH(bool, stopped);
    QFETCH(bool, settingsChanged);
    QFETCH(QString, ipv4);
    QFETCH(QString, ipv6);
    QFETCH(bool, manual);
    QFETCH(QString, step);
    QFETCH(int, at);
    QFETCH(QString, due);
    QFETCH(QString, reason);

    DnsName name = Name();
    DnsNameState state;
    // Records are filled only for sentDays above zero; zero leaves both default, as for a name
    // never sent.
    if (sentDays > 0) {
        const QDateTime sent = kNow.addDays(-sentDays);
        state.a = {kV4, sent, confirmed};
        state.aaaa = {kV6, sent, confirmed};
    }
    // A negative value stands for no earlier request, leaving lastRequest unset.
    if (lastRequest >= 0)
        state.lastRequest = kNow.addSecs(-lastRequest);
    // Only -1 means no pause; any other negative value sets a pause that already ended.
    if (notBefore != -1)
        state.notBefore = kNow.addSecs(notBefore);
    state.stopped = stopped;
    // A fixed result text so the stopped row can expect it back as the reason.
    state.result = QStringLiteral("badauth");
    // The fingerprint is taken from the unchanged name, before the secret may be altered below.
    state.fingerprint = DnsSettingsFingerprint(name);
    if (settingsChanged)
        name.secret = QStringLiteral("neu");

    const DnsPlan plan = PlanDnsUpdate(state, name, ipv4, ipv6, kNow, manual);
    QCOMPARE(Step(plan.step), step);
    QCOMPARE(plan.reason, reason);
    // The time is checked for a deferred plan only; the other rows put 0 there and it is not read.
    if (plan.step == DnsStep::SendLater)
        QCOMPARE(kNow.secsTo(plan.at), at);
    // Built in the same order as the due column, so the join compares against "A", "AAAA" or "A
    // AAAA".
    QStringList dueNow;
    if (plan.addresses.dueA)
        dueNow << QStringLiteral("A");
    if (plan.addresses.dueAAAA)
        dueNow << QStringLiteral("AAAA");
    QCOMPARE(dueNow.join(' '), due);
    if (plan.step == DnsStep::SendNow) {
        // Both current addresses go along: a provider taking both in one
        // request must not lose the one that did not change.
        QCOMPARE(plan.addresses.ipv4, ipv4);
        QCOMPARE(plan.addresses.ipv6, ipv6);
    }
}

// An address that flaps within the minute is sent once, as it is when the
// minute is over; one that flapped back needs nothing at all.
void TestDnsSchedule::lastAddressWins()
{
    // IPv4 only, so the flaps concern the A record alone and the IPv6 address passed is empty.
    const DnsName name = Name(false);
    DnsNameState state;
    // An empty state has nothing on record, so the first address goes out at once.
    DnsPlan plan = PlanDnsUpdate(state, name, kV4, {}, kNow, false);
    QCOMPARE(Step(plan.step), "now");
    // An Updated result with doneA set confirms the A record; AfterDnsUpdate also stores kNow as
    // the last request.
    DnsResult good = Ended(DnsOutcome::Updated, QStringLiteral("aktualisiert"));
    good.doneA = true;
    state = AfterDnsUpdate(state, name, plan.addresses, good, kNow);

    // Each flap 20 s later is deferred to a minute after the last request, kNow + 60, not to a
    // minute after the flap: planning alone does not change the state.
    for (const QString &flap : {QStringLiteral("84.5.5.5"), QStringLiteral("84.6.6.6")}) {
        plan = PlanDnsUpdate(state, name, flap, {}, kNow.addSecs(20), false);
        QCOMPARE(Step(plan.step), "later");
        QCOMPARE(plan.at, kNow.addSecs(60));
    }
    // Back on the address on record when the minute is over: nothing to send.
    QCOMPARE(Step(PlanDnsUpdate(state, name, kV4, {}, kNow.addSecs(60), false).step), "nothing");
    // The last flapped address, seen once the minute is over, is sent as such.
    plan = PlanDnsUpdate(state, name, QStringLiteral("84.6.6.6"), {}, kNow.addSecs(60), false);
    QCOMPARE(Step(plan.step), "now");
    QCOMPARE(plan.addresses.ipv4, "84.6.6.6");
}

void TestDnsSchedule::afterUpdate_data()
{
    // The outcome is kept as an int and cast back to DnsOutcome in afterUpdate.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("doneA");
    QTest::addColumn<QString>("then"); // the step a minute later, same addresses
    QTest::addColumn<bool>("confirmedA");
    QTest::newRow("updated") << int(DnsOutcome::Updated) << true << "nothing" << true;
    QTest::newRow("unchanged") << int(DnsOutcome::Unchanged) << true << "nothing" << true;
    // A failed sending leaves A unconfirmed, so a minute later it is due again.
    QTest::newRow("failed: sent again") << int(DnsOutcome::Failed) << false << "now" << false;
    // A stopped outcome makes the next plan stopped, even for a manual request.
    QTest::newRow("stopped") << int(DnsOutcome::Stopped) << false << "stopped" << false;
    // Wait comes with a pause of 1800 s, set in afterUpdate, which a minute later still holds.
    QTest::newRow("wait") << int(DnsOutcome::Wait) << false << "later" << false;
}

void TestDnsSchedule::afterUpdate()
{
    QFETCH(int, outcome);
    QFETCH(bool, doneA);
    QFETCH(QString, then);
    QFETCH(bool, confirmedA);
    const DnsName name = Name(false);
    // The plan from an empty state gives the addresses that AfterDnsUpdate records.
    const DnsPlan plan = PlanDnsUpdate({}, name, kV4, {}, kNow, false);
    DnsResult result = Ended(DnsOutcome(outcome), QStringLiteral("Grund"));
    result.doneA = doneA;
    // Only a Wait result carries the provider's pause.
    if (result.outcome == DnsOutcome::Wait)
        result.notBefore = kNow.addSecs(1800);
    const DnsNameState state = AfterDnsUpdate({}, name, plan.addresses, result, kNow);
    // The address sent is recorded whatever the outcome; only confirmed depends on it.
    QCOMPARE(state.a.address, kV4);
    QCOMPARE(state.a.confirmed, confirmedA);
    // The last request is the time passed to AfterDnsUpdate, for every outcome.
    QCOMPARE(state.lastRequest, kNow);
    QCOMPARE(state.result, "Grund");
    // Planned as a manual request a minute later with the same addresses, so neither the minute
    // rule nor a change of address decides the step.
    QCOMPARE(Step(PlanDnsUpdate(state, name, kV4, {}, kNow.addSecs(60), true).step), then);
}

// The state survives a restart, lives where the base directory rules say,
// is readable by its owner only and holds no secret.
void TestDnsSchedule::stateFile()
{
    // The temporary directory stands in as XDG_STATE_HOME for the path lookup only; the variable
    // gets its old value back right after.
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path()));
    const QString path = DnsStateFilePath();
    qputenv("XDG_STATE_HOME", before);
#ifdef Q_OS_WIN
    // The local part of the profile, which is the user's alone already.
    QCOMPARE(path, QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA")) +
                       "/Homeflag/dns-state.json");
    // On Windows the permission bits are not checked.
    const bool modeBits = false;
#else
    // Under the state home, in a subdirectory of the application, as the base directory rules
    // place it.
    QCOMPARE(path, home.path() + "/homeflag/dns-state.json");
    const bool modeBits = true;
#endif

    const DnsName name = Name();
    DnsNameState state;
    // Every field holds a value distinct from its default, and the two records differ in time and
    // confirmation, so the round trip checks each field on its own.
    state.a = {kV4, kNow.addDays(-3), true};
    state.aaaa = {kV6, kNow.addDays(-2), false};
    state.lastRequest = kNow.addSecs(-30);
    state.notBefore = kNow.addSecs(1800);
    state.fingerprint = DnsSettingsFingerprint(name);
    state.stopped = true;
    state.result = QStringLiteral("Störung beim Anbieter (911)");
    QString reason;
    // The second entry has a non-ASCII key and a default state; both must come back.
    QVERIFY2(WriteDnsState(path, {{"heim", state}, {"büro", DnsNameState{}}}, &reason),
             qPrintable(reason));

    const QHash<QString, DnsNameState> read = ReadDnsState(path);
    // The default entry is written and read back too, not dropped.
    QCOMPARE(read.size(), 2);
    const DnsNameState back = read.value("heim");
    QCOMPARE(back.a.address, kV4);
    // The sending time must come back unchanged, not just the date.
    QCOMPARE(back.a.sentAt, state.a.sentAt);
    QCOMPARE(back.a.confirmed, true);
    QCOMPARE(back.aaaa.address, kV6);
    QCOMPARE(back.aaaa.confirmed, false);
    QCOMPARE(back.lastRequest, state.lastRequest);
    QCOMPARE(back.notBefore, state.notBefore);
    QCOMPARE(back.fingerprint, state.fingerprint);
    QCOMPARE(back.stopped, true);
    QCOMPARE(back.result, state.result);
    // For the default entry its presence is enough.
    QVERIFY(read.contains("büro"));

    QFile file(path);
    // No read or write bit for group or others may be set.
    if (modeBits)
        QCOMPARE(file.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // Neither the secret nor the user name may appear in the file; the settings are kept there
    // only as their fingerprint.
    QVERIFY(!content.contains(name.secret.toUtf8()));
    QVERIFY(!content.contains(name.user.toUtf8()));
}

void TestDnsSchedule::damagedStateFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    // Truncated JSON gives no entries at all.
    QTest::newRow("not JSON") << QByteArray("{\"names\": {\"heim\": ") << QStringList();
    // The length is passed explicitly because the bytes begin with a NUL, which would otherwise
    // end the array at once.
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3) << QStringList();
    // A names value that is not an object gives no entries.
    QTest::newRow("names not an object") << QByteArray(R"({"names": [1, 2]})") << QStringList();
    // The entry that is not an object is dropped; the other is kept although its sentAt cannot be
    // read, and damagedStateFile checks it comes back unconfirmed.
    QTest::newRow("one entry damaged")
        << QByteArray(R"({"names": {"heim": 7, "büro": {"a": {"address": "84.1.2.3",)"
                      R"( "sentAt": "kaputt", "confirmed": true}}}})")
        << QStringList{"büro"};
}

// A damaged file costs at most one update too many: what cannot be read is
// no state, and a confirmation without its time is none.
void TestDnsSchedule::damagedStateFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, names);
    QTemporaryDir folder;
    const QString path = folder.filePath("dns-state.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes are written as they are, without any JSON handling.
    file.write(content);
    file.close();
    const QHash<QString, DnsNameState> read = ReadDnsState(path);
    QStringList keys = read.keys();
    QCOMPARE(keys, names);
    for (const DnsNameState &state : read)
        QVERIFY(!state.a.confirmed);
    // A missing file reads as an empty state, not as an error.
    QVERIFY(ReadDnsState(folder.filePath("missing.json")).isEmpty());
}

QTEST_GUILESS_MAIN(TestDnsSchedule)
#include "tst_dnsschedule.moc"
