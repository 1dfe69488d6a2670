// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"
#include "PageGen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs fullDisk again inside a mount namespace with a small file system.
const char kFullDiskArgument[] = "--full-disk";

} // namespace

// Each test function gets a fresh temporary folder that init exports as TMPDIR, so page files are
// created there and LeftInTemp can show that none of them outlived the test.
class TestPage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fillPageText_data();
    void fillPageText();
    void withIPv6_data();
    void withIPv6();
    void highBytesPassThrough();
    void pageFileLifecycle();
    void wrapperProblems();
    void hugeWrapper_data();
    void hugeWrapper();
    void fullDisk();

private:
    // Lists the files beginning with "KQ", hidden ones included; page files carry that prefix, so
    // an empty list means every one was removed.
    QStringList LeftInTemp() const
    {
        return QDir(m_temp->path()).entryList({QStringLiteral("KQ*")}, QDir::Files | QDir::Hidden);
    }

    // Replaced in init and reset in cleanup; resetting a QTemporaryDir deletes the folder together
    // with whatever a test left in it.
    std::unique_ptr<QTemporaryDir> m_temp;
};

void TestPage::init()
{
    m_temp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
}

void TestPage::cleanup()
{
    // Unset before the folder is deleted, so nothing after the test resolves TMPDIR to a path that
    // is gone.
    qunsetenv("TMPDIR");
    m_temp.reset();
}

void TestPage::fillPageText_data()
{
    QTest::addColumn<QByteArray>("wrapper");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("page");

    const QByteArray ip("84.1.2.3");
    QTest::newRow("inside") << QByteArray("a%IP%b") << ip << QByteArray("a84.1.2.3b");
    QTest::newRow("any case") << QByteArray("%ip% %Ip% %iP%") << ip
                              << QByteArray("84.1.2.3 84.1.2.3 84.1.2.3");
    // A percent sign is no escape: in "%%IP%%" the two outer percent signs stay as text around the
    // address.
    QTest::newRow("doubled percent") << QByteArray("%%IP%%") << ip << QByteArray("%84.1.2.3%");
    QTest::newRow("twice in a row")
        << QByteArray("%IP%%IP%") << ip << QByteArray("84.1.2.384.1.2.3");
    // After a match the scan resumes behind its closing percent, so "%IP%IP%" cannot reuse that
    // percent and "IP%" stays as text.
    QTest::newRow("overlap not replaced")
        << QByteArray("%IP%IP%") << ip << QByteArray("84.1.2.3IP%");
    // The inserted address is not scanned again, so a placeholder inside it is left as it is.
    QTest::newRow("address holding placeholder")
        << QByteArray("%IP%") << QByteArray("%IP%x") << QByteArray("%IP%x");
    // CR LF becomes LF even where the wrapper holds no placeholder.
    QTest::newRow("no placeholder")
        << QByteArray("<a href=x>\r\n") << ip << QByteArray("<a href=x>\n");
    QTest::newRow("empty") << QByteArray() << ip << QByteArray();
    QTest::newRow("crlf lines") << QByteArray("1\r\n2\r\n3") << ip << QByteArray("1\n2\n3");
    // Only CR directly followed by LF is folded; a lone CR, a lone LF and LF followed by CR pass
    // unchanged.
    QTest::newRow("lone cr and lf") << QByteArray("1\r2\n3\n\r") << ip << QByteArray("1\r2\n3\n\r");
    // Only the last CR pairs with the LF, so one CR is kept: "1\r\r\n" gives "1\r\n".
    QTest::newRow("cr cr lf") << QByteArray("1\r\r\n") << ip << QByteArray("1\r\n");
    // A line end inside a placeholder breaks it, and both halves stay as plain text.
    QTest::newRow("broken by line end") << QByteArray("%I\r\nP%") << ip << QByteArray("%I\nP%");
    QTest::newRow("cut placeholder at end") << QByteArray("x%IP") << ip << QByteArray("x%IP");
    QTest::newRow("crlf inside address")
        << QByteArray("<%IP%>") << QByteArray("1.2.3.4\r\n") << QByteArray("<1.2.3.4\n>");
    // Folding runs on the filled text: the CR before the placeholder and the LF that starts the
    // address meet and become one LF, giving "a\nb".
    QTest::newRow("cr before placeholder, lf in address")
        << QByteArray("a\r%IP%") << QByteArray("\nb") << QByteArray("a\nb");
}

void TestPage::fillPageText()
{
    QFETCH(QByteArray, wrapper);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, page);
    QCOMPARE(FillPageText(wrapper, address), page);
}

void TestPage::withIPv6_data()
{
    QTest::addColumn<QByteArray>("wrapper");
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("needs4");
    QTest::addColumn<bool>("needs6");

    QTest::newRow("in brackets") << QByteArray("http://[%IP6%]/")
                                 << QByteArray("http://[2a01:4f8::1]/") << false << true;
    QTest::newRow("any case") << QByteArray("%ip6% %Ip6%") << QByteArray("2a01:4f8::1 2a01:4f8::1")
                              << false << true;
    QTest::newRow("beside ipv4") << QByteArray("%IP%\r\n%IP6%")
                                 << QByteArray("84.1.2.3\n2a01:4f8::1") << true << true;
    // Placeholders are matched from the left, and the first match takes the shared percent:
    // "%IP%IP6%" fills IPv4 and leaves "IP6%", so only IPv4 is needed.
    QTest::newRow("ipv4 first, glued")
        << QByteArray("%IP%IP6%") << QByteArray("84.1.2.3IP6%") << true << false;
    // The same the other way round: "%IP6%" matches first and "IP%" stays as text, so only IPv6 is
    // needed.
    QTest::newRow("ipv6 first, glued")
        << QByteArray("%IP6%IP%") << QByteArray("2a01:4f8::1IP%") << false << true;
    QTest::newRow("doubled percent")
        << QByteArray("%%IP6%%") << QByteArray("%2a01:4f8::1%") << false << true;
    // None of these is a placeholder; a wrapper without any is reported as needing IPv4 alone, as
    // the next row shows too.
    QTest::newRow("near misses") << QByteArray("%IP4% %IP 6% %IP66% x%IP6")
                                 << QByteArray("%IP4% %IP 6% %IP66% x%IP6") << true << false;
    QTest::newRow("no placeholder") << QByteArray("x") << QByteArray("x") << true << false;
}

// The IPv6 placeholder, and which addresses a wrapper needs: the same scan.
void TestPage::withIPv6()
{
    QFETCH(QByteArray, wrapper);
    QFETCH(QByteArray, page);
    QFETCH(bool, needs4);
    QFETCH(bool, needs6);
    QCOMPARE(FillPageText(wrapper, "84.1.2.3", "2a01:4f8::1"), page);
    // Both flags compared at once, in the order IPv4, IPv6.
    QCOMPARE(AddressesNeededBy(wrapper), (NeededAddresses{needs4, needs6}));
}

// Every byte value except CR and the percent sign goes in once, NUL and bytes above 0x7F included,
// so the only change allowed is the one placeholder appended at the end.
void TestPage::highBytesPassThrough()
{
    QByteArray wrapper;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '%')
            wrapper.append(static_cast<char>(b));
    wrapper += "Gr\xFC\xDF"
               "e %IP% \x80";
    // The expectation is the wrapper with a plain replace of "%IP%", so any other altered byte
    // fails the test.
    QCOMPARE(FillPageText(wrapper, "1.2.3.4"), QByteArray(wrapper).replace("%IP%", "1.2.3.4"));
}

void TestPage::pageFileLifecycle()
{
#ifdef Q_OS_WIN
    QSKIP("the temporary folder from TMPDIR and the mode bits are POSIX's");
#endif
    QString path;
    {
        // The PageFile lives in this block; its destructor at the block's end must delete the
        // file, which is checked right after.
        PageFile page;
        QString error;
        QVERIFY(page.Create("<html>1.2.3.4</html>", &error));
        path = page.path();
        const QFileInfo info(path);
        QVERIFY(info.fileName().startsWith(QStringLiteral("KQ")));
        QCOMPARE(info.absolutePath(), QDir(m_temp->path()).absolutePath());
        // Neither group nor others may read the page file.
        QCOMPARE(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("<html>1.2.3.4</html>"));
        // A second file made while the first still exists gets its own path, and empty content
        // gives an empty file, not a failure.
        PageFile second;
        QVERIFY(second.Create(QByteArray(), &error));
        QVERIFY(second.path() != path);
        QCOMPARE(QFileInfo(second.path()).size(), 0);
    }
    // Both destructors have run: the first file is gone and no "KQ" file remains.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(LeftInTemp(), QStringList());

    // No usable temporary folder: a clear failure, nothing left behind.
    qputenv("TMPDIR", QFile::encodeName(m_temp->filePath("gone")));
    PageFile page;
    QString error;
    QVERIFY(!page.Create("x", &error));
    QVERIFY(error.startsWith(QStringLiteral("Die Seitendatei kann nicht geschrieben werden: ")));
}

void TestPage::wrapperProblems()
{
    QByteArray content("untouched");
    QString error;
    QVERIFY(!ReadWrapperFile(m_temp->filePath("missing.html"), &content, &error));
    QVERIFY(!error.isEmpty());

    // Exists, but reading it fails.
    error.clear();
    QVERIFY(!ReadWrapperFile(QStringLiteral("/proc/self/mem"), &content, &error));
    // A failed read is told apart from a missing file by its wording.
    QVERIFY(error.contains(QStringLiteral("kann nicht gelesen werden")));

    QFile wrapper(m_temp->filePath("w.html"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    wrapper.write("a%IP%b\r\n");
    wrapper.close();
    // The wrapper comes back byte for byte, CR LF included; line ends are folded only when the
    // page is filled.
    QVERIFY(ReadWrapperFile(wrapper.fileName(), &content, &error));
    QCOMPARE(content, QByteArray("a%IP%b\r\n"));
}

void TestPage::hugeWrapper_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("16 MiB") << kMaxWrapperBytes << true;
    QTest::newRow("one byte more") << kMaxWrapperBytes + 1 << false;
    // qint64(2) << 30 is 2147483648, one past the largest int, so a size held in an int would
    // overflow here.
    QTest::newRow("2 GiB") << (qint64(2) << 30) << false;
}

// Sparse files: a wrapper beyond the limit is refused by its size, unread.
void TestPage::hugeWrapper()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QFile wrapper(m_temp->filePath("huge.html"));
    QVERIFY(wrapper.open(QIODevice::WriteOnly));
    // resize extends the file without writing data, so the file system may keep the gap without
    // blocks and even 2 GiB costs little space.
    QVERIFY(wrapper.resize(size));
    wrapper.close();
    QByteArray content("untouched");
    QString error;
    QCOMPARE(ReadWrapperFile(wrapper.fileName(), &content, &error), read);
    if (read) {
        QCOMPARE(content.size(), size);
        return;
    }
    // Refused by its size: the caller's buffer still holds what it held before.
    QCOMPARE(content, QByteArray("untouched"));
    QVERIFY2(error.startsWith(QStringLiteral("Die Wrapper-Datei ") + wrapper.fileName() +
                              QStringLiteral(" ist zu groß (")) &&
                 error.endsWith(QStringLiteral(", erlaubt sind höchstens 16 MiB)")),
             qPrintable(error));
}

// A disk that fills up while the page file or the settings are written is
// named as such, not as an unknown error or a missing permission, and the
// settings file is not replaced by a cut copy. Runs again in a mount
// namespace of its own with a 256 KiB file system as the folder.
void TestPage::fullDisk()
{
    const QString full = qEnvironmentVariable("HOMEFLAG_TEST_FULL");
    if (full.isEmpty()) {
        // Without unshare no namespace can be made, so the test is skipped rather than failed.
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty())
            QSKIP("unshare is not installed");
        const QString folder = QDir(m_temp->path()).absoluteFilePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(folder));
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOMEFLAG_TEST_FULL"), folder);
        child.setProcessEnvironment(environment);
        // unshare -rm gives the child a user namespace with the current user as root and a mount
        // namespace of its own; sh mounts a 256 KiB tmpfs on the folder, exits with 77 when that
        // fails, and otherwise replaces itself with this program, whose path arrives as $0, given
        // the full-disk argument.
        child.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount -t tmpfs -o size=256k tmpfs "
                                             "\"$HOMEFLAG_TEST_FULL\" || exit 77; exec \"$0\" %1")
                                  .arg(QLatin1String(kFullDiskArgument)),
                              QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        // 77 means the mount could not be made here: a reason to skip, not to fail.
        if (child.exitCode() == 77)
            QSKIP(qPrintable("no mount namespace here: " + output));
        // Both a zero exit code and fullDisk's PASS line are required, so a child that ran no test
        // does not count as passing.
        QVERIFY2(child.exitCode() == 0 &&
                     output.contains(QStringLiteral("PASS   : TestPage::fullDisk()")),
                 qPrintable(output));
        return;
    }

    // The page fits only in part: the write comes short, then fails.
    qputenv("TMPDIR", QFile::encodeName(full));
    {
        PageFile page;
        QString error;
        // 512 KiB cannot fit into the 256 KiB file system, so the write stops part way.
        QVERIFY(!page.Create(QByteArray(512 * 1024, 'x'), &error));
        QCOMPARE(error, QStringLiteral("Die Seitendatei kann nicht geschrieben werden: der "
                                       "Datenträger ist voll (") +
                            full + QLatin1Char(')'));
    }
    // The cut page file is deleted even though the write failed.
    QCOMPARE(QDir(full).entryList({QStringLiteral("KQ*")}, QDir::Files | QDir::Hidden),
             QStringList());

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(full + QStringLiteral("/config")));
    // A small value fits first, so a settings file exists that a failed save could damage.
    QVERIFY(SaveAppSetting(QStringLiteral("Klein"), QStringLiteral("1")));
    QFile settings(AppSettingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    settings.close();
    QString reason;
    QVERIFY(
        !SaveAppSetting(QStringLiteral("Gross"), QString(300 * 1024, QLatin1Char('x')), &reason));
    QCOMPARE(reason, QStringLiteral("kein Platz mehr auf dem Datenträger"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The failed save left the file as it was, not cut short.
    QCOMPARE(settings.readAll(), before);
    qunsetenv("XDG_CONFIG_HOME");
}

int RunPageTests(int argc, char **argv)
{
    TestPage test;
    return QTest::qExec(&test, argc, argv);
}

int RunPageScenario(int argc, char **argv)
{
    // Any other first argument returns -1 at once, without running a test.
    if (argc < 2 || qstrcmp(argv[1], kFullDiskArgument) != 0)
        return -1;
    TestPage test;
    // Only fullDisk runs; the environment variable inherited from the parent makes it take the
    // inner branch instead of starting another child.
    return QTest::qExec(&test, {QString::fromLocal8Bit(argv[0]), QStringLiteral("fullDisk")});
}

#include "tst_page.moc"
