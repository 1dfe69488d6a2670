// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ansi.h"
#include "DnsProvider.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SecretStore.h"
#include "Settings.h"
#include "TrustedServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The argument that the shell script in secretStore passes back to this binary; RunSettingsSession
// accepts a session run only when argv[1] equals it.
const QString kSessionArgument = QStringLiteral("--settings-secret-store");
// RunSettingsSession exits with this code when no secret store is on the session bus, and
// secretStore turns it into a skip.
constexpr int kNoSecretStore = 77;

// Replaces the generator by fixed draws while it lives; 0 once they run out.
class FixedDraws
{
public:
    // The list sits in a shared_ptr so the function handed to SetRandomSource keeps it alive,
    // while left() still sees how many draws were taken.
    explicit FixedDraws(const QList<float> &draws) : m_draws(std::make_shared<QList<float>>(draws))
    {
        // Once the list is empty every draw is 0.0f, which savedTexts uses to get key 0 for the
        // values scrambled after the first.
        SetRandomSource([d = m_draws] { return d->isEmpty() ? 0.0f : d->takeFirst(); });
    }
    // The empty function puts the default generator back; copying is deleted so two objects can
    // never reset each other's source.
    ~FixedDraws() { SetRandomSource({}); }
    FixedDraws(const FixedDraws &) = delete;
    FixedDraws &operator=(const FixedDraws &) = delete;
    qsizetype left() const { return m_draws->size(); }

private:
    std::shared_ptr<QList<float>> m_draws;
};

// The draws that produce the given key and (hi, lo) noise per character.
QList<float> Draws(int key, const QList<std::pair<int, int>> &noise)
{
    // One draw per key, then two per character; key 0x8000 gives 32768/65536 = 0.5, the draw
    // savedTexts passes to FixedDraws, and a nibble n gives n/16.
    QList<float> draws{key / 65536.0f};
    for (const auto &[hi, lo] : noise)
        draws << hi / 16.0f << lo / 16.0f;
    return draws;
}

// A text scrambled with every mask and all noise 0, followed by the key.
QString PlainHex(const QString &text, const QString &key)
{
    // Each character becomes "0", its two-digit code in hex, then "0": 'A' (0x41) gives "0410", so
    // "AB" with key "8000" gives "041004208000", as in the first scrambleVectors row.
    QString out;
    for (const char b : TextToAnsi(text))
        out += QLatin1Char('0') + HexPadded(static_cast<unsigned char>(b), 2) + QLatin1Char('0');
    return out + key;
}

// Mode 0 decodes; the key's stored text goes through the lenient decoding.
QString StoredPlain(const QString &key)
{
    return ScrambleText(GetAppSetting(key, QString()), 0);
}

QStringList StoredFields(const QString &key)
{
    return StoredPlain(key).split(QLatin1Char('\t'));
}

// Mode 1 scrambles with a key drawn from the current random source.
void StoreScrambled(const QString &key, const QString &plain)
{
    SaveAppSetting(key, ScrambleText(plain, 1));
}

// Joins the fields that take part in the comparisons: the FTP and invitation fields, the four
// options, the id and the interval; inviteSmtp, dnsNames, unreadable and readProblem are not part
// of it.
QString Describe(const StoredSettings &s)
{
    return QStringList(s.ftp.begin(), s.ftp.end()).join(QLatin1Char('|')) + QLatin1String(" / ") +
           QStringList(s.invite.begin(), s.invite.end()).join(QLatin1Char('|')) +
           QStringLiteral(" / %1 %2 %3 %4 / %5 / %6")
               .arg(s.inviteChecked)
               .arg(s.accessType)
               .arg(s.updateType)
               .arg(s.passive)
               .arg(s.installationId)
               .arg(s.intervalSeconds);
}

} // namespace

// Lets DnsName be a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(DnsName)

namespace {

// With no server given, the base URL is the provider's default, which is what a load gives back
// for a name saved without a server.
DnsName MakeDnsName(const QString &provider, const QString &hostname, const QString &records,
                    const QString &user, const QString &secret, const QString &server = {})
{
    DnsName name;
    name.provider = provider;
    name.hostname = hostname;
    SetDnsRecords(name, records);
    name.user = user;
    name.secret = secret;
    name.baseUrl = server.isEmpty() ? DnsDefaultBaseUrl(provider) : QUrl(server);
    return name;
}

// Covers every DnsName field the round trip must keep, the secret and base URL included.
QString DescribeDns(const DnsName &n)
{
    return QStringLiteral("%1 %2 %3 a%4 aaaa%5 [%6] [%7] %8 create%9 both%10")
        .arg(n.provider, n.hostname, DnsRecordsWord(n))
        .arg(n.keepA)
        .arg(n.keepAAAA)
        .arg(n.user, n.secret, n.baseUrl.toString())
        .arg(n.allowCreate)
        .arg(n.bothInMyip);
}

// A missing or unreadable file gives empty bytes, which never equal a file that was written.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because the settings file may not exist yet; true only if
// every byte was written.
bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The password has non-ASCII characters to carry characters beyond ASCII through scrambling and
// the secret store; the id has the form that LoadSettings keeps.
StoredSettings Sample()
{
    StoredSettings s;
    s.ftp = {"ftp.example.org", "/www", "tester", "geheim äß€", "/tmp/w.html", "index.html", "5"};
    s.invite = {"a@example.org", "post 1", "b@example.org", "Hallo"};
    s.inviteChecked = 1;
    s.accessType = 1;
    s.updateType = 1;
    s.passive = 1;
    s.installationId = QStringLiteral("KQABCDEFGHIJKLMNOPQRSTUV");
    s.intervalSeconds = 300;
    return s;
}

// Only the permission bits are returned, 0 when stat fails, so a missing file never matches mode
// 0600.
mode_t FileMode(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// True while the process exists and has not ended (a zombie has ended).
bool ProcessRunning(qint64 pid)
{
    // The state letter follows ") " after the command name; the last ')' is searched for because
    // the name may itself contain one. Z (zombie) and X (dead) count as ended, as does a missing
    // /proc entry.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' &&
           line[close + 2] != 'X';
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void scrambleVectors_data();
    void scrambleVectors();
    void roundTrips_data();
    void roundTrips();
    void brokenInput_data();
    void brokenInput();
    void checkedUnscramble_data();
    void checkedUnscramble();
    void storedTextProblem_data();
    void storedTextProblem();

    void firstStart();
    void ftpPieces_data();
    void ftpPieces();
    void interval_data();
    void interval();
    void options_data();
    void options();
    void installationId_data();
    void installationId();
    void savedTexts();
    void savesDiffer();
    void damagedEntriesKept_data();
    void damagedEntriesKept();
    void passwordsWithoutSecretStore_data();
    void passwordsWithoutSecretStore();
    void dnsNamesRoundTrip_data();
    void dnsNamesRoundTrip();
    void dnsNamesLeaveOtherLines();
    void damagedDnsEntry_data();
    void damagedDnsEntry();
    void secretStore_data();
    void secretStore();
    void trustedServers();

private:
    // Inside the XDG_CONFIG_HOME that init sets, so every slot works on a settings file of its
    // own.
    QString SettingsFile() const
    {
        return m_temp->filePath(QStringLiteral("config/Quillsoft Software/Homeflag.conf"));
    }

    // Made anew by init for each slot and removed by cleanup, so each slot starts without a
    // settings file, as firstStart needs.
    std::unique_ptr<QTemporaryDir> m_temp;
    // The bus address found at start, put back by cleanupTestCase.
    QByteArray m_busAddress;
};

// Pins and leftovers per server: another server's entries stay as they are,
// and a server's new entries replace its old ones.
void TestSettings::trustedServers()
{
    // The second WithPin for a.example:990 replaces its first pin, while the pin for the IPv6
    // server stays; the same host on another port has no pin at all.
    const PinnedCertificate first{QStringLiteral("AA:BB"), QStringLiteral("sha256//a+b/c=")};
    const PinnedCertificate second{QStringLiteral("CC:DD"), QStringLiteral("sha256//x=")};
    QString pins = WithPin(QString(), QStringLiteral("a.example:990"), first);
    pins = WithPin(pins, QStringLiteral("[2001:db8::1]:21"), second);
    pins = WithPin(pins, QStringLiteral("a.example:990"), second); // the certificate changed
    QCOMPARE(PinFor(pins, QStringLiteral("a.example:990"))->fingerprint, second.fingerprint);
    QCOMPARE(PinFor(pins, QStringLiteral("[2001:db8::1]:21"))->pin, second.pin);
    QVERIFY(!PinFor(pins, QStringLiteral("a.example:21")));

    // Leftover lists are per server: saving an empty list removes that server's entry and leaves
    // b.example's as it was.
    QString left = WithLeftovers(QString(), QStringLiteral("ftps://a.example"),
                                 {QStringLiteral("/web/KQ1.tmp"), QStringLiteral("/web/KQ 2.tmp")});
    left = WithLeftovers(left, QStringLiteral("b.example"), {QStringLiteral("KQ3.tmp")});
    QCOMPARE(LeftoversFor(left, QStringLiteral("ftps://a.example")),
             (QStringList{"/web/KQ1.tmp", "/web/KQ 2.tmp"}));
    left = WithLeftovers(left, QStringLiteral("ftps://a.example"), {}); // removed
    QCOMPARE(LeftoversFor(left, QStringLiteral("ftps://a.example")), QStringList());
    QCOMPARE(LeftoversFor(left, QStringLiteral("b.example")), QStringList{"KQ3.tmp"});

    // Through the settings file, which keeps line breaks in a value.
    TrustCertificate(QStringLiteral("a.example:990"), first);
    KeepLeftovers(QStringLiteral("b.example"),
                  {QStringLiteral("KQ3.tmp"), QStringLiteral("KQ4.tmp")});
    QCOMPARE(TrustedCertificate(QStringLiteral("a.example:990"))->pin, first.pin);
    QCOMPARE(Leftovers(QStringLiteral("b.example")), (QStringList{"KQ3.tmp", "KQ4.tmp"}));
    // None left: the key goes, and the file is as it was before.
    KeepLeftovers(QStringLiteral("b.example"), {});
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("LeftoverFiles"));
    // The known-hosts file sits in the settings file's folder and is not readable by group or
    // others.
    const QString knownHosts = KnownHostsFile();
    QCOMPARE(QFileInfo(knownHosts).absolutePath(), QFileInfo(SettingsFile()).absolutePath());
    QCOMPARE(QFile::permissions(knownHosts) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
}

void TestSettings::initTestCase()
{
    // The user's own keyring is never touched: without a session bus the
    // secret store counts as missing. The keyring tests bring their own bus.
    m_busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Availability is checked once and remembered, so it must be reset for the changed environment
    // to count.
    SecretStore::ResetAvailability();
}

void TestSettings::cleanupTestCase()
{
    if (!m_busAddress.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    // Reset again so a later check sees the restored bus.
    SecretStore::ResetAvailability();
}

void TestSettings::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    // Points the settings path into the slot's own temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_temp->filePath(QStringLiteral("config"))));
}

void TestSettings::cleanup()
{
    // Puts the default generator back for the next slot whatever this one did.
    SetRandomSource({});
    qunsetenv("XDG_CONFIG_HOME");
    m_temp.reset();
}

void TestSettings::scrambleVectors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<float>>("draws");
    QTest::addColumn<QString>("scrambled");
    QTest::addColumn<QString>("plain");

    // Key 0x8000: every mask byte is 0, so each group is the code times 16.
    QTest::newRow("zero masks, no noise")
        << "AB" << Draws(0x8000, {{0, 0}, {0, 0}}) << "041004208000"
        << "AB";
    // Key 0x00FF: masks 0x80 (127.5 to even), 0x40 (63.75), ... 0x02, then
    // 0xFF for position 8 (divisor 1) and 0x80 again for position 9.
    QTest::newRow("all positions, noise")
        << "Homeflag!"
        << Draws(0x00FF,
                 {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}, {8, 7}, {9, 6}})
        << "1C8E22FD34DC475B56EA6689763889879A1600FF"
        << "Homeflag!";
    // Key 5: 2.5 rounds down to 2; U+0100 is outside the code page: '?'.
    QTest::newRow("half to even down, outside code page")
        << "äöüß€\u0100" << Draws(5, QList<std::pair<int, int>>(6, {15, 1}))
        << "FE61FF71FFD1FDF1F801F3F10005"
        << "äöüß€?";
    // Key 3: 1.5 rounds up to 2.
    QTest::newRow("half to even up")
        << "a b" << Draws(3, {{10, 11}, {12, 13}, {14, 15}}) << "A63BC21DE62F0003"
        << "a b";
    // An empty text scrambles to the key alone: four hex digits and one draw.
    QTest::newRow("empty text") << "" << Draws(0x1234, {}) << "1234"
                                << "";
}

void TestSettings::scrambleVectors()
{
    QFETCH(QString, text);
    QFETCH(QList<float>, draws);
    QFETCH(QString, scrambled);
    QFETCH(QString, plain);
    {
        // The inner scope ends FixedDraws before decoding, which needs no draws at all.
        FixedDraws fixed(draws);
        QCOMPARE(ScrambleText(text, 1), scrambled);
        QCOMPARE(fixed.left(), 0); // one key draw, then hi and lo per character
    }
    // Decoding gives the expected plain text, also with lower-case hex digits.
    QCOMPARE(ScrambleText(scrambled, 0), plain);
    QCOMPARE(ScrambleText(scrambled.toLower(), 0), plain);
}

void TestSettings::roundTrips_data()
{
    QTest::addColumn<QString>("text");
    // 300 bytes cover every code 0 to 255 once and then 0 to 43 again.
    QByteArray every;
    for (int i = 0; i < 300; ++i)
        every.append(static_cast<char>(i % 256));
    QTest::newRow("empty") << "";
    QTest::newRow("umlauts") << "äöüß€ÄÖÜ";
    QTest::newRow("300 characters, every code") << AnsiToText(every);
}

void TestSettings::roundTrips()
{
    QFETCH(QString, text);
    // Mode -1 also scrambles, here with the real generator.
    const QString scrambled = ScrambleText(text, -1);
    // Four hex digits per character plus four for the key: 300 characters give 4 × 301 = 1204.
    QCOMPARE(scrambled.size(), 4 * (text.size() + 1));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(scrambled).hasMatch(),
             qPrintable(scrambled));
    QCOMPARE(ScrambleText(scrambled, 0), text);
}

void TestSettings::brokenInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    const QChar nul(0);
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("three characters") << "abc"
                                      << "";
    // Only the key: nothing is left to decode.
    QTest::newRow("key only") << "0410"
                              << "";
    // Key 0xBCDE, group 0xABCD: 0xBC xor mask 0x6F.
    QTest::newRow("five characters") << "ABCDE"
                                     << "Ó";
    // Key 0x0001; the third group overlaps the key: code 0.
    QTest::newRow("odd length") << "0410042080001" << QStringLiteral("AB") + nul;
    // An incomplete last group of three digits is taken as the key, so the two full groups decode.
    QTest::newRow("eleven characters") << "04100420800"
                                       << "AB";
    QTest::newRow("no hex at all") << "ZZZZ0000" << QString(nul);
    QTest::newRow("hex then other") << "12G48000" << QString(QChar(1));
    // Key "20zz" reads as 0x20: masks 0x10 and 0x08.
    QTest::newRow("broken key") << "041X0420zz"
                                << "\x14J";
    QTest::newRow("not ASCII") << "€€€€€€€€€" << QString(2, nul);
}

void TestSettings::brokenInput()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    // The lenient decoding never fails: whatever the input, some text comes out.
    QCOMPARE(ScrambleText(text, 0), plain);
}

void TestSettings::checkedUnscramble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    // Well formed here means whole groups of four hex digits, either case; an empty text counts as
    // well formed.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("key only") << "8000" << true;
    QTest::newRow("two characters") << "041004208000" << true;
    QTest::newRow("lower case") << "04100420800a" << true;
    QTest::newRow("a digit missing") << "04100420800" << false;
    QTest::newRow("a digit too many") << "0410042080001" << false;
    QTest::newRow("not hex") << "0410042G8000" << false;
    QTest::newRow("a blank") << "0410 4208000" << false;
    QTest::newRow("three characters") << "abc" << false;
}

// Only what a save could have written is decoded, exactly as the lenient way.
void TestSettings::checkedUnscramble()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    const std::optional<QString> plain = UnscrambleChecked(text);
    // A wrongly formed text gives no value at all, where the lenient decoding would still return
    // something.
    QCOMPARE(plain.has_value(), wellFormed);
    if (plain)
        QCOMPARE(*plain, ScrambleText(text, 0));
}

void TestSettings::storedTextProblem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("severalLines");
    QTest::addColumn<QString>("problem"); // the start of the reason; empty: stored as it is
    // Characters inside the code page, including its unused places and the no-break space, are
    // stored as they are.
    QTest::newRow("Western European") << "Grüße, 5 € – «ŒŸ» naïve\u00A0x" << false << "";
    QTest::newRow("code page gaps") << "\u0081\u008D\u008F\u0090\u009D" << false << "";
    // TAB is refused even where several lines are allowed, and CR always counts as a control
    // character; LF passes only where several lines are allowed.
    QTest::newRow("TAB") << "a\tb" << true << "Der Wert darf keinen Tabulator";
    QTest::newRow("LF") << "a\nb" << false << "Der Wert darf keinen Zeilenumbruch";
    QTest::newRow("CR") << "a\rb" << false << "Der Wert darf keinen Zeilenumbruch";
    QTest::newRow("LF in the message") << "Hallo\n%IP%\n" << true << "";
    QTest::newRow("CR in the message")
        << "Hallo\r\n%IP%" << true << "Der Wert darf keine Steuerzeichen enthalten (hier U+000D)";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << true
                         << "Der Wert darf keine Steuerzeichen enthalten (hier U+0000)";
    QTest::newRow("escape") << "a\x1B[0m" << false << "Der Wert darf keine Steuerzeichen";
    QTest::newRow("DEL") << "a\x7F" << false << "Der Wert darf keine Steuerzeichen";
    QTest::newRow("Cyrillic") << "пароль" << false << "Das Zeichen \"п\" (U+043F) kann";
    QTest::newRow("CJK after Latin")
        << "/home/ich/seite-中.html" << false << "Das Zeichen \"中\" (U+4E2D) kann";
    // A character outside 16 bits is reported as one character with its full code point.
    QTest::newRow("beyond 16 bits")
        << "ok\U0001F600" << false << "Das Zeichen \"\U0001F600\" (U+1F600) kann";
    // A C1 control outside the code page is reported as a character that cannot be stored, not as
    // a control character.
    QTest::newRow("C1 control outside the code page") << "a\u0080" << false << "Das Zeichen";
}

void TestSettings::storedTextProblem()
{
    QFETCH(QString, text);
    QFETCH(bool, severalLines);
    QFETCH(QString, problem);
    // An empty result means the text can be stored; otherwise only the start of the reason is
    // compared, since the rest may name more.
    const QString found = StoredTextProblem(text, severalLines);
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

void TestSettings::firstStart()
{
    // With no settings file: six empty FTP fields, interval "1" (60 seconds), all options off
    // except accessType 1, and a newly made id.
    const StoredSettings s = LoadSettings();
    for (int i = 0; i < 6; ++i)
        QCOMPARE(s.ftp[i], QString());
    QCOMPARE(s.ftp[6], QStringLiteral("1"));
    QCOMPARE(s.intervalSeconds, 60);
    for (const QString &field : s.invite)
        QCOMPARE(field, QString());
    QCOMPARE(s.inviteChecked + s.updateType + s.passive, 0);
    QCOMPARE(s.accessType, 1); // behind a router, as almost every home PC
    QVERIFY2(QRegularExpression(QStringLiteral("^KQ[A-Z]{22}$")).match(s.installationId).hasMatch(),
             qPrintable(s.installationId));
    // Loading only reads, so the file is still missing afterwards.
    QVERIFY(!QFileInfo::exists(SettingsFile())); // loading writes nothing

    // The new id reaches the store with the next save.
    SaveMainSettings(s);
    // The saved id is the one the load made, so a second load finds it.
    QCOMPARE(Describe(LoadSettings()), Describe(s));
}

void TestSettings::ftpPieces_data()
{
    QTest::addColumn<QString>("joined");
    QTest::addColumn<QStringList>("ftp");
    const QStringList all{"ftp.example.org", "/www",       "tester", "geheim",
                          "/tmp/w.html",     "index.html", "5"};
    const QStringList none{"", "", "", "", "", "", "1"};
    // Seven fields need six TABs; a trailing TAB or further pieces are ignored, while with only
    // five TABs every field falls back to its default.
    QTest::newRow("seven TABs") << all.join(QLatin1Char('\t')) + QLatin1Char('\t') << all;
    QTest::newRow("six TABs") << all.join(QLatin1Char('\t')) << all;
    QTest::newRow("further pieces") << all.join(QLatin1Char('\t')) + "\tmore\t" << all;
    QTest::newRow("five TABs") << all.mid(0, 6).join(QLatin1Char('\t')) << none;
    QTest::newRow("empty text") << "" << none;
    // Blanks around fields stay as they are on load; only saving trims.
    QTest::newRow("blanks as stored")
        << " a \t b \t\t\t\t\t 7 " << QStringList{" a ", " b ", "", "", "", "", "7"};
}

void TestSettings::ftpPieces()
{
    QFETCH(QString, joined);
    QFETCH(QStringList, ftp);
    StoreScrambled(QStringLiteral("FTP"), joined);
    const StoredSettings s = LoadSettings();
    QCOMPARE(QStringList(s.ftp.begin(), s.ftp.end()), ftp);
}

void TestSettings::interval_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("minutes");
    // Anything that is no number of minutes from 1 to 9999 becomes 1; halves round to even: 12.5 →
    // 12, 13.5 → 14.
    QTest::newRow("0") << "0" << 1;
    QTest::newRow("abc") << "abc" << 1;
    QTest::newRow("10000") << "10000" << 1;
    QTest::newRow("-5") << "-5" << 1;
    QTest::newRow("beyond 32 bits") << "3e9" << 1;
    QTest::newRow("12.5") << "12.5" << 12;
    QTest::newRow("13.5") << "13.5" << 14;
    QTest::newRow("9999") << "9999" << 9999;
    QTest::newRow("blank before") << " 7" << 7;
}

void TestSettings::interval()
{
    QFETCH(QString, stored);
    QFETCH(int, minutes);
    // The stored minutes are the seventh FTP field; ftp[6] comes back normalized, and
    // intervalSeconds is the minutes times 60.
    StoreScrambled(QStringLiteral("FTP"), QStringLiteral("s\td\tu\tp\tw\tr\t") + stored + '\t');
    const StoredSettings s = LoadSettings();
    QCOMPARE(s.ftp[6], QString::number(minutes));
    QCOMPARE(s.intervalSeconds, minutes * 60);
}

void TestSettings::options_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("checkState");
    QTest::addColumn<int>("option");
    // The two check boxes become 1 for any non-zero rounded value and 0 otherwise; the two options
    // give 1 for 1, 3 and -1 and 0 for 0 and 2, and 1.5 rounds to 2 and so to 0.
    QTest::newRow("0") << "0" << 0 << 0;
    QTest::newRow("1") << "1" << 1 << 1;
    QTest::newRow("2") << "2" << 1 << 0;
    QTest::newRow("3") << "3" << 1 << 1;
    QTest::newRow("-1") << "-1" << 1 << 1;
    QTest::newRow("1.5 rounds to 2") << "1.5" << 1 << 0;
    QTest::newRow("0.4 rounds to 0") << "0.4" << 0 << 0;
    // Text and numbers beyond 32 bits read as 0 for both kinds.
    QTest::newRow("text") << "abc" << 0 << 0;
    QTest::newRow("beyond 32 bits") << "99999999999" << 0 << 0;
}

void TestSettings::options()
{
    QFETCH(QString, stored);
    QFETCH(int, checkState);
    QFETCH(int, option);
    for (const char *key : {"Invite", "AccessType", "UpdateType", "Passiv"})
        SaveAppSetting(QLatin1String(key), stored);
    const StoredSettings s = LoadSettings();
    QCOMPARE(s.inviteChecked, checkState);
    QCOMPARE(s.passive, checkState);
    QCOMPARE(s.accessType, option);
    QCOMPARE(s.updateType, option);
}

void TestSettings::installationId_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    // Only the length 24 and the start "KQ" are checked; any other stored id is replaced by a new
    // one of the usual form.
    QTest::newRow("valid") << "KQABCDEFGHIJKLMNOPQRSTUV" << true;
    QTest::newRow("only length and start count") << "KQ0123456789012345678901" << true;
    QTest::newRow("23 characters") << "KQABCDEFGHIJKLMNOPQRSTU" << false;
    QTest::newRow("25 characters") << "KQABCDEFGHIJKLMNOPQRSTUVW" << false;
    QTest::newRow("other start") << "XYABCDEFGHIJKLMNOPQRSTUV" << false;
    QTest::newRow("lower-case start") << "kqABCDEFGHIJKLMNOPQRSTUV" << false;
}

void TestSettings::installationId()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    StoreScrambled(QStringLiteral("Speed"), stored);
    const QString id = LoadSettings().installationId;
    if (kept) {
        QCOMPARE(id, stored);
    } else {
        QVERIFY(id != stored);
        QVERIFY2(QRegularExpression(QStringLiteral("^KQ[A-Z]{22}$")).match(id).hasMatch(),
                 qPrintable(id));
    }
}

void TestSettings::savedTexts()
{
    StoredSettings s = Sample();
    // Blanks and a no-break space around the fields show which white space saving trims.
    s.ftp = {" ftp.example.org ", "\u00A0/www", "tester ", "geheim", "w.html", "  ", "5"};
    s.invite = {" a@example.org", "post", "b@example.org ", " Hallo "};
    // Values beyond the stored range: 2 and 3 are saved as the check state 1 and the option 1,
    // updateType 2 as 0, matching what options reads back.
    s.inviteChecked = 2;
    s.accessType = 3;
    s.updateType = 2;
    s.passive = 1;
    // Keys that others write, such as the window's place, stay as they are.
    QVERIFY(SaveAppSettings({{QStringLiteral("_Top"), QStringLiteral("0")},
                             {QStringLiteral("_Left"), QStringLiteral("15")}}));
    {
        // The first draw is the FTP key 0x8000 (all masks 0); everything drawn
        // later is 0, so "Speed" comes after "FTP" with key 0.
        FixedDraws fixed({0.5f});
        SaveMainSettings(s);
    }
    const QString ftp =
        QStringLiteral("ftp.example.org\t\u00A0/www\ttester\tgeheim\tw.html\t\t5\t");
    // Because all masks and all noise are 0, the expected FTP value comes from PlainHex, with the
    // seven fields joined and a trailing TAB.
    QCOMPARE(GetAppSetting(QStringLiteral("FTP"), QString()), PlainHex(ftp, "8000"));
    QCOMPARE(GetAppSetting(QStringLiteral("Speed"), QString()), PlainHex(s.installationId, "0000"));
    QCOMPARE(GetAppSetting(QStringLiteral("Invite"), QString()), QStringLiteral("1"));
    QCOMPARE(GetAppSetting(QStringLiteral("AccessType"), QString()), QStringLiteral("1"));
    QCOMPARE(GetAppSetting(QStringLiteral("UpdateType"), QString()), QStringLiteral("0"));
    QCOMPARE(GetAppSetting(QStringLiteral("Passiv"), QString()), QStringLiteral("1"));
    // SaveMainSettings writes no invitation keys; "none" shows the keys are still missing.
    for (const char *key : {"InviteData", "InviteSmtp"})
        QCOMPARE(GetAppSetting(QLatin1String(key), QStringLiteral("none")), QStringLiteral("none"));

    {
        FixedDraws fixed({0.5f});
        // The invitation save draws key 0x8000 for InviteData, leaves FTP unchanged, and writes no
        // InviteSmtp when no server is given.
        SaveInviteSettings(s.invite);
    }
    QCOMPARE(GetAppSetting(QStringLiteral("InviteData"), QString()),
             PlainHex(QStringLiteral("a@example.org\tpost\tb@example.org\tHallo\t"), "8000"));
    QCOMPARE(GetAppSetting(QStringLiteral("FTP"), QString()), PlainHex(ftp, "8000"));
    QCOMPARE(GetAppSetting(QStringLiteral("InviteSmtp"), QStringLiteral("none")),
             QStringLiteral("none"));
    // The outgoing mail server in the same write, scrambled after the texts.
    {
        FixedDraws fixed({0.5f});
        SaveInviteSettings(s.invite, QStringLiteral(" smtps://mail.example.org "));
    }
    // The server is trimmed and scrambled with the second draw, which is 0 after the one given
    // draw, hence key "0000".
    QCOMPARE(GetAppSetting(QStringLiteral("InviteSmtp"), QString()),
             PlainHex(QStringLiteral("smtps://mail.example.org"), "0000"));
    QCOMPARE(GetAppSetting(QStringLiteral("InviteData"), QString()),
             PlainHex(QStringLiteral("a@example.org\tpost\tb@example.org\tHallo\t"), "8000"));
    // The window keys written at the start are still in the file after all three saves.
    QCOMPARE(GetAppSetting(QStringLiteral("_Top"), -1), QStringLiteral("0"));
    QCOMPARE(GetAppSetting(QStringLiteral("_Left"), -1), QStringLiteral("15"));

    // Trimmed in the stored copy only; other white space stays.
    QCOMPARE(s.ftp[0], QStringLiteral(" ftp.example.org "));
    const StoredSettings loaded = LoadSettings();
    // Only ASCII blanks are trimmed: the no-break space stays, and a field of blanks only comes
    // back empty.
    QCOMPARE(loaded.ftp[0], QStringLiteral("ftp.example.org"));
    QCOMPARE(loaded.ftp[1], QStringLiteral("\u00A0/www"));
    QCOMPARE(loaded.ftp[5], QString());
    QCOMPARE(loaded.invite[3], QStringLiteral("Hallo"));
    QCOMPARE(loaded.inviteSmtp, QStringLiteral("smtps://mail.example.org"));
    // The settings file is readable and writable by its owner only.
    QCOMPARE(FileMode(SettingsFile()), mode_t(0600));
}

void TestSettings::savesDiffer()
{
    const StoredSettings s = Sample();
    // Each save draws a new key, so a second save of the same settings writes other hex of the
    // same length.
    SaveMainSettings(s);
    SaveInviteSettings(s.invite);
    QStringList first;
    for (const char *key : {"FTP", "Speed", "InviteData"})
        first << GetAppSetting(QLatin1String(key), QString());
    const QString loaded = Describe(LoadSettings());

    SaveMainSettings(s);
    SaveInviteSettings(s.invite);
    QStringList second;
    for (const char *key : {"FTP", "Speed", "InviteData"})
        second << GetAppSetting(QLatin1String(key), QString());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(second[i].size(), first[i].size());
        QVERIFY2(second[i] != first[i], qPrintable(second[i]));
    }
    // Different hex decodes to the same settings.
    QCOMPARE(Describe(LoadSettings()), loaded);
    QCOMPARE(loaded, Describe(s));
    QCOMPARE(FileMode(SettingsFile()), mode_t(0600));
}

void TestSettings::damagedEntriesKept_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("unreadable");
    // "drop" removes the fifth character, "letter" puts a G at index 5, "fields" writes
    // well-formed text with three fields only, and "quote" puts a stray double quote in front.
    const QStringList none;
    QTest::newRow("FTP, a digit missing") << "FTP"
                                          << "drop" << QStringList{"FTP"};
    QTest::newRow("FTP, not hex") << "FTP"
                                  << "letter" << QStringList{"FTP"};
    QTest::newRow("FTP, too few fields") << "FTP"
                                         << "fields" << QStringList{"FTP"};
    QTest::newRow("FTP, open quote") << "FTP"
                                     << "quote" << QStringList{"FTP"};
    QTest::newRow("InviteData, a digit missing") << "InviteData"
                                                 << "drop" << QStringList{"InviteData"};
    QTest::newRow("InviteSmtp, not hex") << "InviteSmtp"
                                         << "letter" << QStringList{"InviteSmtp"};
    QTest::newRow("Speed, a digit missing") << "Speed"
                                            << "drop" << QStringList{"Speed"};
    QTest::newRow("AccessType, open quote") << "AccessType"
                                            << "quote" << QStringList{"AccessType"};
    // Not ours: read by its own user only, and never written.
    QTest::newRow("IpReportUrl, open quote") << "IpReportUrl"
                                             << "quote" << none;
}

// A value that cannot be decoded reads as its default, is named, and keeps its
// text through every save, as does every key that is not ours.
void TestSettings::damagedEntriesKept()
{
    QFETCH(QString, key);
    QFETCH(QString, damage);
    QFETCH(QStringList, unreadable);
    StoredSettings s = Sample();
    QVERIFY(SaveMainSettings(s));
    QVERIFY(SaveInviteSettings(s.invite, QStringLiteral("smtps://mail.example.org")));
    // IpReportUrl is written here, so the test can check it comes through the later saves
    // unchanged.
    QVERIFY(
        SaveAppSettings({{QStringLiteral("IpReportUrl"), QStringLiteral("http://127.0.0.1/")}}));

    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // The line holding the entry is found by its "key=" start in the file as written.
    const QByteArray start = key.toLatin1() + '=';
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const QByteArray &l) { return l.startsWith(start); });
    QVERIFY(line != lines.end());
    QByteArray value = line->mid(start.size());
    if (damage == QLatin1String("drop"))
        value.remove(4, 1);
    else if (damage == QLatin1String("letter"))
        value[5] = 'G';
    else if (damage == QLatin1String("fields"))
        value = ScrambleText(QStringLiteral("a\tb\tc\t"), 1).toLatin1();
    else
        value.prepend('"');
    *line = start + value;
    // A stray line and a byte order mark are no damage.
    const QByteArray damaged = "\xEF\xBB\xBFstray line\n" + lines.join('\n');
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    StoredSettings loaded = LoadSettings();
    // The file as a whole is still readable: only the damaged key is listed as unreadable.
    QCOMPARE(loaded.readProblem, QString());
    QCOMPARE(loaded.unreadable, unreadable);
    // An unreadable FTP value gives the first-start FTP fields; other damage leaves FTP as saved.
    if (unreadable.contains(QStringLiteral("FTP")))
        QCOMPARE(QStringList(loaded.ftp.begin(), loaded.ftp.end()),
                 (QStringList{"", "", "", "", "", "", "1"}));
    else
        QCOMPARE(loaded.ftp[0], s.ftp[0]);

    // The window's end and the invitation dialog's OK, with every value changed.
    loaded.ftp[0] = QStringLiteral("neu.example.org");
    loaded.invite[3] = QStringLiteral("Neu");
    loaded.inviteSmtp = QStringLiteral("smtp://neu.example.org");
    loaded.accessType = 0;
    loaded.passive = 0;
    QString error;
    // Saves with every value changed; the error text shows in the message if a save fails.
    QVERIFY2(SaveMainSettings(loaded, &error), qPrintable(error));
    QVERIFY2(SaveInviteSettingsFrom(loaded, &error), qPrintable(error));

    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The byte order mark and the stray line stay in front of the [Homeflag] section.
    QVERIFY(saved.startsWith("\xEF\xBB\xBFstray line\n[Homeflag]\n"));
    const QList<QByteArray> savedLines = saved.split('\n');
    // IpReportUrl is kept as it was, with the stray quote when it was the damaged one.
    QVERIFY(savedLines.contains("IpReportUrl=" + QByteArray(key == "IpReportUrl" ? "\"" : "") +
                                "http://127.0.0.1/"));
    for (const QString &kept : unreadable)
        QVERIFY2(savedLines.contains(*line), kept.toLatin1());
    QVERIFY(savedLines.contains(QByteArrayLiteral("Passiv=0")));
    const StoredSettings again = LoadSettings();
    QCOMPARE(again.unreadable, unreadable);
    QCOMPARE(again.passive, 0);
    // The FTP and invitation values stay unreadable after the saves, so they load as defaults and
    // not as the new values given.
    QCOMPARE(again.ftp[0], unreadable.contains("FTP") ? QString() : loaded.ftp[0]);
    QCOMPARE(again.invite[3], unreadable.contains("InviteData") ? QString() : loaded.invite[3]);
}

void TestSettings::passwordsWithoutSecretStore_data()
{
    QTest::addColumn<QString>("busAddress");
    QTest::newRow("no session bus") << "";
    // An address that points to no bus must count as missing just like no address.
    QTest::newRow("bus address without a bus") << "unix:path=/nonexistent/homeflag-bus";
}

void TestSettings::passwordsWithoutSecretStore()
{
    QFETCH(QString, busAddress);
    if (!busAddress.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
    SecretStore::ResetAvailability();
    const bool available = SecretStore::Available();
    const std::optional<QString> read = SecretStore::Read(kFtpPasswordSecret);
    // The environment and the availability are set back before the checks, so a failing check
    // cannot leave the bus address set for later slots.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    SecretStore::ResetAvailability();
    QVERIFY(!available);
    QCOMPARE(read, std::nullopt);

    const StoredSettings s = Sample();
    SaveMainSettings(s);
    SaveInviteSettings(s.invite);
    // Without a secret store the passwords stay in the scrambled fields: FTP field 3 and
    // invitation field 1.
    QCOMPARE(StoredFields(QStringLiteral("FTP")).value(3), s.ftp[3]);
    QCOMPARE(StoredFields(QStringLiteral("InviteData")).value(1), s.invite[1]);
    QCOMPARE(Describe(LoadSettings()), Describe(s));
}

void TestSettings::dnsNamesRoundTrip_data()
{
    QTest::addColumn<DnsName>("name");
    QTest::addColumn<QByteArray>("line"); // how the entry starts in the file
    // Preset entries list provider, records, user and then the secret; the quoted value starts the
    // line, and the secret is compared by its start only.
    DnsName dedyn = MakeDnsName("dedyn", "heim.dedyn.io", "both", "heim.dedyn.io", "t0ken");
    QTest::newRow("preset, both records") << dedyn
                                          << QByteArray("DnsName_heim.dedyn.io=\"provider=dedyn;"
                                                        "records=both;user=heim.dedyn.io;secret=");
    // ';' and '%' are percent-escaped in values: "ich;100%" becomes "ich%3B100%25"; a server of
    // the user's own comes before the secret.
    DnsName own = MakeDnsName("dyndns2", "nas.example.org", "a", "ich;100%", "pass wort;%",
                              "https://dyn.example.org/nic/update?system=dyndns");
    own.bothInMyip = true;
    QTest::newRow("own server, ';' and '%' in values")
        << own
        << QByteArray("DnsName_nas.example.org=\"provider=dyndns2;records=a;user=ich%3B100%25;"
                      "server=https://dyn.example.org/nic/update?system=dyndns;secret=");
    DnsName cloudflare = MakeDnsName("cloudflare", "www.example.com", "aaaa", "", "tok");
    cloudflare.allowCreate = true;
    QTest::newRow("Cloudflare, AAAA only, may create")
        << cloudflare
        << QByteArray("DnsName_www.example.com=\"provider=cloudflare;records=aaaa;user=;secret=");
    // A preset's own URL given as the server is the same as none.
    QTest::newRow("preset's URL as the server")
        << MakeDnsName("noip", "a.ddns.net", "a", "u", "p",
                       "https://dynupdate.no-ip.com/nic/update")
        << QByteArray("DnsName_a.ddns.net=\"provider=noip;records=a;user=u;secret=");
}

// The names come back as they were saved, each in a readable line of its
// own, the secret scrambled (no secret store here); the provider's base URL
// from its setting where the user named none.
void TestSettings::dnsNamesRoundTrip()
{
    QFETCH(DnsName, name);
    QFETCH(QByteArray, line);
    StoredSettings s = Sample();
    QVERIFY(SaveMainSettings(s));
    QVERIFY(SaveInviteSettings(s.invite));
    s.dnsNames = {name, MakeDnsName("duckdns", "heim.duckdns.org", "a", "", "tok-2")};
    QString error;
    QVERIFY2(SaveDnsNames(s, &error), qPrintable(error));
    const QByteArray file = FileBytes(SettingsFile());
    // The leading line break makes sure the entry starts a line of its own.
    QVERIFY2(file.contains("\n" + line), file.constData());
    // The secret never appears in plain text after "secret=".
    QVERIFY(!file.contains("secret=" + name.secret.toUtf8()));
    QCOMPARE(FileMode(SettingsFile()), mode_t(0600));

    const StoredSettings loaded = LoadSettings();
    QCOMPARE(loaded.unreadable, QStringList());
    QCOMPARE(Describe(loaded), Describe(s));
    QCOMPARE(loaded.dnsNames.size(), 2);
    // In the order of their names.
    const bool duckFirst = s.dnsNames[1].hostname < name.hostname;
    QCOMPARE(DescribeDns(loaded.dnsNames[duckFirst ? 1 : 0]), DescribeDns(name));
    QCOMPARE(DescribeDns(loaded.dnsNames[duckFirst ? 0 : 1]), DescribeDns(s.dnsNames[1]));

    // A base URL of the settings file stands for the provider's own.
    const QUrl local(QStringLiteral("https://127.0.0.1:4443/"));
    // A DnsUrl_ setting for a provider replaces its default base URL on load.
    QVERIFY(SaveAppSetting(QStringLiteral("DnsUrl_duckdns"), local.toString()));
    const StoredSettings pointed = LoadSettings();
    const auto duck = std::find_if(pointed.dnsNames.cbegin(), pointed.dnsNames.cend(),
                                   [](const DnsName &n) { return n.provider == "duckdns"; });
    QVERIFY(duck != pointed.dnsNames.cend());
    QCOMPARE(duck->baseUrl, local);
    // ... and is not written as the user's server by a later save.
    QVERIFY(SaveDnsNames(pointed));
    // A base URL that comes from the DnsUrl_ setting is not saved as the name's own server.
    QVERIFY(!FileBytes(SettingsFile()).contains("server=https://127.0.0.1"));
}

// Without names nothing is written; a name added and removed again leaves
// the file as it was, byte for byte, every other line included.
void TestSettings::dnsNamesLeaveOtherLines()
{
    // CRLF line ends, a comment line, a damaged FTP value, a foreign key and a DnsName_ key in
    // another section; the last is not read as a name, hence none are loaded.
    const QByteArray before = "; von Hand\n[Homeflag]\r\nFTP=kaputt\"\r\nFremd=1\r\n\r\n"
                              "[Andere]\r\nDnsName_x.example.org=nicht unseres\r\n";
    QVERIFY(WriteBytes(SettingsFile(), before));
    StoredSettings s = LoadSettings();
    QCOMPARE(s.dnsNames.size(), 0);
    QVERIFY(SaveDnsNames(s));
    QCOMPARE(FileBytes(SettingsFile()), before);

    s.dnsNames = {MakeDnsName("noip", "heim.ddns.net", "a", "u", "p")};
    QVERIFY(SaveDnsNames(s));
    // The added entry follows the file's CRLF line ends.
    QVERIFY(FileBytes(SettingsFile()).contains("\r\nDnsName_heim.ddns.net="));
    s = LoadSettings();
    QCOMPARE(s.dnsNames.size(), 1);
    s.dnsNames.clear();
    QVERIFY(SaveDnsNames(s));
    QCOMPARE(FileBytes(SettingsFile()), before);
}

void TestSettings::damagedDnsEntry_data()
{
    QTest::addColumn<QByteArray>("line");
    // Each row is one entry that breaks exactly one rule, under the key
    // DnsName_kaputt.example.org.
    const auto row = [](const char *tag, const QByteArray &value) {
        QTest::newRow(tag) << "DnsName_kaputt.example.org=" + value;
    };
    row("open quote", "\"provider=noip;records=a;user=u");
    row("unknown provider", "\"provider=nope;records=a;user=u\"");
    row("no provider", "\"records=a;user=u\"");
    row("records not a word of ours", "\"provider=noip;records=mx;user=u\"");
    row("secret not scrambled", "\"provider=noip;records=a;user=u;secret=geheim\"");
    row("unknown field", "\"provider=noip;records=a;user=u;ttl=60\"");
    row("field twice", "\"provider=noip;records=a;records=aaaa;user=u\"");
    row("bad escape", "\"provider=noip;records=a;user=u%41\"");
    row("switch not 0 or 1", "\"provider=cloudflare;records=a;user=;allow-create=ja\"");
    row("server no URL", "\"provider=dyndns2;records=a;user=u;server=ftp://x.example.org/\"");
    // The name taken from the key must itself be a valid DNS name; here the entry itself is well
    // formed.
    QTest::newRow("name in the key not a DNS name")
        << QByteArray("DnsName_Kaputt_.example.org=\"provider=noip;records=a;user=u\"");
}

// A damaged entry is named, reads as no name, and stays as it is through
// saves of the other names, until the user replaces or removes it.
void TestSettings::damagedDnsEntry()
{
    QFETCH(QByteArray, line);
    StoredSettings s;
    s.dnsNames = {MakeDnsName("noip", "gut.ddns.net", "a", "u", "p")};
    QVERIFY(SaveDnsNames(s));
    // The damaged line is added after a name that was saved correctly.
    QVERIFY(WriteBytes(SettingsFile(), FileBytes(SettingsFile()) + line + '\n'));
    // The key is everything before the first '=', and that is what unreadable must name.
    const QString key = QString::fromLatin1(line.left(line.indexOf('=')));

    StoredSettings loaded = LoadSettings();
    QCOMPARE(loaded.unreadable, QStringList{key});
    // The good name still loads; the damaged one reads as no name.
    QCOMPARE(loaded.dnsNames.size(), 1);
    QCOMPARE(loaded.dnsNames[0].hostname, QStringLiteral("gut.ddns.net"));

    loaded.dnsNames.append(MakeDnsName("dedyn", "neu.dedyn.io", "both", "neu.dedyn.io", "t"));
    QVERIFY(SaveDnsNames(loaded));
    loaded.dnsNames.clear();
    QVERIFY(SaveDnsNames(loaded));
    const QByteArray file = FileBytes(SettingsFile());
    // After saves that add and remove other names, the damaged line is still there byte for byte,
    // and no other DnsName_ line remains.
    QVERIFY(file.split('\n').contains(line));
    QVERIFY(!file.contains("DnsName_gut") && !file.contains("DnsName_neu"));
    QCOMPARE(LoadSettings().unreadable, QStringList{key});
}

void TestSettings::secretStore_data()
{
    QTest::addColumn<QString>("mode");
    // decisive is the slot that must have printed PASS inside the session; passwordInFile is the
    // FTP password expected in the file afterwards, empty when the keyring took it.
    QTest::addColumn<QString>("decisive"); // must have passed inside the session
    QTest::addColumn<QString>("passwordInFile");
    QTest::newRow("gnome-keyring") << "keyring"
                                   << "KeyringSession::passwordsInStore()"
                                   << "";
    QTest::newRow("service not answering")
        << "hung"
        << "HungServiceSession::passwordsStayInFile()" << Sample().ftp[3];
}

void TestSettings::secretStore()
{
    QFETCH(QString, mode);
    QFETCH(QString, decisive);
    QFETCH(QString, passwordInFile);
    // Any missing program skips the test rather than failing it.
    for (const char *program : {"dbus-run-session", "dbus-send", "gnome-keyring-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            QSKIP("needs dbus-run-session, dbus-send and gnome-keyring-daemon (Debian packages "
                  "dbus and gnome-keyring)");
    }
    // A private bus with a keyring daemon of its own in the temporary folder.
    // The unlock password must not be empty: only then does the daemon create
    // the login keyring that serves as default collection (else it would ask
    // through a prompt). "hung" stops the daemon once its name is on the bus,
    // so every call to it goes unanswered. The daemon is a child of the
    // shell, which ends and reaps it whatever the test binary did.
    static const QString script = QStringLiteral(R"(
printf 'homeflag-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
echo "keyring-daemon-pid=$daemon"
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
do
  tries=$((tries + 1)); [ $tries -ge 100 ] && break; sleep 0.1
done
[ "$1" = hung ] && kill -STOP $daemon
"$0" )") + kSessionArgument + QStringLiteral(R"( "$1"
rc=$?
kill -CONT $daemon 2>/dev/null; kill $daemon 2>/dev/null; wait $daemon
exit $rc
)");
    // The session's HOME and runtime folder lie in the slot's temporary folder, the runtime folder
    // readable by its owner only.
    const QString home = m_temp->filePath(QStringLiteral("home"));
    const QString runtime = m_temp->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(home));
    QVERIFY(QDir().mkdir(runtime,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these keeps the session from reaching the user's own bus, desktop or keyring.
    for (const char *name :
         {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
          "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess session;
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, to end every process of it if it hangs.
    session.setChildProcessModifier([] { ::setpgid(0, 0); });
    // sh -c takes this binary as $0 and the mode as $1, so the script starts this binary again
    // with kSessionArgument and the mode.
    session.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                   QCoreApplication::applicationFilePath(), mode});
    QVERIFY2(session.waitForStarted(), qPrintable(session.errorString()));
    // Two minutes at most; on timeout SIGKILL goes to the whole process group, through the negated
    // pid, and the wait then reaps the session.
    const bool ended = session.waitForFinished(120000);
    if (!ended) {
        ::kill(-static_cast<pid_t>(session.processId()), SIGKILL);
        session.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(session.readAll());
    // Exit code 77 means the store was not on the bus, which is a skip and not a failure.
    if (ended && session.exitCode() == kNoSecretStore)
        QSKIP(qPrintable(QStringLiteral("the keyring daemon did not come up: ") + output));
    const bool passed = ended && session.exitStatus() == QProcess::NormalExit &&
                        session.exitCode() == 0 &&
                        output.contains(QStringLiteral("PASS   : ") + decisive);
    if (!passed)
        qWarning().noquote() << output;
    QVERIFY2(ended, "the session did not end");
    QVERIFY(passed);

    // The script printed the daemon's pid; the daemon must have ended along with the session.
    const QRegularExpressionMatch pid =
        QRegularExpression(QStringLiteral("keyring-daemon-pid=(\\d+)")).match(output);
    QVERIFY(pid.hasMatch());
    QVERIFY2(!ProcessRunning(pid.captured(1).toLongLong()), "the keyring daemon survived");

    // The file as the session left it: with the keyring, no password in it.
    const QStringList ftp = StoredFields(QStringLiteral("FTP"));
    // Eight pieces, since the saved FTP text ends with a TAB and leaves an empty last piece.
    QCOMPARE(ftp.size(), 8);
    QCOMPARE(ftp[2], Sample().ftp[2]);
    // With the keyring the password field is empty; with the hung service it keeps the password.
    QCOMPARE(ftp[3], passwordInFile);
    QCOMPARE(FileMode(SettingsFile()), mode_t(0600));
}

// Run inside the private session that TestSettings::secretStore starts,
// with gnome-keyring answering.
class KeyringSession : public QObject
{
    Q_OBJECT

private slots:
    void olderFileMoves();
    void emptyPasswordRemoves();
    void dnsSecretInStore();
    // Last: leaves the passwords in the keyring for the outer test's look.
    void passwordsInStore();
};

// The slots run in the order declared, each one on the file and keyring the one before left.
void KeyringSession::olderFileMoves()
{
    // A password found in an older file moves to the keyring on the next save, and the file keeps
    // only its other fields.
    StoreScrambled(QStringLiteral("FTP"),
                   QStringLiteral("srv\t\ttester\talt\tw.html\tindex.html\t5\t"));
    const StoredSettings s = LoadSettings();
    QCOMPARE(s.ftp[3], QStringLiteral("alt"));
    SaveMainSettings(s);
    QCOMPARE(StoredFields(QStringLiteral("FTP")).value(3), QString());
    QCOMPARE(StoredFields(QStringLiteral("FTP")).value(2), QStringLiteral("tester"));
    QCOMPARE(SecretStore::Read(kFtpPasswordSecret).value_or("<none>"), QStringLiteral("alt"));
    QCOMPARE(LoadSettings().ftp[3], QStringLiteral("alt"));
}

void KeyringSession::emptyPasswordRemoves()
{
    StoredSettings s = LoadSettings();
    s.ftp[3].clear();
    SaveMainSettings(s);
    QCOMPARE(SecretStore::Read(kFtpPasswordSecret).value_or("<none>"), QString());
    QCOMPARE(LoadSettings().ftp[3], QString());
    // No entry to remove is fine as well.
    SaveInviteSettings({"a@example.org", "", "", ""});
    QCOMPARE(SecretStore::Read(kMailPasswordSecret).value_or("<none>"), QString());
    QVERIFY(SecretStore::Available());
}

// One secret per name in the store, none in the file; removed with the name.
void KeyringSession::dnsSecretInStore()
{
    StoredSettings s;
    s.dnsNames = {MakeDnsName("dedyn", "heim.dedyn.io", "a", "heim.dedyn.io", "t0ken-1"),
                  MakeDnsName("duckdns", "heim.duckdns.org", "a", "", "t0ken-2")};
    QVERIFY(SaveDnsNames(s));
    QVERIFY(!FileBytes(AppSettingsPath()).contains("secret="));
    // Each name's secret is stored under "DNS-" plus its hostname.
    QCOMPARE(SecretStore::Read(QStringLiteral("DNS-heim.dedyn.io")).value_or("<none>"),
             QStringLiteral("t0ken-1"));
    QCOMPARE(LoadSettings().dnsNames.value(0).secret, QStringLiteral("t0ken-1"));
    s.dnsNames.removeFirst();
    QVERIFY(SaveDnsNames(s));
    QCOMPARE(SecretStore::Read(QStringLiteral("DNS-heim.dedyn.io")).value_or("<none>"), QString());
    QCOMPARE(LoadSettings().dnsNames.value(0).secret, QStringLiteral("t0ken-2"));
    s.dnsNames.clear();
    // Saving no names at the end leaves no DNS secrets for the slots and checks that come after.
    QVERIFY(SaveDnsNames(s));
}

void KeyringSession::passwordsInStore()
{
    // The passwords stay in the keyring after this slot, and secretStore then checks the file the
    // session left.
    const StoredSettings s = Sample();
    SaveMainSettings(s);
    SaveInviteSettings(s.invite);
    QCOMPARE(StoredFields(QStringLiteral("FTP")).value(3), QString());
    QCOMPARE(StoredFields(QStringLiteral("InviteData")).value(1), QString());
    QCOMPARE(SecretStore::Read(kFtpPasswordSecret).value_or("<none>"), s.ftp[3]);
    QCOMPARE(SecretStore::Read(kMailPasswordSecret).value_or("<none>"), s.invite[1]);
    QCOMPARE(Describe(LoadSettings()), Describe(s));
}

// Run inside the private session with the keyring daemon stopped: its name
// is on the bus, but nothing answers.
class HungServiceSession : public QObject
{
    Q_OBJECT

private slots:
    void passwordsStayInFile();
};

// The store counts as available while the service's name is on the bus, even though nothing
// answers.
void HungServiceSession::passwordsStayInFile()
{
    QVERIFY(SecretStore::Available());
    const StoredSettings s = Sample();
    // After the first timeout the store counts as missing, so the invitation save does not wait
    // again, and both passwords stay in the file.
    SaveMainSettings(s); // gives up after the time limit, then stays away
    QVERIFY(!SecretStore::Available());
    SaveInviteSettings(s.invite);
    QCOMPARE(StoredFields(QStringLiteral("FTP")).value(3), s.ftp[3]);
    QCOMPARE(StoredFields(QStringLiteral("InviteData")).value(1), s.invite[1]);
    QCOMPARE(Describe(LoadSettings()), Describe(s));
}

// Runs TestSettings with the full command line.
int RunSettingsTests(int argc, char **argv)
{
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

int RunSettingsSession(int argc, char **argv)
{
    // Returns -1 when argv is not a session run, without running anything.
    if (argc < 3 || QLatin1String(argv[1]) != kSessionArgument)
        return -1;
    if (!SecretStore::Available()) {
        // The message goes into the session output, which secretStore shows as the reason for the
        // skip.
        std::puts("no secret store on the session bus");
        return kNoSecretStore;
    }
    if (qstrcmp(argv[2], "hung") == 0) {
        HungServiceSession test;
        // QTest gets only argv[0], so it never sees the session argument and the mode.
        return QTest::qExec(&test, 1, argv);
    }
    KeyringSession test;
    return QTest::qExec(&test, 1, argv);
}

#include "tst_settings.moc"
