// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ansi.h"
#include "AppSettings.h"
#include "Autostart.h"
#include "FakeOpener.h"
#include "Files.h"
#include "IniText.h"
#include "LeftoverLock.h"
#include "PlacementRules.h"
#include "Printable.h"
#include "SettingsFile.h"
#include "ShellOpen.h"
#include "TextHelpers.h"
#include "Versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test suite for the text, file, settings, desktop-entry and window-placement helpers. Each
// slot named X_data supplies rows to the slot X, which reads them with QFETCH, and init and
// cleanup run around every test function.
class TestUtil : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so every test starts with a fresh, empty configuration
    // folder.
    void init();
    // Unsets the variable before dropping the folder, so nothing is left pointing at a folder that
    // has just been deleted.
    void cleanup();

    void formatTemplate_data();
    void serverText_data();
    void serverText();
    void formatTemplate();
    void smallHelpers();
    void hexPadded_data();
    void hexPadded();
    void randomLetters();
    void appVersion_data();
    void appVersion();
    void numbers_data();
    void numbers();
    void ansi();
    void paths_data();
    void paths();
    void fileExists();
    void readWholeFile();
    void writeWholeFile();
    void createTempFile();
    void systemVersion();
    void shellOpen_data();
    void shellOpen();
    void appSettings_data();
    void appSettings();
    void appSettingsDefaults();
    void appSettingsFile();
    void appSettingsFollowConfigHome();
    void appSettingsHandWritten();
    void settingsUnreadable_data();
    void settingsUnreadable();
    void iniValues_data();
    void iniValues();
    void iniEdits_data();
    void iniEdits();
    void iniAsQSettings_data();
    void iniAsQSettings();
    void settingsThroughLinks_data();
    void settingsThroughLinks();
    void settingsNotAFile_data();
    void settingsNotAFile();
    void leftoverLock_data();
    void leftoverLock();
    void autostartEntry();
    void placement();
    void platformPlacesWindows_data();
    void platformPlacesWindows();
    void windowPlace_data();
    void windowPlace();
    void placeOver_data();
    void placeOver();
    void shrinkToFit_data();
    void shrinkToFit();
    void banner_data();
    void banner();
    void helpIndex_data();
    void helpIndex();

private:
    // Builds the settings path from the per-test folder, using the same relative path as
    // appSettingsFollowConfigHome. It is only valid between init and cleanup, because cleanup
    // resets m_config.
    QString SettingsFile() const
    {
        return m_config->filePath(QStringLiteral("Quillsoft Software/Homeflag.conf"));
    }
    // Returns an empty list when the file cannot be opened, so later contains checks fail instead
    // of reading garbage. Splitting on '\n' leaves an empty last element after the final line
    // break.
    QStringList SettingsLines() const
    {
        QFile file(SettingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }

    // Every test gets a settings folder of its own: the user's settings are
    // never touched.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestUtil::init()
{
    // Assigning a new QTemporaryDir destroys the previous one, if any, and removes its folder.
    m_config = std::make_unique<QTemporaryDir>();
    // The settings store resolves its folder from XDG_CONFIG_HOME, so this points every read and
    // write into the temporary folder. encodeName converts the path to the local 8-bit file name
    // encoding.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestUtil::cleanup()
{
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

// Each row gives the raw text, ServerText's single-line form and PrintableText's multi-line form.
// For example, "\r\n" becomes two blanks in the first but stays as it is in the second.
void TestUtil::serverText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oneLine"); // as ServerText shows it
    QTest::addColumn<QString>("whole");   // as PrintableText shows it
    QTest::newRow("plain") << "550 Permission denied"
                           << "550 Permission denied"
                           << "550 Permission denied";
    QTest::newRow("markup stays text") << "<b>x</b><!--"
                                       << "<b>x</b><!--"
                                       << "<b>x</b><!--";
    QTest::newRow("a line of its own") << "fehlgeschlagen\r\nIP-Daten hochgeladen"
                                       << "fehlgeschlagen  IP-Daten hochgeladen"
                                       << "fehlgeschlagen\r\nIP-Daten hochgeladen";
    // ESC (0x1b) and the single-character CSI (0x9b) each become '?', so "\x1b[2K" is shown as
    // "?[2K" and the terminal never sees a control sequence.
    QTest::newRow("escape sequences")
        << QStringLiteral("\x1b[2K\x1b[1Aok") + QChar(0x9b) + QStringLiteral("31m")
        << "?[2K?[1Aok?31m"
        << "?[2K?[1Aok?31m";
    // The length 6 is given explicitly so the embedded NUL is not taken as the end of the string.
    // The tab becomes a blank in one-line form but '?' in the whole form.
    QTest::newRow("NUL, tab, DEL") << QString::fromUtf8("a\0b\tc\x7f", 6) << "a?b c?"
                                   << "a?b?c?";
    // The right-to-left override U+202E and the zero-width space U+200B each become '?', so the
    // text cannot look different from what it holds.
    QTest::newRow("bidirectional override, zero width")
        << QString::fromUtf8("AB\u202eDC\u200b") << "AB?DC?"
        << "AB?DC?";
    QTest::newRow("umlauts stay") << "Übertragung abgebrochen"
                                  << "Übertragung abgebrochen"
                                  << "Übertragung abgebrochen";
    // ServerText keeps the first 200 characters of the 250 and appends the ellipsis U+2026, while
    // PrintableText never shortens.
    QTest::newRow("far too long") << QString(250, QLatin1Char('x'))
                                  << QString(200, QLatin1Char('x')) + QChar(0x2026)
                                  << QString(250, QLatin1Char('x'));
}

// What a server says cannot move the cursor, recolour the terminal or add
// a line of its own.
void TestUtil::serverText()
{
    QFETCH(QString, text);
    QFETCH(QString, oneLine);
    QFETCH(QString, whole);
    // Both functions run on the same input, so one row pins the single-line and the multi-line
    // treatment together.
    QCOMPARE(ServerText(text), oneLine);
    QCOMPARE(PrintableText(text), whole);
}

// Placeholders %1 to %n take arguments by number, and a missing argument becomes empty text. "%10"
// reads as two digits only when a tenth argument exists: with ten arguments "%11" gives "a1", that
// is argument 1 followed by a literal "1".
void TestUtil::formatTemplate_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");

    const QStringList ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    QTest::newRow("tray tip") << "%1 (%2)" << QStringList{"Homeflag", "aktiviert"}
                              << "Homeflag (aktiviert)";
    QTest::newRow("missing second") << "%1 (%2)" << QStringList{"Homeflag"} << "Homeflag ()";
    QTest::newRow("missing third") << "%1%2%3" << QStringList{"x", "y"} << "xy";
    QTest::newRow("doubled first") << "%1%1" << QStringList{"x"} << "xx";
    QTest::newRow("tenth") << "%10" << ten << "j";
    QTest::newRow("first then 1") << "%11" << ten << "a1";
    // "%%1" gives "%x": a '%' not followed by a digit stays literal, and the next '%' still starts
    // a placeholder.
    QTest::newRow("doubled percent") << "%%1" << QStringList{"x"} << "%x";
    QTest::newRow("percent other") << "%a%" << QStringList{"x"} << "%a%";
    // Substitution goes by argument number over the current text. Here %1 inserts "<%2>" and
    // argument 2 then fills it, giving "<y>". In the next row %2 inserts "<%1>" after argument 1
    // has already run, so it stays.
    QTest::newRow("lower arg holds higher placeholder")
        << "%1" << QStringList{"<%2>", "y"} << "<y>";
    QTest::newRow("higher arg holds lower placeholder")
        << "%2" << QStringList{"x", "<%1>"} << "<%1>";
    // A backslash escape in the template turns "\n" into a lone carriage return, not a line feed.
    QTest::newRow("wrapper question")
        << "Soll der Name der lokalen Wrapper-Datei (%1)\\nfür die hochzuladende Datei "
           "übernommen werden?\\n\\n(Achten Sie bitte auf Gross-/Kleinschreibung)"
        << QStringList{"seite.html"}
        << "Soll der Name der lokalen Wrapper-Datei (seite.html)\rfür die hochzuladende Datei "
           "übernommen werden?\r\r(Achten Sie bitte auf Gross-/Kleinschreibung)";
    // The escape letter's case does not matter: T and t give a tab, N a carriage return, L and l a
    // line feed, H and h a double quote.
    QTest::newRow("escapes") << "\\T\\t\\N\\L\\l\\H\\h" << QStringList{} << "\t\t\r\n\n\"\"";
    // A doubled backslash yields one backslash, an unknown letter loses its backslash, and a
    // trailing lone backslash is dropped.
    QTest::newRow("two backslashes") << "a\\\\b" << QStringList{} << "a\\b";
    QTest::newRow("other letter") << "\\x\\Q" << QStringList{} << "xQ";
    QTest::newRow("final backslash") << "ab\\" << QStringList{} << "ab";
    // Escapes are applied after substitution, so "\t" inside an argument also turns into a tab.
    // The last row shows the same order: a backslash before %1 is dropped and the placeholder is
    // still filled.
    QTest::newRow("escape in argument") << "%1" << QStringList{"C:\\temp"} << "C:\temp";
    QTest::newRow("backslash cannot protect") << "\\%1" << QStringList{"x"} << "x";
}

void TestUtil::formatTemplate()
{
    QFETCH(QString, tmpl);
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QCOMPARE(FormatTemplate(tmpl, args), expected);
}

void TestUtil::smallHelpers()
{
    // ChooseText counts from 0 and gives empty text for a negative or too-large index. The last
    // check shows that index 10 is refused even when the list has 11 entries.
    const QStringList words{"deaktiviert", "aktiviert", "IP im Update"};
    QCOMPARE(ChooseText(2, words), QStringLiteral("IP im Update"));
    QCOMPARE(ChooseText(3, words), QString());
    QCOMPARE(ChooseText(-1, words), QString());
    QCOMPARE(ChooseText(10, QStringList(11, QStringLiteral("x"))), QString());

    // Any nonzero condition, negative ones included, selects the first text; only 0 selects the
    // second.
    QCOMPARE(IifText("a", -1, "b"), QStringLiteral("a"));
    QCOMPARE(IifText("a", 2, "b"), QStringLiteral("a"));
    QCOMPARE(IifText("a", 0, "b"), QStringLiteral("b"));

    // Values outside the inclusive range 1..9999 are replaced by the default, not pulled to the
    // nearer bound: 10000 gives 1, not 9999.
    QCOMPARE(ClampOrDefault(0, 1, 9999, 1), 1);
    QCOMPARE(ClampOrDefault(10000, 1, 9999, 1), 1);
    QCOMPARE(ClampOrDefault(1, 1, 9999, 7), 1);
    QCOMPARE(ClampOrDefault(9999, 1, 9999, 7), 9999);

    // CutAtNul keeps the text before the first NUL, so a NUL at position 0 leaves nothing.
    QCOMPARE(CutAtNul(QStringLiteral("ab") + QChar(0) + "cd"), QStringLiteral("ab"));
    QCOMPARE(CutAtNul("abcd"), QStringLiteral("abcd"));
    QCOMPARE(CutAtNul(QString(QChar(0)) + "x"), QString());
}

// HexPadded uses upper-case digits and pads with zeros to the width but never shortens: 255 at
// width 1 is still "FF". A negative number prints as 32-bit two's complement, so -1 gives eight
// F's.
void TestUtil::hexPadded_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("10/2") << 10 << 2 << "0A";
    QTest::newRow("255/1") << 255 << 1 << "FF";
    QTest::newRow("255/4") << 255 << 4 << "00FF";
    QTest::newRow("-1/2") << -1 << 2 << "FFFFFFFF";
    QTest::newRow("0/0") << 0 << 0 << "0";
}

void TestUtil::hexPadded()
{
    QFETCH(int, number);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(HexPadded(number, width), expected);
}

void TestUtil::randomLetters()
{
    // r * 25 + 65 rounded, halves to even: 0.1 gives 67.5 (D), 0.3 gives 72.5 (H).
    QList<float> values{0.0f, 0.019f, 0.1f, 0.3f, 0.98f, 0.9999999f};
    // The lambda hands out the listed values in order, one per letter. For example 0.019 gives
    // 65.475, which rounds to 65 ('A'), and 0.98 gives 89.5, which rounds to the even 90 ('Z').
    SetRandomSource([&values] { return values.takeFirst(); });
    QCOMPARE(RandomLetters(6), QStringLiteral("AADHZZ"));
    // An empty source puts back the built-in generator, so the seeded calls below draw from it
    // rather than from the emptied list.
    SetRandomSource({});

    // A count of zero or below gives empty text rather than an error.
    QCOMPARE(RandomLetters(0), QString());
    QCOMPARE(RandomLetters(-3), QString());

    // Seeding with the same value twice must reproduce the same 22 letters, and each one must lie
    // between 'A' and 'Z'.
    Randomize(42);
    const QString first = RandomLetters(22);
    QCOMPARE(first.size(), 22);
    for (const QChar c : first)
        QVERIFY2(c >= QLatin1Char('A') && c <= QLatin1Char('Z'), qPrintable(first));
    Randomize(42);
    QCOMPARE(RandomLetters(22), first);
}

// All rows use version 2.5. The revision rows pin the suffix letters: 99 gives none, 120 gives
// 'a', 150 and 250 give 'b', and 251 gives 'c'. Flags value 3 gives empty text.
void TestUtil::appVersion_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");
    QTest::newRow("about") << 13 << 256 << " (V2.5)";
    QTest::newRow("core") << 13 << 1 << "2.5.13";
    QTest::newRow("brackets") << 13 << 2 << " [V2.5.13]";
    QTest::newRow("brackets short") << 13 << 258 << " [V2.5]";
    QTest::newRow("parentheses") << 13 << 0 << " (V2.5.13)";
    QTest::newRow("unknown frame") << 13 << 3 << "";
    QTest::newRow("revision 120") << 120 << 257 << "2.5a";
    QTest::newRow("revision 150") << 150 << 257 << "2.5b";
    QTest::newRow("revision 250") << 250 << 257 << "2.5b";
    QTest::newRow("revision 251") << 251 << 257 << "2.5c";
    QTest::newRow("revision 99") << 99 << 257 << "2.5";
}

void TestUtil::appVersion()
{
    QFETCH(int, revision);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(AppVersionStrFor(2, 5, revision, flags), expected);
    // Only the revision 13 rows are also checked against the build's own version, so they expect
    // the build to report 2.5.13.
    if (revision == 13)
        QCOMPARE(AppVersionStr(flags), expected); // the build's own version
}

// LeadingNumber reads the numeric prefix after leading blanks or tabs and stops at the first
// character that cannot continue it. A comma is not a decimal point and a bare "e" adds nothing.
// Text without a number reads as 0 and still fits.
void TestUtil::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("whole");
    QTest::newRow("plain") << "12" << 12.0 << true << 12;
    QTest::newRow("blanks") << " 12 " << 12.0 << true << 12;
    QTest::newRow("tab") << "\t7" << 7.0 << true << 7;
    QTest::newRow("letters") << "abc" << 0.0 << true << 0;
    QTest::newRow("empty") << "" << 0.0 << true << 0;
    QTest::newRow("trailing letters") << "5 Minuten" << 5.0 << true << 5;
    QTest::newRow("negative") << "-5" << -5.0 << true << -5;
    QTest::newRow("plus") << "+3" << 3.0 << true << 3;
    // TextToInt32 rounds halves to even: 7.5 gives 8, 2.5 gives 2, 12.5 gives 12, 13.5 gives 14
    // and -2.5 gives -2.
    QTest::newRow("half up to even") << "7.5" << 7.5 << true << 8;
    QTest::newRow("half down to even") << "2.5" << 2.5 << true << 2;
    QTest::newRow("12.5") << "12.5" << 12.5 << true << 12;
    QTest::newRow("13.5") << "13.5" << 13.5 << true << 14;
    QTest::newRow("negative half") << "-2.5" << -2.5 << true << -2;
    QTest::newRow("leading point") << ".5" << 0.5 << true << 0;
    QTest::newRow("lone point") << "." << 0.0 << true << 0;
    QTest::newRow("exponent") << "1e3" << 1000.0 << true << 1000;
    QTest::newRow("exponent without digits") << "4e" << 4.0 << true << 4;
    QTest::newRow("comma is no point") << "7,5" << 7.0 << true << 7;
    // The limits of int32 are exact: 2147483647 fits, while one above or the matching value below
    // yields no value.
    QTest::newRow("int32 max") << "2147483647" << 2147483647.0 << true << 2147483647;
    QTest::newRow("above int32") << "2147483648" << 2147483648.0 << false << 0;
    QTest::newRow("below int32") << "-2147483649" << -2147483649.0 << false << 0;
    // 1e400 overflows a double to infinity, which LeadingNumber returns as is and TextToInt32
    // refuses.
    QTest::newRow("huge") << "1e400" << qInf() << false << 0;
}

void TestUtil::numbers()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, fits);
    QFETCH(int, whole);
    QCOMPARE(LeadingNumber(text), number);
    const std::optional<int32_t> value = TextToInt32(text);
    QCOMPARE(value.has_value(), fits);
    if (fits)
        QCOMPARE(*value, whole);
}

void TestUtil::ansi()
{
    QByteArray all;
    // Every byte value 0..255 goes in, and the check requires 256 characters back and an exact
    // round trip, so no byte may be merged with another or lost.
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = AnsiToText(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(TextToAnsi(text), all);

    // Bytes 0x80 and 0x9F map to characters outside Latin-1, so the table is not a plain
    // byte-to-code-point copy.
    QCOMPARE(AnsiToText("\x80\xE4\x9F"), QStringLiteral("€äŸ"));
    QCOMPARE(TextToAnsi(QStringLiteral("€äÖß")), QByteArray("\x80\xE4\xD6\xDF"));
    // Characters outside the table become '?'. The emoji is a UTF-16 surrogate pair, so it yields
    // two '?' bytes.
    QCOMPARE(TextToAnsi(QStringLiteral("a\u0100b\U0001F600")), QByteArray("a?b??"));
    // FirstNonAnsi gives -1 when every character has a byte, otherwise the index of the first that
    // does not, here 2.
    QCOMPARE(FirstNonAnsi(text), -1);
    QCOMPARE(FirstNonAnsi(QStringLiteral("ab\u0100")), 2);
}

// WithTrailingSeparator appends '/' only when it is missing, so an empty path becomes "/" and the
// root stays "/".
void TestUtil::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ends in slash") << "/opt/homeflag/"
                                   << "/opt/homeflag/";
    QTest::newRow("no slash") << "/opt/homeflag"
                              << "/opt/homeflag/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("empty") << ""
                           << "/";
}

void TestUtil::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(WithTrailingSeparator(path), expected);

    // AppFolder must end in exactly one '/', and AppExePath is that folder plus the test binary's
    // name, test_util.
    QVERIFY(AppFolder().endsWith(QLatin1Char('/')));
    QVERIFY(!AppFolder().endsWith(QStringLiteral("//")));
    QCOMPARE(AppExePath(), AppFolder() + QStringLiteral("test_util"));
    QVERIFY(GetTempFolder().endsWith(QLatin1Char('/')));
}

void TestUtil::fileExists()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("page.html");
    const QString hidden = dir.filePath(".hidden");
    // The temporary QFile objects create each file empty and close it when they go out of scope at
    // the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QFile(hidden).open(QIODevice::WriteOnly);
    QFile::link(file, dir.filePath("link"));
    QFile::link(dir.filePath("missing"), dir.filePath("broken"));
    QDir(dir.path()).mkdir("folder");
    QFile readOnly(dir.filePath("ro"));
    readOnly.open(QIODevice::WriteOnly);
    // The owner-read-only file must still count as existing, like the hidden file and the link to
    // a real file.
    readOnly.setPermissions(QFileDevice::ReadOwner);

    QVERIFY(FileExists(file));
    QVERIFY(FileExists(hidden));
    QVERIFY(FileExists(dir.filePath("link")));
    QVERIFY(FileExists(dir.filePath("ro")));
    // FileExists is false for an empty path, a missing file, a link to nothing, a folder, a name
    // with '*' taken literally, and a device such as /dev/null.
    QVERIFY(!FileExists(QString()));
    QVERIFY(!FileExists(dir.filePath("missing")));
    QVERIFY(!FileExists(dir.filePath("broken")));
    QVERIFY(!FileExists(dir.filePath("folder")));
    QVERIFY(!FileExists(dir.filePath("*.html"))); // no wildcards
    QVERIFY(!FileExists(QStringLiteral("/dev/null")));
}

void TestUtil::readWholeFile()
{
    QTemporaryDir dir;
    // 77 is a sentinel: a missing file and a successful read must both leave the error variable
    // untouched.
    int32_t error = 77;
    QCOMPARE(ReadWholeFile(dir.filePath("missing"), &error), QByteArray());
    QCOMPARE(error, 77);

    const QByteArray bytes("%IP%\r\n");
    QFile file(dir.filePath("w.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(ReadWholeFile(file.fileName(), &error), bytes);
    QCOMPARE(error, 77);

    QByteArray all;
    for (int b = 255; b >= 0; --b)
        all.append(static_cast<char>(b));
    // All 256 byte values in descending order are written and read back, so neither function may
    // translate line endings or text.
    QVERIFY(WriteWholeFile(file.fileName(), all, 0));
    QCOMPARE(ReadWholeFile(file.fileName(), &error), all);

    // A regular file that cannot be read, even by root.
    QString reason;
    ReadWholeFile(QStringLiteral("/proc/self/mem"), &error, &reason);
    // For this unreadable file, the error must be set to something other than the sentinel and
    // other than 0, and a reason given.
    QVERIFY(error != 77 && error != 0);
    QVERIFY(!reason.isEmpty());
}

void TestUtil::writeWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1000, 'x'));
    old.close();
    // The old file is made owner-read-only, yet WriteWholeFile with 0 still replaces it: 1000
    // bytes become the 3 bytes "new", and an empty array leaves a file of size 0.
    old.setPermissions(QFileDevice::ReadOwner);

    QVERIFY(WriteWholeFile(path, "new", 0));
    int32_t error = 0;
    QCOMPARE(ReadWholeFile(path, &error), QByteArray("new"));
    QVERIFY(WriteWholeFile(path, QByteArray(), 0));
    QCOMPARE(QFileInfo(path).size(), 0);

    QString reason;
    // Missing parent folders are not created; the write fails and fills in the reason.
    QVERIFY(!WriteWholeFile(dir.filePath("no/such/folder/x"), "x", 0, &reason));
    QVERIFY(!reason.isEmpty());
    // With 1 as the third argument, writing over the existing file is refused.
    QVERIFY(!WriteWholeFile(path, "x", 1, &reason));

    // A full disk is named as such, whether buffered or not.
    for (const QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::WriteOnly),
                                           QIODevice::WriteOnly | QIODevice::Unbuffered}) {
        // In buffered mode QFile may take the bytes into its buffer and only meet the full device
        // when flushing, so WriteAll must report the failure from either point.
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(mode))
            QSKIP("/dev/full cannot be opened");
        reason.clear();
        QVERIFY(!WriteAll(full, QByteArray(100000, 'x'), &reason));
        // The reason is compared as exact text, including the mount point in parentheses.
        QCOMPARE(reason, QStringLiteral("der Datenträger ist voll (/dev)"));
    }
    QFile file(path);
    // WriteAll on an ordinary truncated file succeeds and leaves exactly the bytes written.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(WriteAll(file, "ganz", &reason));
    file.close();
    QCOMPARE(ReadWholeFile(path, &error), QByteArray("ganz"));
}

void TestUtil::createTempFile()
{
    QTemporaryDir dir;
    // With an empty folder argument CreateTempFile takes $TMPDIR. It is unset right after both
    // calls, so later tests see the usual value.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString a = CreateTempFile(QString(), QString(), 0);
    const QString b = CreateTempFile(QString(), QString(), 0);
    qunsetenv("TMPDIR");

    // Two calls must give two distinct, existing, empty files. With an empty prefix the name
    // starts with "KQ", and no group or other permission bits are set.
    QVERIFY(!a.isEmpty() && a != b);
    for (const QString &path : {a, b}) {
        const QFileInfo info(path);
        QVERIFY(info.isFile());
        QCOMPARE(info.size(), 0);
        QCOMPARE(info.absolutePath(), QDir(dir.path()).absolutePath());
        QVERIFY(info.fileName().startsWith(QStringLiteral("KQ")));
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
    // An explicit folder and prefix are used as given.
    QVERIFY(QFileInfo(CreateTempFile(dir.path(), "PG", 0)).fileName().startsWith("PG"));

    QString reason;
    // A folder that does not exist yields an empty path and a reason, and no file is created
    // elsewhere.
    QCOMPARE(CreateTempFile(dir.filePath("missing"), QString(), 0, &reason), QString());
    QVERIFY(!reason.isEmpty());
}

void TestUtil::systemVersion()
{
    // PackVersion takes major, minor and build; VersionText prints them dotted.
    QCOMPARE(VersionText(*PackVersion(5, 1, 2600)), QStringLiteral("5.1.2600"));
    QCOMPARE(VersionText(*PackVersion(10, 0, 19045)), QStringLiteral("10.0.19045"));
    QCOMPARE(VersionText(*PackVersion(4, 10, 40000)), QStringLiteral("4.10.40000"));
    // Only the build's low 16 bits survive: 70000 - 65536 = 4464.
    QCOMPARE(VersionText(*PackVersion(6, 1, 70000)), QStringLiteral("6.1.4464")); // low 16 bits
    // A major of 128 cannot be packed, so PackVersion returns an empty optional.
    QVERIFY(!PackVersion(128, 0, 0));
    // KernelVersionText holds exactly three dot-separated numbers, which must be a prefix of what
    // QSysInfo reports.
    QVERIFY(KernelVersionText().count(QLatin1Char('.')) == 2);
    // The kernel's own numbers, whatever the system is called.
    QVERIFY2(QSysInfo::kernelVersion().startsWith(KernelVersionText()),
             qPrintable(KernelVersionText() + QStringLiteral(" / ") + QSysInfo::kernelVersion()));
    // The system as it is, for the support mail: "Linux 6.1.0-28-amd64".
    QCOMPARE(SystemNameAndRelease().toLower(),
             QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
}

void TestUtil::shellOpen_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("handedOver");
    QTest::newRow("bare host") << "www.quillsoft.example"
                               << "http://www.quillsoft.example";
    QTest::newRow("query kept")
        << "www.quillsoft.example/?find_update&app=homeflag&ver=2.5.13&win=6.1.0"
        << "http://www.quillsoft.example/?find_update&app=homeflag&ver=2.5.13&win=6.1.0";
    QTest::newRow("mail with blanks and brackets")
        << "mailto:support@quillsoft.example?subject=Ihre Software Homeflag (V2.5) unter Linux 6.1"
        << "mailto:support@quillsoft.example?subject=Ihre%20Software%20Homeflag%20(V2.5)%20unter%"
           "20Linux%206.1";
    QTest::newRow("path with blanks, no quotes") << "/opt/Home flag/hilfe/index.html"
                                                 << "/opt/Home flag/hilfe/index.html";
}

// The real hand-over to xdg-open, and what happens without one.
void TestUtil::shellOpen()
{
    QFETCH(QString, target);
    QFETCH(QString, handedOver);
    {
        // An opener built with true accepts each hand-over and records it. calls() lists what
        // ShellOpen passed, and the inner scope ends this opener before the next one is made.
        FakeOpener opener(true);
        QVERIFY(ShellOpen(target, 0));
        QCOMPARE(opener.calls(), QStringList{handedOver});
    }
    FakeOpener none(false);
    // With an opener built with false, ShellOpen returns false for every row.
    QVERIFY(!ShellOpen(target, 3));
}

// Values that QSettings' format would escape (a leading @, commas, outer blanks, ';', '"', '\\',
// control characters) are only checked by round trip. Umlauts and the euro sign are stored
// verbatim.
void TestUtil::appSettings_data()
{
    QTest::addColumn<QString>("value");
    // Whether the file holds the text as it is; others carry QSettings' escapes.
    QTest::addColumn<bool>("verbatim");
    QTest::newRow("hex digits") << "3A4F0B1C0000" << true;
    QTest::newRow("number") << "1" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("at sign") << "@Variant(x)" << false;
    QTest::newRow("commas") << "a,b, c" << false;
    QTest::newRow("outer blanks") << " x " << false;
    QTest::newRow("comment sign, quote, backslash") << "a;b\"c\\d" << false;
    QTest::newRow("line break and tab") << "a\nb\tc" << false;
    QTest::newRow("umlauts") << "äöüß€" << true;
}

void TestUtil::appSettings()
{
    QFETCH(QString, value);
    QFETCH(bool, verbatim);
    SaveAppSetting(QStringLiteral("Text"), value);
    // Whatever was saved must read back unchanged, whatever the escaping on disk.
    QCOMPARE(GetAppSetting(QStringLiteral("Text"), QStringLiteral("default")), value);
    if (verbatim)
        QVERIFY2(SettingsLines().contains(QStringLiteral("Text=") + value),
                 qPrintable(SettingsLines().join(QLatin1Char('|'))));
}

void TestUtil::appSettingsDefaults()
{
    // An integer default comes back as its decimal text, and reading a missing key must not create
    // the file.
    QCOMPARE(GetAppSetting(QStringLiteral("Missing"), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(GetAppSetting(QStringLiteral("Missing"), 7), QStringLiteral("7"));
    QCOMPARE(GetAppSetting(QStringLiteral("Missing"), -12), QStringLiteral("-12"));
    QVERIFY(!QFileInfo::exists(SettingsFile())); // reading writes nothing

    SaveAppSetting(QStringLiteral("Number"), 42);
    SaveAppSetting(QStringLiteral("Negative"), -3);
    QCOMPARE(GetAppSetting(QStringLiteral("Number"), 0), QStringLiteral("42"));
    QCOMPARE(GetAppSetting(QStringLiteral("Negative"), QString()), QStringLiteral("-3"));
    // Saving empty text stores the key as "Number=". Reading it then gives empty text, not the
    // default 5.
    SaveAppSetting(QStringLiteral("Number"), QString());
    QCOMPARE(GetAppSetting(QStringLiteral("Number"), 5), QString());

    const QStringList lines = SettingsLines();
    // The file starts with the app's section header, and each key is one plain line.
    QCOMPARE(lines.value(0), QStringLiteral("[Homeflag]"));
    QVERIFY(lines.contains(QStringLiteral("Negative=-3")));
    QVERIFY(lines.contains(QStringLiteral("Number=")));
}

void TestUtil::appSettingsFile()
{
    // Returns the file's permission bits and inode number, or two zeros when stat fails.
    const auto mode = [this] {
        struct stat st = {};
        return ::stat(QFile::encodeName(SettingsFile()).constData(), &st) == 0
                   ? std::pair(st.st_mode & 07777, st.st_ino)
                   : std::pair(mode_t(0), ino_t(0));
    };
    SaveAppSetting(QStringLiteral("FTP"), QStringLiteral("3A4F"));
    const auto [firstMode, firstInode] = mode();
    QCOMPARE(firstMode, mode_t(0600));
    SaveAppSetting(QStringLiteral("Invite"), 1);
    const auto [secondMode, secondInode] = mode();
    QCOMPARE(secondMode, mode_t(0600));
    // A new inode on every save means the file is written afresh and put in place of the old one,
    // still with mode 0600, and the keys follow in the order saved.
    QVERIFY(secondInode != firstInode); // replaced as a whole, keeping the mode
    QCOMPARE(SettingsLines().mid(0, 3), QStringList({"[Homeflag]", "FTP=3A4F", "Invite=1"}));
    // The settings folder ends with only the settings file, so no temporary file is left behind.
    QVERIFY(QDir(QFileInfo(SettingsFile()).path()).entryList(QDir::Files).size() == 1);

    // A file left readable by others is closed at the next save.
    QFile::setPermissions(SettingsFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // A save resets the group- and world-readable mode back to 0600 and keeps the earlier FTP
    // value.
    SaveAppSetting(QStringLiteral("Passiv"), 0);
    QCOMPARE(mode().first, mode_t(0600));
    QCOMPARE(GetAppSetting(QStringLiteral("FTP"), QString()), QStringLiteral("3A4F"));
}

void TestUtil::appSettingsFollowConfigHome()
{
    // QSettings learns the folder once per process; the store must follow
    // $XDG_CONFIG_HOME all the same.
    SaveAppSetting(QStringLiteral("Where"), QStringLiteral("first"));
    QTemporaryDir other;
    // Pointing the variable at another folder in the middle of the process must hide the first
    // value and send the next save there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(other.path()));
    QCOMPARE(GetAppSetting(QStringLiteral("Where"), QStringLiteral("none")),
             QStringLiteral("none"));
    SaveAppSetting(QStringLiteral("Where"), QStringLiteral("second"));
    QVERIFY(QFileInfo::exists(other.filePath(QStringLiteral("Quillsoft Software/Homeflag.conf"))));
    // Switching back finds the first value again, so every call looks up the folder anew.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    QCOMPARE(GetAppSetting(QStringLiteral("Where"), QString()), QStringLiteral("first"));
}

void TestUtil::appSettingsHandWritten()
{
    QDir().mkpath(QFileInfo(SettingsFile()).path());
    QFile file(SettingsFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The comma in the URL is unquoted, a form QSettings would read as a list. The store must give
    // the text back joined, and "Empty=" must read as empty rather than as the default.
    file.write("[Homeflag]\nIpReportUrl=http://127.0.0.1/?a=1,2\nEmpty=\nInvite=1\n");
    file.close();
    QCOMPARE(GetAppSetting(QStringLiteral("IpReportUrl"), QString()),
             QStringLiteral("http://127.0.0.1/?a=1,2"));
    QCOMPARE(GetAppSetting(QStringLiteral("Empty"), QStringLiteral("x")), QString());
    QCOMPARE(GetAppSetting(QStringLiteral("Invite"), 0), QStringLiteral("1"));
}

void TestUtil::settingsUnreadable_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder at its path") << true;
    QTest::newRow("no read permission") << false;
}

// Shown as empty, never replaced, and nothing there changes its mode.
void TestUtil::settingsUnreadable()
{
    // Either a folder stands at the settings path, or a settings file has all permission bits
    // cleared.
    QFETCH(bool, folder);
    const QByteArray path = QFile::encodeName(SettingsFile());
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    if (folder) {
        QVERIFY(::mkdir(path.constData(), 0755) == 0);
    } else {
        QFile file(SettingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Homeflag]\nInvite=1\n");
        file.close();
        QVERIFY(::chmod(path.constData(), 0) == 0);
        // Root can open the file despite mode 0, so the row cannot show an unreadable file and is
        // skipped.
        if (file.open(QIODevice::ReadOnly))
            QSKIP("Files without read permission stay readable for this user (root).");
    }
    struct stat before = {};
    QCOMPARE(::stat(path.constData(), &before), 0);

    // When the file cannot be read, GetAppSetting falls back to the default, and SaveAppSettings
    // fails with the same text as AppSettingsReadProblem.
    QVERIFY(!AppSettingsReadProblem().isEmpty());
    QCOMPARE(GetAppSetting(QStringLiteral("Invite"), 0), QStringLiteral("0"));
    QString error;
    QVERIFY(!SaveAppSettings({{QStringLiteral("Invite"), QStringLiteral("0")}}, &error));
    QCOMPARE(error, AppSettingsReadProblem());

    struct stat after = {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    // Same inode, mode and size before and after: a failed read never leads to replacing or
    // altering the file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    ::chmod(path.constData(), 0700); // lets the folder be cleaned up
}

void TestUtil::iniValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<none>": not there
    QTest::addColumn<bool>("intact");

    const QByteArray keys = "[Homeflag]\nFTP=0410\nIpReportUrl=http://a/\n";
    QTest::newRow("plain") << keys << "FTP"
                           << "0410" << true;
    // Blanks around the key and the value are trimmed, but blanks inside the value are kept.
    QTest::newRow("blanks around") << QByteArray("[Homeflag]\n  A  =  x y  \n") << "A"
                                   << "x y" << true;
    // Inside quotes ';' is plain text and escapes decode: \" and \\, \n, the hex \x41 and the
    // octal \101, both 'A'. The quoted outer blanks survive.
    QTest::newRow("quoted, escapes")
        << QByteArray("[Homeflag]\nA=\" a;b\\\"c\\\\d\\n\\x41\\101 \"\n") << "A"
        << " a;b\"c\\d\nAA " << true;
    QTest::newRow("comment") << QByteArray("[Homeflag]\n;A=1\nA=2 ; note\n") << "A"
                             << "2" << true;
    // An unquoted comma list is joined back without the blank after the comma, matching how a
    // string list is read.
    QTest::newRow("list joined") << QByteArray("[Homeflag]\nA=http://x/?a=1, 2\n") << "A"
                                 << "http://x/?a=1,2" << true;
    QTest::newRow("doubled @") << QByteArray("[Homeflag]\nA=@@Variant(x)\n") << "A"
                               << "@Variant(x)" << true;
    QTest::newRow("other section") << QByteArray("[Other]\nA=1\n[Homeflag]\nB=2\n") << "A"
                                   << "<none>" << true;
    // When a key appears twice the later line wins, the same rule the editor keeps when it picks
    // the line to replace.
    QTest::newRow("given twice: the last") << QByteArray("[Homeflag]\nA=1\nA=2\n") << "A"
                                           << "2" << true;
    // A UTF-8 byte order mark and any stray lines before the first section header are skipped.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + keys << "FTP"
                                     << "0410" << true;
    QTest::newRow("stray line at the top") << "stray\n\x01\xFF\n" + keys << "IpReportUrl"
                                           << "http://a/" << true;
    QTest::newRow("CR LF") << QByteArray("[Homeflag]\r\nA=1\r\nB=2\r\n") << "B"
                           << "2" << true;
    // A quote left open spoils its own line, never the next ones.
    QTest::newRow("open quote") << QByteArray("[Homeflag]\nAccessType=\"1\nFTP=0410\n")
                                << "AccessType"
                                << "1" << false;
    QTest::newRow("after an open quote")
        << QByteArray("[Homeflag]\nAccessType=\"1\nFTP=0410\n") << "FTP"
        << "0410" << true;
    // A trailing backslash does not join lines: the value is "x" and is marked not intact.
    QTest::newRow("continued line") << QByteArray("[Homeflag]\nA=x\\\nB=y\n") << "A"
                                    << "x" << false;
}

void TestUtil::iniValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, intact);
    const QHash<QString, IniValue> values = IniSectionValues(file, QStringLiteral("Homeflag"));
    QCOMPARE(values.value(key, {QStringLiteral("<none>"), true}).text, value);
    // For an absent key this compares a default-constructed IniValue, whose intact must then be
    // true, as the "other section" row expects.
    QCOMPARE(values.value(key).intact, intact);
}

// IniWithValues edits the bytes rather than rewriting the file, so every line other than the
// changed key's stays exactly as it was, the BOM, a stray line and an open quote included.
void TestUtil::iniEdits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("set"); // key=value
    QTest::addColumn<QByteArray>("edited");

    QTest::newRow("empty file") << QByteArray() << QStringList{"A=1", "B=x"}
                                << QByteArray("[Homeflag]\nA=1\nB=x\n");
    // Everything that is not the key's line stays byte for byte.
    QTest::newRow("replaced in place")
        << QByteArray("\xEF\xBB\xBFstray\n[Homeflag]\nA=old ; note\nIpReportUrl=\"http://a/\n"
                      "  B = 2\n")
        << QStringList{"A=new"}
        << QByteArray("\xEF\xBB\xBFstray\n[Homeflag]\nA=new\nIpReportUrl=\"http://a/\n  B = 2\n");
    // New keys go after the section's last key and before the blank line that follows it, and an
    // existing key is replaced in place whatever the order given.
    QTest::newRow("added at the end of the section")
        << QByteArray("[Homeflag]\nA=1\n\n[Other]\nC=3\n") << QStringList{"B=2", "A=0"}
        << QByteArray("[Homeflag]\nA=0\nB=2\n\n[Other]\nC=3\n");
    // A missing section is added at the end after a blank line, and a file whose last line has no
    // line break gets one.
    QTest::newRow("section added") << QByteArray("[Other]\nC=3") << QStringList{"A=1"}
                                   << QByteArray("[Other]\nC=3\n\n[Homeflag]\nA=1\n");
    QTest::newRow("last line without break") << QByteArray("[Homeflag]\nA=1") << QStringList{"B=2"}
                                             << QByteArray("[Homeflag]\nA=1\nB=2\n");
    // The file's CR LF line endings carry over to new and replaced lines.
    QTest::newRow("CR LF kept") << QByteArray("[Homeflag]\r\nA=1\r\n") << QStringList{"A=2", "B=3"}
                                << QByteArray("[Homeflag]\r\nA=2\r\nB=3\r\n");
    // Of two lines for the same key the later one is replaced, the one IniSectionValues reports.
    QTest::newRow("the line read is the one written")
        << QByteArray("[Homeflag]\nA=1\nA=2\n") << QStringList{"A=3"}
        << QByteArray("[Homeflag]\nA=1\nA=3\n");
    // Escaping follows QSettings: outer blanks or a comma put the value in quotes, a leading @ is
    // doubled, and line breaks, quotes and backslashes are escaped.
    QTest::newRow("escaped as QSettings does")
        << QByteArray("[Homeflag]\n") << QStringList{"A= x,y ", "B=@at", "C=a\nb\"\\"}
        << QByteArray("[Homeflag]\nA=\" x,y \"\nB=@@at\nC=a\\nb\\\"\\\\\n");
}

void TestUtil::iniEdits()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, set);
    QFETCH(QByteArray, edited);
    QList<QPair<QString, QString>> values;
    for (const QString &pair : set)
        values.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
    QCOMPARE(IniWithValues(file, QStringLiteral("Homeflag"), values), edited);
}

void TestUtil::iniAsQSettings_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("hex") << "3A4F0B1C0000";
    QTest::newRow("blanks and commas") << " a, b ;c=d ";
    QTest::newRow("quotes and backslashes") << "\"x\" \\ \\\\y\\";
    // The literal is split after \x01 and \x1F because a hex escape would otherwise also swallow
    // the following 'e' or '0'.
    QTest::newRow("control characters") << QStringLiteral("a\nb\rc\td\x01"
                                                          "e\x1F"
                                                          "0\x7F");
    // The escape written for NUL must not absorb the following '1', or the value would read back
    // differently.
    QTest::newRow("NUL, then a digit") << QStringLiteral("a") + QChar(0) + QStringLiteral("1b");
    QTest::newRow("at signs") << "@String(x)";
    QTest::newRow("beyond ASCII") << "äöü€ Ж 中 \U0001F600";
    QTest::newRow("certificate pins") << "a.example:990 AA:BB sha256//a+b/c=\nb:21 CC sha256//x=";
}

// The file stays QSettings' format both ways: what one writes, the other reads.
void TestUtil::iniAsQSettings()
{
    QFETCH(QString, value);
    const QString path = m_config->filePath(QStringLiteral("both.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file starts with another section, so the app's section is appended below it.
    file.write(IniWithValues("[Other]\nA=1\n", QStringLiteral("Homeflag"), {{"Text", value}}));
    file.close();
    {
        QSettings qt(path, QSettings::IniFormat);
        QCOMPARE(qt.value(QStringLiteral("Homeflag/Text")).toString(), value);
        QCOMPARE(qt.status(), QSettings::NoError);
        // Leaving the inner scope destroys the QSettings object, which writes its change to disk
        // before the file is read again.
        qt.setValue(QStringLiteral("Homeflag/Text"), value + QStringLiteral("!"));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const IniValue read =
        IniSectionValues(file.readAll(), QStringLiteral("Homeflag")).value("Text");
    QCOMPARE(read.text, value + QStringLiteral("!"));
    // The value QSettings wrote must read back unchanged through IniSectionValues and count as
    // intact.
    QVERIFY(read.intact);
}

void TestUtil::settingsThroughLinks_data()
{
    QTest::addColumn<QString>("link"); // %T: the target's absolute path
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("absolute link") << "%T" << true;
    QTest::newRow("relative link") << "../elsewhere/target.conf" << true;
    QTest::newRow("link to nothing yet") << "%T" << false;
}

// A settings file that is a symbolic link stays one: its target gets the new
// content, owner only, and nothing else there is left behind.
void TestUtil::settingsThroughLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, targetExists);
    // The target lies outside the settings folder. The relative link ../elsewhere/target.conf
    // resolves from the folder holding the settings path.
    const QString target = m_config->filePath(QStringLiteral("elsewhere/target.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# kept\n[Homeflag]\nIpReportUrl=http://a/\n");
        file.close();
        // The target starts readable by others, to show that the save tightens it to 0600.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadOther));
    }
    link.replace(QStringLiteral("%T"), target);
    QVERIFY(::symlink(QFile::encodeName(link).constData(),
                      QFile::encodeName(SettingsFile()).constData()) == 0);

    QString error;
    QVERIFY2(SaveAppSettings({{QStringLiteral("Invite"), QStringLiteral("1")}}, &error),
             qPrintable(error));
    // After the save the settings path is still a link to the same target, and the target received
    // the new key after its existing lines.
    QCOMPARE(QFileInfo(SettingsFile()).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(GetAppSetting(QStringLiteral("Invite"), 0), QStringLiteral("1"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             targetExists ? QByteArray("# kept\n[Homeflag]\nIpReportUrl=http://a/\nInvite=1\n")
                          : QByteArray("[Homeflag]\nInvite=1\n"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    // Hidden files are listed as well, so any dot-named temporary file left next to the target
    // would fail this check.
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"target.conf"});
}

void TestUtil::settingsNotAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("linked"); // the settings path a link to it
    QTest::addColumn<QString>("problem");
    QTest::newRow("FIFO") << "fifo" << false << "eine benannte Pipe (FIFO)";
    QTest::newRow("link to a FIFO") << "fifo" << true << "eine benannte Pipe (FIFO)";
    QTest::newRow("socket") << "socket" << false << "ein Socket";
    QTest::newRow("link to a folder") << "folder" << true << "ein Ordner";
}

// Neither read (a FIFO would wait for a writer for ever) nor replaced.
void TestUtil::settingsNotAFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, linked);
    QFETCH(QString, problem);
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    // In the linked rows the special file lives in the configuration root and the settings path is
    // a symbolic link to it.
    const QString thing = linked ? m_config->filePath(QStringLiteral("thing")) : SettingsFile();
    const QByteArray name = QFile::encodeName(thing);
    // listen() with an absolute path creates a Unix socket file there, which exists as long as the
    // server object lives, so until the function ends.
    QLocalServer server;
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(thing));
    else
        QVERIFY(server.listen(thing));
    if (linked)
        QVERIFY(::symlink(name.constData(), QFile::encodeName(SettingsFile()).constData()) == 0);
    struct stat before = {};
    QCOMPARE(::stat(name.constData(), &before), 0);

    // The problem text names the kind of object found, and the read, the save and
    // ReplaceSettingsFile each report it.
    QVERIFY2(AppSettingsReadProblem().contains(problem), qPrintable(AppSettingsReadProblem()));
    QCOMPARE(GetAppSetting(QStringLiteral("Invite"), QStringLiteral("none")),
             QStringLiteral("none"));
    QString error;
    QVERIFY(!SaveAppSettings({{QStringLiteral("Invite"), QStringLiteral("1")}}, &error));
    QVERIFY2(error.contains(problem), qPrintable(error));
    QString reason;
    QVERIFY(!ReplaceSettingsFile(SettingsFile(), "[Homeflag]\n", &reason));
    QVERIFY2(reason.contains(problem), qPrintable(reason));

    struct stat after = {};
    QCOMPARE(::stat(name.constData(), &after), 0);
    // Same inode and mode afterwards, and the settings path is still a link exactly when it
    // started as one.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(QFileInfo(SettingsFile()).isSymLink(), linked);
}

// Rows pin LeftoverLockWorthTaking: a lock naming its owner on this machine is taken at once, a
// lock from another machine never is, and an ownerless lock on this machine is left alone at 500
// ms but taken at 1000 ms.
void TestUtil::leftoverLock_data()
{
    QTest::addColumn<bool>("namesOwner");
    QTest::addColumn<bool>("sameMachine");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("worth");
    QTest::newRow("this machine's process, just written") << true << true << qint64(0) << true;
    QTest::newRow("another machine's process") << false << false << qint64(0) << false;
    QTest::newRow("another machine's, old") << true << false << qint64(20000) << false;
    QTest::newRow("no owner, being written") << false << true << qint64(500) << false;
    QTest::newRow("no owner, writer gone") << false << true << qint64(1000) << true;
}

void TestUtil::leftoverLock()
{
    QFETCH(bool, namesOwner);
    QFETCH(bool, sameMachine);
    QFETCH(qint64, ageMs);
    QFETCH(bool, worth);
    QCOMPARE(LeftoverLockWorthTaking(namesOwner, sameMachine, ageMs), worth);
}

void TestUtil::autostartEntry()
{
    QTemporaryDir config;
    // This test sets its own configuration folder over the one from init, and cleanup clears the
    // variable afterwards.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString path = AutostartEntryPath(QStringLiteral("Homeflag"));
    QCOMPARE(path, config.path() + QStringLiteral("/autostart/Homeflag.desktop"));
    QVERIFY(!HasAutostartEntry(QStringLiteral("Homeflag")));

    QVERIFY(SetAutostartEntry(QStringLiteral("Homeflag"),
                              QStringLiteral("/opt/Mein Ordner/home\"flag"),
                              QStringLiteral("/AUTOSTART")));
    QVERIFY(HasAutostartEntry(QStringLiteral("Homeflag")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Quoted as desktop entries require, the inner quote escaped twice over.
    QVERIFY2(
        text.contains(QStringLiteral("\nExec=\"/opt/Mein Ordner/home\\\\\"flag\" /AUTOSTART\n")),
        qPrintable(text));
    // The entry begins with the standard desktop-entry group and type lines.
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    file.close();

    // Switched off by the desktop: counts as absent.
    QVERIFY(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    // An entry with Hidden=true counts as absent even though the file is still there.
    QVERIFY(!HasAutostartEntry(QStringLiteral("Homeflag")));

    // Removing the entry deletes the file, and a second removal with nothing there must simply do
    // nothing.
    RemoveAutostartEntry(QStringLiteral("Homeflag"));
    QVERIFY(!QFile::exists(path));
    RemoveAutostartEntry(QStringLiteral("Homeflag")); // nothing there: no harm
    qunsetenv("XDG_CONFIG_HOME");
}

void TestUtil::placement()
{
    // CenteredCoordinate halves the difference and truncates towards zero: (9600 - 7000) / 2 =
    // 1300, (9600 - 9615) / 2 = -7.5 gives -7, and -0.5 gives 0.
    QCOMPARE(CenteredCoordinate(9600, 7000), 1300);
    QCOMPARE(CenteredCoordinate(9600, 9615), -7);
    QCOMPARE(CenteredCoordinate(9600, 9601), 0); // halved towards zero
    // The arguments are top, left, height and width. A position is usable only when 0 <= top <
    // height and 0 <= left < width.
    QVERIFY(StoredPositionUsable(0, 0, 9000, 12000));
    QVERIFY(StoredPositionUsable(8999, 11999, 9000, 12000));
    QVERIFY(!StoredPositionUsable(0, 12000, 9000, 12000)); // left equal to the width
    QVERIFY(!StoredPositionUsable(9000, 0, 9000, 12000));
    QVERIFY(!StoredPositionUsable(-1, 0, 9000, 12000));
    QVERIFY(!StoredPositionUsable(0, -15, 9000, 12000));
}

void TestUtil::platformPlacesWindows_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("places");
    // X11 and offscreen let the app place its windows; both Wayland platforms do not, since
    // Wayland gives clients no say over window positions.
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("offscreen") << "offscreen" << true;
    QTest::newRow("Wayland") << "wayland" << false;
    QTest::newRow("Wayland with EGL") << "wayland-egl" << false;
}

void TestUtil::platformPlacesWindows()
{
    QFETCH(QString, platform);
    QFETCH(bool, places);
    QCOMPARE(PlatformPlacesWindows(platform), places);
}

void TestUtil::windowPlace_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<QRect>("area"); // the free part of a 19200 x 12000 screen
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    const QRect screen(0, 0, 19200, 12000);
    const QSize window(8130, 7035);
    // A usable stored position is returned as is, even (0, 0) above a panel. Left 19200 equals the
    // screen width, so that row falls back to centring.
    QTest::newRow("stored") << 2640 << 5550 << screen << window << QPoint(5550, 2640);
    QTest::newRow("stored top-left corner") << 0 << 0 << screen << window << QPoint(0, 0);
    QTest::newRow("stored under a panel")
        << 0 << 0 << QRect(0, 360, 19200, 11640) << window << QPoint(0, 0);
    // Centred within the free area: (19200 - 8130) / 2 = 5535 and (12000 - 7035) / 2 = 2482.5
    // gives 2482. Below a panel the top becomes 360 + 2302 = 2662.
    QTest::newRow("none: centred") << -1 << -1 << screen << window << QPoint(5535, 2482);
    QTest::newRow("left at the edge: centred")
        << 0 << 19200 << screen << window << QPoint(5535, 2482);
    QTest::newRow("centred below a panel")
        << -1 << -1 << QRect(0, 360, 19200, 11640) << window << QPoint(5535, 2662);
    // QT_SCALE_FACTOR=2 on 1280 x 800 pixels leaves 640 x 400 for the window.
    QTest::newRow("taller than the screen")
        << -1 << -1 << QRect(0, 0, 9600, 6000) << window << QPoint(735, 0);
    // A window larger than the area in both directions goes to the area's top-left corner.
    QTest::newRow("larger than the area under a panel")
        << -1 << -1 << QRect(0, 360, 6000, 5640) << window << QPoint(0, 360);
}

void TestUtil::windowPlace()
{
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    // WindowPlace returns a point whose x is the left and whose y is the top.
    QCOMPARE(WindowPlace(top, left, QSize(19200, 12000), area, frame), place);
}

void TestUtil::placeOver_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("place");
    const QSize dialog(404, 367);
    // The dialog is centred on its owner: 370 + (542 - 404) / 2 = 439 and 176 + (469 - 367) / 2 =
    // 227.
    QTest::newRow("centred") << QRect(370, 176, 542, 469) << dialog << QPoint(439, 227);
    // Centring would give x = 1169, past the area, so x is held at 1280 - 404 = 876. At the top
    // the centred -249 is held at the area's top, 24.
    QTest::newRow("held inside at the right")
        << QRect(1100, 176, 542, 469) << dialog << QPoint(876, 227);
    QTest::newRow("held inside at the top")
        << QRect(370, -300, 542, 469) << dialog << QPoint(439, 24);
    // A dialog larger than the area goes to the area's top-left corner.
    QTest::newRow("larger than the area")
        << QRect(0, 24, 542, 469) << QSize(1400, 900) << QPoint(0, 24);
}

void TestUtil::placeOver()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, place);
    QCOMPARE(PlaceOver(owner, dialog, QRect(0, 24, 1280, 776)), place);
}

// The factor is the smaller of area/frame over width and height, capped at 1. For 640 x 388,
// 640/552 is about 1.16 and 388/488 about 0.80, so height decides.
void TestUtil::shrinkToFit_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<double>("factor");
    const QSize window(552, 488); // the main window with its frame
    QTest::newRow("fits") << window << QSize(1280, 776) << 1.0;
    QTest::newRow("exactly") << window << window << 1.0;
    QTest::newRow("scale 2 on 1280x800: too low") << window << QSize(640, 388) << 388.0 / 488;
    QTest::newRow("scale 2 on 1024x600") << window << QSize(512, 288) << 288.0 / 488;
    // Width alone decides when only the width is short: 276 / 552 = 0.5.
    QTest::newRow("too narrow only") << window << QSize(276, 900) << 0.5;
    // An invalid size, meaning no screen is known, leaves the window at its full size.
    QTest::newRow("no screen known") << window << QSize() << 1.0;
}

void TestUtil::shrinkToFit()
{
    QFETCH(QSize, frame);
    QFETCH(QSize, area);
    QFETCH(double, factor);
    QCOMPARE(ShrinkToFit(frame, area), factor);
}

void TestUtil::banner_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("maker");
    QTest::newRow("new") << 0 << false;
    QTest::newRow("60 days") << 60 << false;
    QTest::newRow("61 days") << 61 << true;
    QTest::newRow("dated in the future") << -5 << false;
}

void TestUtil::banner()
{
    QFETCH(int, age);
    QFETCH(bool, maker);
    const QDate today(2026, 3, 1); // across the end of February
    // The banner shows only once the date is more than 60 days back; a date in the future never
    // shows it.
    QCOMPARE(ShowMakerBanner(today.addDays(-age), today), maker);
}

void TestUtil::helpIndex_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("found");
    // Rows pin the search order: the program folder before the "hilfe" subfolder, index before
    // hilfe, and .htm before .html. A folder with a candidate's name is skipped.
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("program folder first")
        << QStringList{"hilfe/index.htm", "index.htm"} << "index.htm";
    QTest::newRow("htm before html") << QStringList{"index.html", "index.htm"} << "index.htm";
    QTest::newRow("index before hilfe") << QStringList{"hilfe.htm", "index.html"} << "index.html";
    QTest::newRow("only the last") << QStringList{"hilfe/hilfe.html"} << "hilfe/hilfe.html";
    QTest::newRow("sub-folder order")
        << QStringList{"hilfe/hilfe.htm", "hilfe/index.html"} << "hilfe/index.html";
    QTest::newRow("a folder named index.htm")
        << QStringList{"index.htm/", "hilfe.html"} << "hilfe.html";
}

void TestUtil::helpIndex()
{
    QFETCH(QStringList, present);
    QFETCH(QString, found);
    QTemporaryDir dir;
    // The subfolder always exists, so only the files listed decide what is found.
    QDir().mkpath(dir.filePath("hilfe"));
    for (const QString &name : present) {
        // A trailing '/' marks a name to be made as a folder instead of a file.
        if (name.endsWith('/')) {
            QDir().mkpath(dir.filePath(name));
            continue;
        }
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = WithTrailingSeparator(dir.path());
    // FindHelpIndex returns the full path of the first match, or empty text when nothing matches.
    QCOMPARE(FindHelpIndex(folder), found.isEmpty() ? QString() : folder + found);
}

// Runs the tests under a QCoreApplication without GUI. The moc include is needed because TestUtil
// is declared with Q_OBJECT in this file.
QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
