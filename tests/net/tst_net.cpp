// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ansi.h"
#include "DynIpMod.h"
#include "FtpServer.h"
#include "HttpServer.h"
#include "InetCtrl.h"
#include "RemoteMode.h"
#include "RemotePaths.h"
#include "ServerName.h"
#include "SimpleFtpMod.h"
#include "UploadChild.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace std::chrono_literals;

// Lets fetch_data hold a whole HttpServer::Reply in one column.
Q_DECLARE_METATYPE(HttpServer::Reply)

namespace {

// Short limits so that the stall cases fail in seconds, not in a minute.
const FtpTimeLimits kQuick{2000ms, 2000ms, 2000ms, 5000ms};

// Writes content to name in dir, replacing any earlier file of that name, and returns the path.
// Tests reuse names such as "page.html", so each write gives the next upload fresh content. The
// path is returned even if the file could not be opened.
QString WriteLocal(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// 4096 bytes in which byte i is i * 7 mod 256. Since 7 and 256 share no factor, every run of 256
// consecutive bytes holds each byte value once. The CR LF pairs appended at the end put line ends
// into the content, and upload checks that it arrives unchanged in binary and ASCII type alike.
QByteArray AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>(i * 7 % 256));
    return bytes + "\r\nend\r\n";
}

// A reply that keeps a request waiting past any time limit of the tests.
const HttpServer::Reply kNeverAnswers{.body = "84.1.2.3", .delay = 60};

// Every byte value, so the Windows-1252 mapping is read back too.
QByteArray MixedBytes(qsizetype size)
{
    // The same pattern: byte 37, for example, is 259 mod 256 = 3. fetch_data compares the fetched
    // body with AnsiToText of these bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// A port on which nobody listens any more.
QUrl ClosedPortUrl()
{
    // Listening without a port makes the system pick a free one, and closing the probe at once
    // leaves that port without a listener. The URL carries pw=geheim, so fetch also checks that
    // the password stays out of the refusal text. If listening fails, the URL is empty and fetch's
    // isValid check fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/ip?pw=geheim").arg(port));
}

} // namespace

class TestNet : public QObject
{
    Q_OBJECT

private slots:
    void excluded_data();
    void excluded();
    void firstPublic_data();
    void firstPublic();
    void adaptersInNamespace();
    void chooseIPv6_data();
    void chooseIPv6();
    void adapterIPv6Look_data();
    void adapterIPv6Look();
    void ipv6InNamespace_data();
    void ipv6InNamespace();

    void serverNames_data();
    void serverNames();
    void remoteModes_data();
    void remoteModes();
    void uploadMethod_data();
    void uploadMethod();
    void keptMemory_data();
    void keptMemory();
    void remotePaths_data();
    void remotePaths();
    void remoteUrls_data();
    void remoteUrls();
    void sftpArguments_data();
    void sftpArguments();

    void upload_data();
    void upload();
    void uploadReplacesExisting();
    void uploadErrors_data();
    void uploadErrors();
    void renameRefusedFallsBack();
    void transferBroken_data();
    void transferBroken();
    void stallLimit_data();
    void stallLimit();
    void silentServer();
    void cancelledUpload_data();
    void cancelledUpload();
    void keptMode_data();
    void keptMode();
    void memoryAcrossUploads_data();
    void memoryAcrossUploads();
    void sessionAhead_data();
    void sessionAhead();
    void errorMessages_data();
    void errorMessages();
    void uploadChildFrames_data();
    void uploadChildFrames();
    void uploadChildMessages();

    void fetch_data();
    void fetch();
    void cancelFetch_data();
    void cancelFetch();
    void proxyFromEnvironment_data();
    void proxyFromEnvironment();

private:
    // Entries as chooseIPv6_data writes them: the address, then any of down,
    // temp, depr, tent, pref=<s>.
    static void Addresses6(const QStringList &entries, QList<AdapterAddress6> &addresses);

    // Local page files for the upload tests, shared by all of them; a file written under an
    // existing name replaces the earlier one.
    QTemporaryDir m_local;
};

void TestNet::excluded_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("this network") << "0.1.2.3" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("private 10") << "10.0.0.5" << true;
    QTest::newRow("100.1 is not 10.") << "100.1.2.3" << false;
    QTest::newRow("shared space, first") << "100.64.0.1" << true;
    QTest::newRow("shared space, last") << "100.127.255.254" << true;
    QTest::newRow("below shared space") << "100.63.255.255" << false;
    QTest::newRow("above shared space") << "100.128.0.1" << false;
    QTest::newRow("private 192.168") << "192.168.0.10" << true;
    QTest::newRow("link-local") << "169.254.3.4" << true;
    QTest::newRow("documentation") << "192.0.2.7" << true;
    QTest::newRow("192.0.3") << "192.0.3.7" << false;
    QTest::newRow("172.15") << "172.15.0.1" << false;
    QTest::newRow("172.16") << "172.16.0.1" << true;
    QTest::newRow("172.24") << "172.24.9.9" << true;
    QTest::newRow("172.31") << "172.31.255.255" << true;
    QTest::newRow("172.32") << "172.32.0.1" << false;
    QTest::newRow("172.3 is no prefix") << "172.3.0.1" << false;
    QTest::newRow("this network, all zero") << "0.0.0.0" << true;
    QTest::newRow("benchmarking") << "198.18.0.1" << true;
    QTest::newRow("benchmarking, last") << "198.19.255.255" << true;
    QTest::newRow("198.20") << "198.20.0.1" << false;
    QTest::newRow("documentation 2 and 3 stay") << "198.51.100.7" << false;
    QTest::newRow("multicast") << "224.0.0.1" << true;
    QTest::newRow("multicast, last") << "239.255.255.250" << true;
    QTest::newRow("reserved") << "240.0.0.1" << true;
    QTest::newRow("broadcast") << "255.255.255.255" << true;
    // The last unicast block stays allowed; everything from 224 upward is excluded.
    QTest::newRow("223, last unicast") << "223.255.255.254" << false;
    QTest::newRow("public") << "80.130.7.21" << false;
    // Text that is not a plain dotted quad counts as excluded: an empty string, and an octet with
    // a leading zero.
    QTest::newRow("no address") << "" << true;
    QTest::newRow("leading zero") << "080.130.7.21" << true;
}

void TestNet::excluded()
{
    QFETCH(QString, address);
    QFETCH(bool, excluded);
    QCOMPARE(IsExcludedAddress(address), excluded);
}

// The result is the first address in list order that is not excluded, or an empty string when
// there is none.
void TestNet::firstPublic_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only private") << QStringList{"127.0.0.1", "192.168.0.10"} << "";
    QTest::newRow("private first") << QStringList{"10.0.0.5", "80.130.7.21"} << "80.130.7.21";
    QTest::newRow("first public wins") << QStringList{"80.130.7.21", "62.1.2.3"} << "80.130.7.21";
    QTest::newRow("carrier-grade NAT only") << QStringList{"100.64.0.1", "10.0.0.5"} << "";
    QTest::newRow("none") << QStringList{} << "";
}

void TestNet::firstPublic()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, expected);
    QCOMPARE(FirstPublicAddress(addresses), expected);
}

// The real adapter listing, in a network namespace with addresses we chose.
void TestNet::adaptersInNamespace()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    // Both tools are needed to build the namespace; without them the test is skipped, not failed.
    if (unshare.isEmpty() || ip.isEmpty())
        QSKIP("unshare or ip is not installed");
    // In the new namespace the script brings up lo, creates two ifb interfaces, gives ifb0 three
    // addresses and ifb1 one, and brings up only ifb0. It then execs "$0" "$@": the probe program,
    // with the two commands that follow it as arguments. set -e stops the script at the first
    // setup command that fails.
    const QString script =
        QStringLiteral("set -e; ip link set lo up;"
                       "ip link add ifb0 type ifb; ip link add ifb1 type ifb;"
                       "ip addr add 10.0.0.5/8 dev ifb0; ip addr add 203.0.113.5/24 dev ifb0;"
                       "ip addr add 198.51.100.7/24 dev ifb0; ip addr add 198.51.100.9/24 dev ifb1;"
                       "ip link set ifb0 up; exec \"$0\" \"$@\"");
    QProcess probe;
    // -r maps the caller to root in a new user namespace and -n gives a new network namespace. No
    // privileges are needed, and the host's adapters are left alone.
    probe.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QStringLiteral(ADAPTER_PROBE),
                          QStringLiteral("ip addr del 203.0.113.5/24 dev ifb0"),
                          QStringLiteral("ip link set ifb1 up")});
    QVERIFY(probe.waitForFinished(10000));
    // Where namespaces are not allowed, the exit code is non-zero and the test is skipped with the
    // shell's error text.
    if (probe.exitCode() != 0)
        QSKIP(qPrintable("no network namespace here: " + probe.readAllStandardError()));
    // The expected lines show the probe printing the address listing and its first public address,
    // running the two commands, and then printing both again.
    const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
    // Four lines of output, plus the empty entry after the final line feed.
    QVERIFY(lines.size() >= 4);
    // ifb1 is down, so its address is not listed.
    QCOMPARE(lines[0], QByteArray("127.0.0.1,10.0.0.5,203.0.113.5,198.51.100.7"));
    QCOMPARE(lines[1], QByteArray("203.0.113.5"));
    // Both changes are seen by the next listing.
    QCOMPARE(lines[2], QByteArray("127.0.0.1,10.0.0.5,198.51.100.7,198.51.100.9"));
    QCOMPARE(lines[3], QByteArray("198.51.100.7"));
}

void TestNet::chooseIPv6_data()
{
    // Each entry: the address, then any of down, temp, depr, tent, pref=<s>.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("chosen");
    // The chosen address is written in lower-case compressed form, or is empty when none
    // qualifies.
    QTest::newRow("global") << QStringList{"2a01:4f8::5"} << "2a01:4f8::5";
    // None of these counts as public: loopback; fe80::1 and febf::1 at both ends of link-local;
    // the unique-local fd00 and fc00; the 2001:db8 documentation range; the unspecified ::;
    // multicast ff0e; and IPv4 carried inside IPv6 in both notations.
    QTest::newRow("none public") << QStringList{"::1",       "fe80::1", "febf::1",
                                                "fd00::1",   "fc00::2", "2001:db8:5::1",
                                                "::",        "ff0e::1", "::ffff:84.1.2.3",
                                                "::84.1.2.3"}
                                 << "";
    // 2001:db9::5 lies just outside the 2001:db8 documentation range, so it is chosen after the
    // three excluded entries.
    QTest::newRow("after excluded")
        << QStringList{"fe80::1", "fd12::1", "2001:db8::1", "2001:db9::5"} << "2001:db9::5";
    // Temporary, deprecated and tentative addresses are passed over. One with 60 s of preferred
    // lifetime left still counts.
    QTest::newRow("temporary, deprecated, tentative")
        << QStringList{"2a01::1 temp", "2a01::2 depr", "2a01::3 tent", "2a01::4 pref=60"}
        << "2a01::4";
    QTest::newRow("interface down") << QStringList{"2a01::1 down"} << "";
    // A preferred lifetime of 0 marks the address as no longer preferred, so it is not chosen.
    QTest::newRow("no longer preferred") << QStringList{"2a01::1 pref=0"} << "";
    // Among preferred addresses, the one with the longest remaining lifetime wins: 86400 s beats
    // 7200 s and 3600 s.
    QTest::newRow("longest preferred")
        << QStringList{"2a01::1 pref=3600", "2a01::2 pref=86400", "2a01::3 pref=7200"} << "2a01::2";
    // An address without a lifetime (kForever) beats even one with 4294967294 s left.
    QTest::newRow("static beats any lifetime")
        << QStringList{"2a01::1 pref=4294967294", "2a01::2"} << "2a01::2";
    // Ties keep list order.
    QTest::newRow("first of equals") << QStringList{"2a01::1", "2a01::2"} << "2a01::1";
    // The fully written, upper-case text is parsed and given back as "2a01:4f8::5".
    QTest::newRow("compressed form")
        << QStringList{"2A01:04F8:0000:0000:0000:0000:0000:0005"} << "2a01:4f8::5";
}

void TestNet::chooseIPv6()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, chosen);
    QList<AdapterAddress6> addresses;
    Addresses6(entries, addresses);
    QCOMPARE(ChooseAdapterIPv6(addresses), chosen);
}

// look is the text that the adapters' IPv6 state reduces to. It holds every address except
// loopback, temporary addresses and those on a down interface, whatever their scope or
// deprecation, sorted, joined with blanks, and with duplicates listed once.
void TestNet::adapterIPv6Look_data()
{
    QTest::addColumn<QStringList>("entries"); // as for chooseIPv6
    QTest::addColumn<QString>("look");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("loopback only") << QStringList{"::1"} << "";
    // fd00::5 appears twice in the input but once in the result. The deprecated 2a01::1 is kept
    // and sorts first.
    QTest::newRow("any scope, sorted")
        << QStringList{"fe80::1", "fd00::5", "2a01::1 depr", "fd00::5"}
        << "2a01::1 fd00::5 fe80::1";
    QTest::newRow("without temporary and down")
        << QStringList{"fd00::5", "fd00::99 temp", "fd00::7 down"} << "fd00::5";
}

// What the LAN watcher compares when no adapter has a public IPv6 address.
void TestNet::adapterIPv6Look()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, look);
    QList<AdapterAddress6> addresses;
    Addresses6(entries, addresses);
    QCOMPARE(AdapterIPv6Look(addresses), look);
}

// Turns the text entries into AdapterAddress6 values. The first word must parse as an address, or
// the QVERIFY fails the test. Each flag is set by the mere presence of its word.
void TestNet::Addresses6(const QStringList &entries, QList<AdapterAddress6> &addresses)
{
    for (const QString &entry : entries) {
        const QStringList words = entry.split(QLatin1Char(' '));
        AdapterAddress6 address;
        QVERIFY(address.address.setAddress(words[0]));
        address.interfaceUp = !words.contains(QStringLiteral("down"));
        address.temporary = words.contains(QStringLiteral("temp"));
        address.deprecated = words.contains(QStringLiteral("depr"));
        address.tentative = words.contains(QStringLiteral("tent"));
        // Without a pref= word the address has no lifetime limit. A pref= value that is not a
        // number reads as 0.
        address.preferredSeconds = AdapterAddress6::kForever;
        for (const QString &word : words)
            if (word.startsWith(QStringLiteral("pref=")))
                address.preferredSeconds = word.mid(5).toUInt();
        addresses << address;
    }
}

// setup runs after ifb0 is up. Each mark is a regular expression that some line of the probe's
// listing must match, and chosen must appear on the last line after "= ".
void TestNet::ipv6InNamespace_data()
{
    // Shell commands after ifb0 is up with privacy addresses on; then what
    // the kernel's listing must say of some addresses, and the choice.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("chosen");
    // fd00::5 and 2001:db8::5 are excluded, so the global 2a01:4f8:1::5 is chosen. The marks also
    // check that loopback and the kernel's own link-local address show as up and without a
    // lifetime limit.
    QTest::newRow("ranges") << "ip addr add fd00::5/64 dev ifb0; ip addr add 2001:db8::5/64 dev "
                               "ifb0; ip addr add 2a01:4f8:1::5/64 dev ifb0"
                            << QStringList{"^::1 up pref=forever$", "^fe80::\\S+ up pref=forever$",
                                           "^fd00::5 up pref=forever$"}
                            << "2a01:4f8:1::5";
    // mngtmpaddr together with use_tempaddr=2 lets the kernel add a temporary address in the same
    // /64. That address shows as temporary with a finite lifetime, and the stable address is still
    // the one chosen.
    QTest::newRow("temporary")
        << "ip addr add 2a01:4f8:1::5/64 dev ifb0 mngtmpaddr"
        << QStringList{"^2a01:4f8:1:0(:[0-9a-f]+){4} up temporary pref=\\d+$"} << "2a01:4f8:1::5";
    // preferred_lft 0 makes the first address deprecated, and of the other three the one with 7200
    // s is chosen. The mark accepts any four-digit value starting with 7, because some seconds
    // pass before the listing.
    QTest::newRow("deprecated, shorter lifetimes")
        << "ip addr add 2a01:4f8:1::5/64 dev ifb0 preferred_lft 0;"
           "ip addr add 2a01:4f8:2::6/64 dev ifb0 valid_lft 9000 preferred_lft 3600;"
           "ip addr add 2a01:4f8:3::7/64 dev ifb0 valid_lft 9000 preferred_lft 7200;"
           "ip addr add 2a01:4f8:4::8/64 dev ifb0 valid_lft 9000 preferred_lft 5400"
        << QStringList{"^2a01:4f8:1::5 up deprecated pref=0$", "^2a01:4f8:3::7 up pref=7\\d{3}$"}
        << "2a01:4f8:3::7";
    // Duplicate address detection runs on a veth pair, not on ifb; a long
    // wait between its probes keeps the address tentative.
    QTest::newRow("tentative")
        << "ip link add v0 type veth peer name v1; sysctl -qw "
           "net.ipv6.neigh.v0.retrans_time_ms=60000;"
           "ip link set v0 up; ip link set v1 up; ip addr add 2a01:4f8:9::1/64 dev v0;"
           "ip addr add 2a01:4f8:1::5/64 dev ifb0 valid_lft 900 preferred_lft 600"
        << QStringList{"^2a01:4f8:9::1 up tentative pref=forever$"} << "2a01:4f8:1::5";
    // ifb1 is never brought up, so its address shows as down. nodad keeps the address from staying
    // tentative, which leaves down as the only reason it is skipped.
    QTest::newRow("interface down")
        << "ip link add ifb1 type ifb; ip addr add 2a01:4f8:5::1/64 dev ifb1 nodad;"
           "ip addr add 2a01:4f8:1::5/64 dev ifb0 valid_lft 900 preferred_lft 600"
        << QStringList{"^2a01:4f8:5::1 down"} << "2a01:4f8:1::5";
}

// The real IPv6 listing over netlink, in a network namespace of its own.
void TestNet::ipv6InNamespace()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, marks);
    QFETCH(QString, chosen);
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (unshare.isEmpty() || ip.isEmpty())
        QSKIP("unshare or ip is not installed");
    // The probe gets -6 as its argument and prints one line per address, followed by the choice.
    const QString script = QStringLiteral("set -e; ip link set lo up; ip link add ifb0 type ifb;"
                                          "sysctl -qw net.ipv6.conf.ifb0.use_tempaddr=2;"
                                          "ip link set ifb0 up; ") +
                           setup + QStringLiteral("; exec \"$0\" -6");
    QProcess probe;
    probe.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QStringLiteral(ADAPTER_PROBE)});
    QVERIFY(probe.waitForFinished(10000));
    if (probe.exitCode() != 0)
        QSKIP(qPrintable("no network namespace with IPv6 here: " + probe.readAllStandardError()));
    // Empty lines are dropped, so the last entry is the choice line.
    const QStringList lines = QString::fromLatin1(probe.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &mark : marks)
        QVERIFY2(!lines.filter(QRegularExpression(mark)).isEmpty(),
                 qPrintable(mark + QStringLiteral(" not in:\n") + lines.join(QLatin1Char('\n'))));
    // value() gives an empty string if nothing was printed, so the comparison fails instead of
    // reading out of range.
    QCOMPARE(lines.value(lines.size() - 1), QStringLiteral("= ") + chosen);
}

// hostPort always carries a port. When none was typed it is the protocol's default: 21 for ftp and
// ftpes, 990 for ftps.
void TestNet::serverNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("protocol"); // -1: refused
    QTest::addColumn<QString>("hostPort");

    const int ftp = int(FileProtocol::Ftp);
    QTest::newRow("bare host") << "ftp.example.org" << ftp << "ftp.example.org:21";
    QTest::newRow("host and port") << "ftp.example.org:2121" << ftp << "ftp.example.org:2121";
    QTest::newRow("ftp scheme, trailing slash")
        << "ftp://ftp.example.org/" << ftp << "ftp.example.org:21";
    QTest::newRow("explicit TLS, any case")
        << "FTPES://ftp.example.org" << int(FileProtocol::FtpExplicitTls) << "ftp.example.org:21";
    QTest::newRow("implicit TLS") << "ftps://ftp.example.org" << int(FileProtocol::FtpImplicitTls)
                                  << "ftp.example.org:990";
    QTest::newRow("SFTP with port")
        << "sftp://ssh.example.org:2222" << int(FileProtocol::Sftp) << "ssh.example.org:2222";
    QTest::newRow("IPv6") << "sftp://[2001:db8::1]:22" << int(FileProtocol::Sftp)
                          << "[2001:db8::1]:22";
    // Refused: a user part, a path or query, a foreign scheme, port 0 or a port above 65535,
    // blanks or a trailing line feed, a malformed IPv6 literal, and IPv4 inside brackets.
    QTest::newRow("user") << "ftp://ich@ftp.example.org" << -1 << "";
    QTest::newRow("path") << "ftps://ftp.example.org/web" << -1 << "";
    QTest::newRow("query") << "ftp.example.org?x=1" << -1 << "";
    QTest::newRow("unknown scheme") << "http://ftp.example.org" << -1 << "";
    QTest::newRow("port 0") << "ftp.example.org:0" << -1 << "";
    QTest::newRow("port too large") << "ftp.example.org:65536" << -1 << "";
    QTest::newRow("blank inside") << "ftp example.org" << -1 << "";
    QTest::newRow("line feed at the end") << "ftp.example.org\n" << -1 << "";
    QTest::newRow("IPv6 with two ::") << "sftp://[2001:db8::1::2]" << -1 << "";
    QTest::newRow("IPv4 in brackets") << "[192.0.2.1]:21" << -1 << "";
    // An IPv4-mapped IPv6 address is a valid IPv6 literal, so it is accepted in brackets and keeps
    // its mixed notation.
    QTest::newRow("IPv4 inside IPv6")
        << "ftps://[::ffff:192.0.2.1]" << int(FileProtocol::FtpImplicitTls)
        << "[::ffff:192.0.2.1]:990";
}

void TestNet::serverNames()
{
    QFETCH(QString, typed);
    QFETCH(int, protocol);
    QFETCH(QString, hostPort);
    const std::optional<ServerAddress> address = ParseServerName(typed);
    // Acceptance is checked first; protocol and host are compared only for accepted text.
    QCOMPARE(address.has_value(), protocol >= 0);
    if (address) {
        QCOMPARE(int(address->protocol), protocol);
        QCOMPARE(address->HostPort(), hostPort);
    }
}

// A reply containing "=" is read as MLST facts, any other reply as a list line.
void TestNet::remoteModes_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("mode"); // -1: not told
    QTest::newRow("pure-ftpd fact") << " type=file;size=3;UNIX.mode=0644; ip.html" << 0644;
    // The unix.mode fact is found in either letter case, and in the octal form with the 0o prefix.
    QTest::newRow("pyftpdlib fact") << " type=file;unix.mode=0o640; /ip.html" << 0640;
    QTest::newRow("facts without mode") << " type=file;size=3; ip.html" << -1;
    QTest::newRow("ls line") << "-rw-r--r--   1 ich  www  5 Dec 13 01:00 ip.html" << 0644;
    QTest::newRow("ls line, read only") << "-r--r--r-- 1 ich www 5 Dec 13 01:00 ip.html" << 0444;
    // In "-rw-r-Sr-t", capital S is set-gid without group execute, and lower-case t is sticky with
    // execute for others. The special bits give 2 + 1 = 3, owner rw gives 6, group r gives 4, and
    // others r plus x give 5, so the mode is 03645.
    QTest::newRow("ls line, set-gid and sticky") << "-rw-r-Sr-t 1 a b 5 Dec 13 2025 x" << 03645;
    // Only regular files give a mode; folders, links and lines that are not list entries give
    // none.
    QTest::newRow("folder") << "drwxr-xr-x 2 ich www 4096 Dec 13 01:00 web" << -1;
    QTest::newRow("link") << "lrwxrwxrwx 1 ich www 7 Dec 13 01:00 ip.html -> a.html" << -1;
    QTest::newRow("status line") << "213 End of status" << -1;
}

void TestNet::remoteModes()
{
    QFETCH(QString, reply);
    QFETCH(int, mode);
    // The same split by "=" as in remoteModes_data decides which reader gets the reply.
    const std::optional<int> read =
        reply.contains(QLatin1Char('=')) ? ModeFromFacts(reply) : ModeFromListLine(reply);
    QCOMPARE(read.value_or(-1), mode);
    const QStringList listing{"drwxr-xr-x 2 a b 4096 Dec 13 01:00 web",
                              "-rw-r----- 1 a b 5 Dec 13 01:00 seite (kopie).html",
                              "-rw-r--r-- 1 a b 5 Dec 13 01:00 ip.html"};
    // The whole name must match the name column of the list line, blanks and parentheses included.
    QCOMPARE(ListLineFor(listing, QStringLiteral("seite (kopie).html")), listing[1]);
    // "ip" is only the start of "ip.html", so no line is found.
    QCOMPARE(ListLineFor(listing, QStringLiteral("ip")), std::nullopt);
}

void TestNet::uploadMethod_data()
{
    QTest::addColumn<int>("existence");
    QTest::addColumn<int>("mode"); // -1: not known
    QTest::addColumn<int>("method");
    const int present = PageFacts::Present;
    // A page that is not there yet is renamed into place without setting bits.
    QTest::newRow("new page") << int(PageFacts::Missing) << -1 << int(UploadMethod::RenameNew);
    QTest::newRow("0644 page") << present << 0644 << int(UploadMethod::RenameWithMode);
    QTest::newRow("0640 page") << present << 0640 << int(UploadMethod::RenameWithMode);
    // Bits are known, but the page is read-only, so the upload writes it in place rather than by
    // rename.
    QTest::newRow("read-only page") << present << 0444 << int(UploadMethod::InPlace);
    // Without known bits, or without knowing whether the page exists, the page is written in place
    // as well.
    QTest::newRow("bits not told") << present << -1 << int(UploadMethod::InPlace);
    QTest::newRow("nothing known") << int(PageFacts::Unknown) << -1 << int(UploadMethod::InPlace);
}

void TestNet::uploadMethod()
{
    QFETCH(int, existence);
    QFETCH(int, mode);
    QFETCH(int, method);
    PageFacts facts;
    facts.existence = static_cast<PageFacts::Existence>(existence);
    // A mode of -1 leaves facts.mode unset.
    if (mode >= 0)
        facts.mode = mode;
    QCOMPARE(int(ChooseUploadMethod(facts)), method);
}

void TestNet::keptMemory_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<bool>("modeKnown");
    QTest::newRow("just learned") << 0 << true;
    QTest::newRow("an hour later") << 1 << true;
    QTest::newRow("a day later") << 24 << false;
}

// Kept bits are asked for again after a day; what the server's MLST needs
// stays known.
void TestNet::keptMemory()
{
    QFETCH(int, hours);
    QFETCH(bool, modeKnown);
    // The memory as one upload leaves it, with bits 0640 and the MLST-options flag set, aged by
    // the row's hours.
    const PageMemory known = KnownAfter(PageMemory{0640, true}, std::chrono::hours(hours));
    // The bits survive one hour but not 24.
    QCOMPARE(known.mode.has_value(), modeKnown);
    if (modeKnown)
        QCOMPARE(*known.mode, 0640);
    // The MLST flag does not age: it is still true after a day.
    QCOMPARE(known.mlstNeedsOptions, std::optional<bool>(true));
}

// page and temp are the paths used for the page and for its temporary copy.
void TestNet::remotePaths_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QByteArray>("entryPath"); // the login folder; empty: not known
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("temp");

    // Without a known login folder, the paths stay relative to wherever the session is.
    QTest::newRow("login folder not known")
        << ""
        << "ip.html" << QByteArray() << QByteArray("ip.html") << QByteArray("KQ0000002A.tmp");
    QTest::newRow("below the login folder")
        << ""
        << "ip.html" << QByteArray("/home/ich") << QByteArray("/home/ich/ip.html")
        << QByteArray("/home/ich/KQ0000002A.tmp");
    // A root login folder gives "/ip.html", not "//ip.html".
    QTest::newRow("login folder is the root")
        << ""
        << "ip.html" << QByteArray("/") << QByteArray("/ip.html") << QByteArray("/KQ0000002A.tmp");
    QTest::newRow("folder below the login folder")
        << "web/ip"
        << "index.html" << QByteArray("/home/ich") << QByteArray("/home/ich/web/ip/index.html")
        << QByteArray("/home/ich/web/ip/KQ0000002A.tmp");
    // An absolute folder ignores the login folder.
    QTest::newRow("absolute folder")
        << "/web"
        << "index.html" << QByteArray("/home/ich") << QByteArray("/web/index.html")
        << QByteArray("/web/KQ0000002A.tmp");
    // The slash at the end of "web/" is not doubled.
    QTest::newRow("folder with a slash at its end")
        << "web/"
        << "ip.html" << QByteArray() << QByteArray("web/ip.html")
        << QByteArray("web/KQ0000002A.tmp");
    // The copy lies beside the page, so that renaming it stays in one folder.
    QTest::newRow("name with a folder")
        << "web"
        << "ip/seite.php" << QByteArray("/srv") << QByteArray("/srv/web/ip/seite.php")
        << QByteArray("/srv/web/ip/KQ0000002A.tmp");
    // Names are sent in the Windows code page, where ü is byte 0xFC and ß is byte 0xDF. The
    // literal is split after "\xDF" because "\xDFe" would otherwise be read as one hex escape.
    QTest::newRow("umlauts in the Windows code page") << "grün"
                                                      << "grüße.htm" << QByteArray()
                                                      << QByteArray("gr\xFCn/gr\xFC\xDF"
                                                                    "e.htm")
                                                      << QByteArray("gr\xFCn/KQ0000002A.tmp");
}

void TestNet::remotePaths()
{
    QFETCH(QString, directory);
    QFETCH(QString, remoteName);
    QFETCH(QByteArray, entryPath);
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, temp);
    // TemporaryName(42) writes 42 as eight upper-case hex digits between KQ and .tmp, giving
    // "KQ0000002A.tmp".
    const RemotePaths paths = PathsFor(directory, remoteName, entryPath, TemporaryName(42));
    QCOMPARE(paths.Page(), page);
    QCOMPARE(paths.Temp(), temp);
    // The largest 32-bit value still fits in the eight digits.
    QCOMPARE(TemporaryName(0xFFFFFFFF), QByteArray("KQFFFFFFFF.tmp"));
}

// serverName is parsed as the user would type it, path is the server-side path in bytes, and url
// is what UrlFor builds from them.
void TestNet::remoteUrls_data()
{
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("url");

    // Every URL carries the port. An empty path gives the login folder.
    QTest::newRow("login folder") << "example.org" << QByteArray()
                                  << QByteArray("ftp://example.org:21/");
    // A path from the root has its first slash written as %2F after the URL's own slash, so it is
    // not read as relative to the login folder.
    QTest::newRow("absolute, slash encoded")
        << "example.org" << QByteArray("/home/ich/ip.html")
        << QByteArray("ftp://example.org:21/%2Fhome/ich/ip.html");
    QTest::newRow("relative") << "ftp://example.org:2121" << QByteArray("web/ip.html")
                              << QByteArray("ftp://example.org:2121/web/ip.html");
    // Each part escaped, so that no character ends the name early.
    QTest::newRow("awkward name") << "example.org" << QByteArray("/seite (kopie)#1?.htm")
                                  << QByteArray(
                                         "ftp://example.org:21/%2Fseite%20%28kopie%29%231%3F.htm");
    // "%", ";" and "=" are escaped, so the path can neither be read as already escaped nor as
    // carrying a ";type=" suffix.
    QTest::newRow("percent and semicolon") << "example.org" << QByteArray("a%;type=a")
                                           << QByteArray("ftp://example.org:21/a%25%3Btype%3Da");
    // Unreserved characters stay as they are.
    QTest::newRow("unreserved kept")
        << "example.org" << QByteArray("a-b_c.d~e") << QByteArray("ftp://example.org:21/a-b_c.d~e");
    // Code-page bytes are percent-encoded in upper-case hex. The literal is split so that "\xDF"
    // and "e" stay two characters.
    QTest::newRow("Windows code page") << "example.org"
                                       << QByteArray("gr\xFC\xDF"
                                                     "e.htm")
                                       << QByteArray("ftp://example.org:21/gr%FC%DFe.htm");
    QTest::newRow("explicit TLS") << "ftpes://example.org" << QByteArray("ip.html")
                                  << QByteArray("ftp://example.org:21/ip.html");
    QTest::newRow("implicit TLS") << "ftps://example.org" << QByteArray("ip.html")
                                  << QByteArray("ftps://example.org:990/ip.html");
    QTest::newRow("IPv6") << "[::1]:2121" << QByteArray("ip.html")
                          << QByteArray("ftp://[::1]:2121/ip.html");
    // An SFTP path below the login folder starts with "/~/"; an absolute one is used as it is.
    QTest::newRow("SFTP below the login folder")
        << "sftp://example.org" << QByteArray("web/") << QByteArray("sftp://example.org:22/~/web/");
    QTest::newRow("SFTP absolute") << "sftp://example.org" << QByteArray("/srv/ip.html")
                                   << QByteArray("sftp://example.org:22/srv/ip.html");
}

void TestNet::remoteUrls()
{
    QFETCH(QString, serverName);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, url);
    const std::optional<ServerAddress> address = ParseServerName(serverName);
    // Every row's server text must parse; a URL is built only from an accepted address.
    QVERIFY(address);
    QCOMPARE(UrlFor(*address, path), url);
}

// The SFTP path is passed as one argument in double quotes. A quote or backslash inside it is
// escaped with a backslash, so a" b\c becomes "a\" b\\c".
void TestNet::sftpArguments_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("argument");
    QTest::newRow("plain") << QByteArray("web/ip.html") << QByteArray("\"web/ip.html\"");
    QTest::newRow("blanks") << QByteArray("seite (kopie).html")
                            << QByteArray("\"seite (kopie).html\"");
    // A quote in the name must not end the argument and start another one.
    QTest::newRow("quote and backslash")
        << QByteArray("a\" b\\c") << QByteArray("\"a\\\" b\\\\c\"");
}

void TestNet::sftpArguments()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, argument);
    QCOMPARE(SftpArgument(path), argument);
}

void TestNet::upload_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<bool>("binary");

    QTest::newRow("active, login folder") << true << ""
                                          << "ip.html" << true;
    QTest::newRow("passive, login folder") << false << ""
                                           << "ip.html" << true;
    QTest::newRow("active, sub-directory") << true << "web/ip"
                                           << "index.html" << true;
    QTest::newRow("passive, absolute directory") << false << "/web"
                                                 << "index.html" << true;
    QTest::newRow("name with path") << false << "web"
                                    << "ip/seite.php" << true;
    // Blanks, parentheses, "#" and "?" in the remote name must survive the URL built for the
    // transfer.
    QTest::newRow("awkward name") << false << ""
                                  << "seite (kopie)#1?.htm" << true;
    // A non-ASCII name is stored under its Windows code-page bytes, which is what the TextToAnsi
    // lookup below expects.
    QTest::newRow("umlaut name") << true << ""
                                 << "grüße.htm" << true;
    QTest::newRow("ascii type") << false << ""
                                << "ip.txt" << false;
}

void TestNet::upload()
{
    QFETCH(bool, active);
    QFETCH(QString, directory);
    QFETCH(QString, remoteName);
    QFETCH(bool, binary);

    FtpServer server;
    QCOMPARE(server.start(), QString());
    // A file at web/ip/.keep makes the folders web and web/ip exist, which the sub-directory,
    // absolute and name-with-path rows need.
    server.putFile("web/ip/.keep", "");
    const QByteArray content = AllBytes();
    const QString local = WriteLocal(m_local, "page.bin", content);

    QString status;
    // Both int flags are -1 for active or binary and 0 for passive or ASCII. Success gives result
    // 0 and status "OK".
    const int16_t result =
        FtpUploadSingleFile(server.serverName(), "tester", "secret", active ? -1 : 0,
                            binary ? -1 : 0, local, directory, remoteName, status);
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(result, int16_t(0));

    // The stored path is relative to the server's home. A leading slash is dropped, because the
    // absolute "/web" row lands in web under the home folder.
    QString stored = directory.isEmpty() ? remoteName : directory + '/' + remoteName;
    if (stored.startsWith('/'))
        stored.remove(0, 1);
    // The server knows the file by its code-page name.
    QCOMPARE(server.fileContent(TextToAnsi(stored)), content);
    // Only the page and .keep remain: the temporary copy was renamed, not left behind.
    QCOMPARE(server.files().size(), 2); // the page and .keep: no temporary file left

    const QStringList commands = server.commands();
    // True when any command starts with the pattern.
    const auto sent = [&commands](const QString &pattern) {
        return !commands.filter(QRegularExpression(QLatin1Char('^') + pattern)).isEmpty();
    };
    // The data-connection commands of the chosen mode appear and those of the other mode never do.
    // On failure the command list is printed.
    QVERIFY2(sent(active ? "(EPRT|PORT) " : "(EPSV|PASV)"), qPrintable(commands.join(" | ")));
    QVERIFY(!sent(active ? "(EPSV|PASV)" : "(EPRT|PORT) "));
    QVERIFY(sent(binary ? "TYPE I" : "TYPE A"));
    // CWD is sent only for a non-empty directory, once, with the directory as typed.
    QCOMPARE(commands.filter(QRegularExpression("^CWD ")),
             directory.isEmpty() ? QStringList() : QStringList{"CWD " + directory});
    // The page is renamed into place by its path from the server's root.
    QVERIFY2(sent(QRegularExpression::escape("RNTO /" + stored) + "$"),
             qPrintable(commands.join(" | ")));
}

// An existing 10000-byte page replaced by a 3-byte one must keep no tail of the old content, and
// no temporary copy may remain.
void TestNet::uploadReplacesExisting()
{
    FtpServer server;
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", QByteArray(10000, 'o'));
    const QString local = WriteLocal(m_local, "short.html", "new");
    QString status;
    QCOMPARE(FtpUploadSingleFile(server.serverName(), "tester", "secret", -1, -1, local, "",
                                 "ip.html", status),
             int16_t(0));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("new"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

// perm is the server's permission string, and prefix is how the status must start.
void TestNet::uploadErrors_data()
{
    QTest::addColumn<QString>("perm");
    QTest::addColumn<QString>("serverName"); // empty: the test server
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("reply"); // start of the server's line after CR LF, or empty

    // The full permission string. Rows with fewer letters take away something the upload needs.
    const QString all = QStringLiteral("elradfmw");
    // The server's 530 reply is appended to the German text.
    QTest::newRow("wrong password")
        << all << ""
        << "wrong"
        << "page.html"
        << ""
        << "ip.html"
        << "InternetConnect error code: 67 Message: Anmeldung abgelehnt "
        << "530 ";
    QTest::newRow("missing directory")
        << all << ""
        << "secret"
        << "page.html"
        << "nowhere"
        << "ip.html"
        << "FtpSetCurrentDirectory error code: 21 Message: Verzeichnis auf dem Server nicht "
        << "550 ";
    // A missing local file fails before anything is stored, and no server reply appears in the
    // status.
    QTest::newRow("missing local file")
        << all << ""
        << "secret"
        << "missing.html"
        << ""
        << "ip.html"
        << "FtpPutFile error code: 26 Message: Die Seitendatei konnte nicht gelesen "
        << "";
    // With only "elr" the server refuses the store with 550.
    QTest::newRow("store refused")
        << "elr"
        << ""
        << "secret"
        << "page.html"
        << ""
        << "ip.html"
        << "FtpPutFile error code: 25 Message: Der Server hat das Speichern abgelehnt"
        << "550 ";
    // Nobody listens on port 1 of the loopback address, so the connection is refused.
    QTest::newRow("nobody listening")
        << all << "127.0.0.1:1"
        << "secret"
        << "page.html"
        << ""
        << "ip.html"
        << "InternetConnect error code: 7 Message: Verbindung zum Server abgelehnt"
        << "";
    // A user part or a path in the server name is refused before connecting, with code 3 and no
    // reason text.
    QTest::newRow("host with user part") << all << "evil@127.0.0.1"
                                         << "secret"
                                         << "page.html"
                                         << ""
                                         << "ip.html"
                                         << "InternetConnect error code: 3 Message: "
                                         << "";
    QTest::newRow("host with path") << all << "127.0.0.1/x"
                                    << "secret"
                                    << "page.html"
                                    << ""
                                    << "ip.html"
                                    << "InternetConnect error code: 3 Message: "
                                    << "";
    // Line breaks in the directory, the name or the password are refused with code 43 before they
    // can reach the server as a second command.
    QTest::newRow("line break in directory") << all << ""
                                             << "secret"
                                             << "page.html"
                                             << "web\r\nDELE ip.html"
                                             << "ip.html"
                                             << "FtpSetCurrentDirectory error code: 43 "
                                             << "";
    QTest::newRow("line break in name") << all << ""
                                        << "secret"
                                        << "page.html"
                                        << ""
                                        << "ip.html\r\nDELE x"
                                        << "FtpPutFile error code: 43 "
                                        << "";
    // The remote name names a file, not a folder.
    for (const char *name : {"web/", "", "web/..", "."})
        QTest::newRow(qPrintable(QStringLiteral("not a file name: \"%1\"").arg(name)))
            << all << ""
            << "secret"
            << "page.html"
            << "" << name << "FtpPutFile error code: 3 Message: Ungültiger Name auf dem Server: "
            << "";
    QTest::newRow("line break in password") << all << ""
                                            << "secret\r\nDELE ip.html"
                                            << "page.html"
                                            << ""
                                            << "ip.html"
                                            << "InternetConnect error code: 43 "
                                            << "";
}

void TestNet::uploadErrors()
{
    QFETCH(QString, perm);
    QFETCH(QString, serverName);
    QFETCH(QString, password);
    QFETCH(QString, localName);
    QFETCH(QString, directory);
    QFETCH(QString, remoteName);
    QFETCH(QString, prefix);
    QFETCH(QString, reply);

    // Each row runs against a fresh server that holds ip.html with the content "old".
    FtpServer::Options options;
    options.perm = perm;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    WriteLocal(m_local, "page.html", "<html>%IP%</html>");

    QString status;
    // The row's server name replaces the test server's where one is given.
    const int16_t result = FtpUploadSingleFile(
        serverName.isEmpty() ? server.serverName() : serverName, "tester", password, -1, -1,
        m_local.filePath(localName), directory, remoteName, status);
    // Every row fails with -1.
    QCOMPARE(result, int16_t(-1));
    QVERIFY2(status.startsWith(prefix), qPrintable(status));
    // Any CR LF in the status must come directly before the server's reply line.
    const qsizetype lineBreak = status.indexOf(QStringLiteral("\r\n"));
    if (reply.isEmpty())
        QVERIFY2(lineBreak < 0, qPrintable(status));
    else
        QVERIFY2(lineBreak > 0 && status.mid(lineBreak + 2).startsWith(reply), qPrintable(status));
    // Neither the right nor the wrong password may show up in the status.
    QVERIFY2(!status.contains(QStringLiteral("secret")) &&
                 !status.contains(QStringLiteral("wrong")),
             qPrintable(status));
    // A failed upload leaves the old page in place and no temporary copy behind.
    QCOMPARE(server.fileContent("ip.html"), QByteArray("old"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

// A server that may not rename still gets the page, stored directly.
void TestNet::renameRefusedFallsBack()
{
    FtpServer::Options options;
    options.perm = QStringLiteral("elradmw"); // no 'f': RNFR and RNTO refused
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    const QString local = WriteLocal(m_local, "page.html", "fresh");
    QString status;
    // This time the upload is passive. It reports OK, the page holds the new content, and no copy
    // is left over.
    QCOMPARE(FtpUploadSingleFile(server.serverName(), "tester", "secret", 0, -1, local, "",
                                 "ip.html", status),
             int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("fresh"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

void TestNet::transferBroken_data()
{
    // active picks the data-connection mode. stall makes the server stop reading after 64 KiB
    // instead of dropping the connection there.
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("stall");
    QTest::newRow("dropped, active") << true << false;
    QTest::newRow("dropped, passive") << false << false;
    QTest::newRow("server stops reading") << false << true;
}

// A transfer that breaks off leaves the published page as it was.
void TestNet::transferBroken()
{
    QFETCH(bool, active);
    QFETCH(bool, stall);
    FtpServer::Options options;
    (stall ? options.stallAfter : options.dropAfter) = 64 * 1024;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    // 8 MiB is far more than the 64 KiB after which the server drops or stalls, so the break falls
    // well inside the transfer.
    const QString local = WriteLocal(m_local, "big.html", QByteArray(8 * 1024 * 1024, 'x'));

    QString status;
    // kQuick lets the stalled row fail within seconds.
    QCOMPARE(FtpUploadSingleFile(server.serverName(), "tester", "secret", active ? -1 : 0, -1,
                                 local, "", "ip.html", status, kQuick),
             int16_t(-1));
    QVERIFY2(status.startsWith(QStringLiteral("FtpPutFile error code: ")), qPrintable(status));
    // The published page stays "old", and the temporary copy is gone.
    QCOMPARE(server.fileContent("ip.html"), QByteArray("old"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

void TestNet::stallLimit_data()
{
    QTest::addColumn<bool>("flows"); // else the server stops reading
    QTest::newRow("slow, flowing page") << true;
    QTest::newRow("server stops reading") << false;
}

// A page takes as long as it flows, longer than the whole limit of the steps
// around it; a page that stops moving fails once the stall limit is over.
void TestNet::stallLimit()
{
    // readLimit slows the server's reading for the flowing row; stallAfter makes it stop reading
    // after 256 KiB for the other row.
    QFETCH(bool, flows);
    FtpServer::Options options;
    (flows ? options.readLimit : options.stallAfter) = 256 * 1024;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    // 1536 KiB is six times the 256 KiB readLimit, so the flowing transfer takes longer than the
    // 3000 ms total below.
    const QByteArray page(1536 * 1024, 'x');
    const QString local = WriteLocal(m_local, "big.html", page);
    // The "2 s" in the expected text matches the 2000 ms limits.
    const FtpTimeLimits limits{2000ms, 2000ms, 2000ms, 3000ms};

    QString status;
    const int16_t result = FtpUploadSingleFile(server.serverName(), "tester", "secret", 0, -1,
                                               local, "", "ip.html", status, limits);
    if (flows) {
        QCOMPARE(result, int16_t(0));
        QCOMPARE(status, QStringLiteral("OK"));
        // A slow but steady transfer completes despite the total limit.
        QCOMPARE(server.fileContent("ip.html"), page);
    } else {
        QCOMPARE(result, int16_t(-1));
        // The stalled transfer ends with a timeout whose text names the seconds without data.
        QCOMPARE(status, QStringLiteral("FtpPutFile error code: 28 Message: Zeitüberschreitung: "
                                        "seit 2 s kamen keine Daten mehr an"));
        QCOMPARE(server.fileContent("ip.html"), QByteArray("old"));
    }
    // Either way, no temporary copy remains.
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

// A server that accepts the connection and never says a word.
void TestNet::silentServer()
{
    // A listening QTcpServer accepts connections but never sends a greeting.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString local = WriteLocal(m_local, "page.html", "x");
    QString status;
    QCOMPARE(FtpUploadSingleFile(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), "tester",
                                 "secret", -1, -1, local, "", "ip.html", status, kQuick),
             int16_t(-1));
    // The session waits for the greeting and ends with code 28 once kQuick's limits run out.
    QVERIFY2(status.startsWith(QStringLiteral("InternetConnect error code: 28 Message: ")),
             qPrintable(status));
}

void TestNet::cancelledUpload_data()
{
    QTest::addColumn<bool>("storing"); // else the server never answers the connection
    QTest::newRow("while connecting") << false;
    QTest::newRow("while storing") << true;
}

// A cancel ends the transfer at once; a temporary copy the server already
// holds is deleted, the published page stays as it was.
void TestNet::cancelledUpload()
{
    QFETCH(bool, storing);
    FtpServer::Options options;
    // The read limit keeps the 1 MiB store slow enough to be cancelled in the middle.
    options.readLimit = 16 * 1024;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString local = WriteLocal(m_local, "big.html", QByteArray(1024 * 1024, 'x'));

    FtpUpload upload;
    QSignalSpy finished(&upload, &FtpUpload::finished);
    FtpJob job;
    // The connecting row points the job at the silent listener instead.
    job.serverName =
        storing ? server.serverName() : QStringLiteral("127.0.0.1:%1").arg(silent.serverPort());
    job.userName = QStringLiteral("tester");
    job.password = QStringLiteral("secret");
    job.localFile = local;
    job.remoteFileName = QStringLiteral("ip.html");
    upload.start(job);
    // running is true right after start.
    QVERIFY(upload.running());
    if (storing)
        QTRY_VERIFY_WITH_TIMEOUT(server.files().size() == 2, 10000); // the copy grows
    else
        QTRY_VERIFY(silent.hasPendingConnections());

    upload.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!upload.running(), 3000); // a copy is deleted in the meantime
    QTRY_COMPARE(server.files(), QStringList{"ip.html"});
    QCOMPARE(server.fileContent("ip.html"), QByteArray("old"));
    // The wait gives a late finished signal time to arrive. A cancel reports nothing.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
}

namespace {

// The permission bits of a file in the server's home, including the set-id and sticky bits, or -1
// if stat fails.
int ModeOf(const FtpServer &server, const QString &name)
{
    struct stat st;
    return ::stat(QFile::encodeName(server.home() + QLatin1Char('/') + name).constData(), &st) == 0
               ? int(st.st_mode & 07777)
               : -1;
}

// Stores the page and then sets its bits directly, so the test fixes the mode without depending on
// the umask.
void PutPage(const FtpServer &server, const QByteArray &content, int mode)
{
    server.putFile("ip.html", content);
    ::chmod(QFile::encodeName(server.home() + QStringLiteral("/ip.html")).constData(),
            mode_t(mode));
}

// A job for ip.html in the login folder, using the server's own credentials and passive mode.
FtpJob PageJob(const FtpServer &server, const QString &local)
{
    FtpJob job;
    job.serverName = server.serverName();
    job.userName = server.options().user;
    job.password = server.options().password;
    job.activeMode = false;
    job.localFile = local;
    job.remoteFileName = QStringLiteral("ip.html");
    return job;
}

// Keeps only the commands about page facts, storing, bits and renaming, plus QUIT. Every temporary
// name is replaced by "temp", so "STOR /KQ0000002A.tmp" becomes "STOR /temp" whatever number the
// name holds.
QStringList Steps(const QStringList &commands)
{
    return commands.filter(QRegularExpression("^(OPTS|MLST|STOR|SITE|RNFR|RNTO|QUIT)"))
        .replaceInStrings(QRegularExpression("KQ[0-9A-F]{8}\\.tmp"), "temp");
}

} // namespace

void TestNet::keptMode_data()
{
    QTest::addColumn<QString>("refuse"); // commands the server refuses
    QTest::addColumn<int>("mode");       // of the page on the server; the upload kept 0640
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("learned"); // the bits kept for the next upload; -1 none

    // The kept 0640 still matches the page. There is no MLST: the copy gets 0640 and is renamed
    // over the page.
    QTest::newRow("still so") << "" << 0640
                              << QStringList{"STOR /temp", "SITE CHMOD 0640 /temp", "RNFR /temp",
                                             "RNTO /ip.html", "QUIT"}
                              << 0640;
    // Changed by hand meanwhile, and the server now refuses the bits: asked
    // anew, and the page keeps what it has.
    QTest::newRow("bits refused") << "SITE" << 0604
                                  << QStringList{"STOR /temp",
                                                 "SITE CHMOD 0640 /temp",
                                                 "MLST /ip.html",
                                                 "OPTS MLST type;unix.mode;",
                                                 "MLST /ip.html",
                                                 "STOR /temp",
                                                 "SITE CHMOD 0604 /temp",
                                                 "STOR /ip.html",
                                                 "QUIT"}
                                  << -1;
    // RNTO is refused. After the page is asked about anew, the second copy cannot be renamed
    // either, and neither can the page be moved aside. The page is therefore stored directly and
    // given its 0604.
    QTest::newRow("rename refused")
        << "RNTO" << 0604
        << QStringList{"STOR /temp", "SITE CHMOD 0640 /temp", "RNFR /temp", "RNTO /ip.html",
                       "MLST /ip.html", "OPTS MLST type;unix.mode;", "MLST /ip.html", "STOR /temp",
                       "SITE CHMOD 0604 /temp", "RNFR /temp", "RNTO /ip.html",
                       // the page aside: refused too
                       "RNFR /ip.html", "RNTO /temp", "STOR /ip.html", "SITE CHMOD 0604 /ip.html",
                       "QUIT"}
        << -1;
}

// Bits the last upload gave the page are not asked for again; where the
// server refuses them, the page is asked about anew and keeps its own bits.
void TestNet::keptMode()
{
    QFETCH(QString, refuse);
    QFETCH(int, mode);
    QFETCH(QStringList, steps);
    QFETCH(int, learned);
    FtpServer::Options options;
    options.perm = QStringLiteral("elradfmwM");
    options.refuse = refuse;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    PutPage(server, "alt", mode);
    FtpJob job = PageJob(server, WriteLocal(m_local, "page.html", "neu"));
    // The kept bits are 0640 in every row, even where the page on the server has 0604.
    job.known.mode = 0640;

    QString status;
    FtpOutcome outcome;
    // The outcome pointer receives what the upload learned.
    QCOMPARE(FtpUploadSingleFile(job, status, &outcome), int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("neu"));
    // In every row the page ends with the bits it had before, including 0604 where the kept 0640
    // was wrong.
    QCOMPARE(ModeOf(server, "ip.html"), mode);
    QCOMPARE(server.files(), QStringList{"ip.html"});
    // The filtered command list is printed on failure.
    QVERIFY2(Steps(server.commands()) == steps, qPrintable(Steps(server.commands()).join(" | ")));
    // Where the server refused the bits, nothing is kept, so the next upload asks again.
    QCOMPARE(outcome.learned.mode.value_or(-1), learned);
}

void TestNet::memoryAcrossUploads_data()
{
    QTest::addColumn<int>("mode"); // of the page before; -1 no page yet
    // One filtered command list per upload, in the order the uploads run.
    QTest::addColumn<QList<QStringList>>("steps");
    const QStringList kept{"STOR /temp", "SITE CHMOD 0640 /temp", "RNFR /temp", "RNTO /ip.html",
                           "QUIT"};
    // First upload: MLST gives no bits until OPTS MLST asks for unix.mode, and then the copy gets
    // 0640. Later uploads skip the asking.
    QTest::newRow("page there") << 0640
                                << QList<QStringList>{{"MLST ip.html", "OPTS MLST type;unix.mode;",
                                                       "MLST ip.html", "STOR /temp",
                                                       "SITE CHMOD 0640 /temp", "RNFR /temp",
                                                       "RNTO /ip.html", "QUIT"},
                                                      kept,
                                                      kept};
    // A new page's bits are the server's: asked for once it is there.
    const QStringList kept644{"STOR /temp", "SITE CHMOD 0644 /temp", "RNFR /temp", "RNTO /ip.html",
                              "QUIT"};
    // First upload of a new page: MLST finds nothing, and the copy is renamed without CHMOD. The
    // second upload asks with options straight away and learns 0644, and the third uses it.
    QTest::newRow("new page") << -1
                              << QList<QStringList>{{"MLST ip.html", "STOR /temp", "RNFR /temp",
                                                     "RNTO /ip.html", "QUIT"},
                                                    {"MLST ip.html", "OPTS MLST type;unix.mode;",
                                                     "MLST ip.html", "STOR /temp",
                                                     "SITE CHMOD 0644 /temp", "RNFR /temp",
                                                     "RNTO /ip.html", "QUIT"},
                                                    kept644};
}

// One FtpUpload keeps what its uploads learned: the bits, and that this
// server names them only after OPTS MLST.
void TestNet::memoryAcrossUploads()
{
    QFETCH(int, mode);
    QFETCH(QList<QStringList>, steps);
    // The server makes new files 0644.
    const mode_t mask = ::umask(022);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    FtpServer::Options options;
    options.perm = QStringLiteral("elradfmwM");
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    if (mode >= 0)
        PutPage(server, "alt", mode);

    FtpUpload upload;
    QSignalSpy finished(&upload, &FtpUpload::finished);
    // One FtpUpload object serves all rounds, so what it learned carries over from one round to
    // the next.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Commands already logged are skipped, so each round's steps are compared on their own.
        const qsizetype before = server.commands().size();
        // Different content in each round proves that the page was stored each time.
        const QByteArray page = "neu " + QByteArray::number(i);
        upload.start(PageJob(server, WriteLocal(m_local, "page.html", page)));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), int(i + 1), 10000);
        // The second argument of finished is the status text.
        QCOMPARE(finished.last().value(1).toString(), QStringLiteral("OK"));
        QCOMPARE(server.fileContent("ip.html"), page);
        // The page keeps its own bits, or gets the server's 0644 when it is new.
        QCOMPARE(ModeOf(server, "ip.html"), mode >= 0 ? mode : 0644);
        // QTRY, because QUIT may be logged only after finished.
        QTRY_COMPARE(Steps(server.commands().mid(before)), steps[i]);
    }
}

void TestNet::sessionAhead_data()
{
    QTest::addColumn<int>("end"); // 0 the page follows, 1 released, 2 cancelled
    QTest::newRow("the page follows") << 0;
    QTest::newRow("no page follows") << 1;
    QTest::newRow("cancelled") << 2;
}

// A session opened ahead logs in and learns the page before the page is
// there; it stores the page it is then given, or goes without storing.
void TestNet::sessionAhead()
{
    QFETCH(int, end);
    FtpServer::Options options;
    options.perm = QStringLiteral("elradfmwM");
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    PutPage(server, "alt", 0640);
    const FtpJob job = PageJob(server, WriteLocal(m_local, "page.html", "neu"));
    // The same job without a local file, so the session can log in and look at the page before
    // there is a page to store.
    FtpJob ahead = job;
    ahead.localFile.clear();
    QStringList kept{"before"};
    // kept starts as "before" so that any call of keepLeftovers is visible. The callback receives
    // the temporary paths the session would leave behind.
    ahead.keepLeftovers = [&kept](const QStringList &paths) { kept = paths; };

    FtpUpload upload;
    QSignalSpy finished(&upload, &FtpUpload::finished);
    upload.prepare(ahead);
    QVERIFY(upload.running());
    // Logged in and asked, then waiting with the copy's name on record.
    QTRY_VERIFY_WITH_TIMEOUT(server.commands().contains(QStringLiteral("MLST ip.html")) &&
                                 kept.size() == 1 && kept[0].endsWith(QStringLiteral(".tmp")),
                             10000);
    QVERIFY(upload.running());
    QCOMPARE(finished.size(), 0);
    switch (end) {
    case 0:
        // start hands the page to the session that is already open.
        upload.start(job);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished[0].value(1).toString(), QStringLiteral("OK"));
        QCOMPARE(server.fileContent("ip.html"), QByteArray("neu"));
        QCOMPARE(ModeOf(server, "ip.html"), 0640);
        // One session: one login.
        QCOMPARE(server.commands().filter(QRegularExpression("^USER ")).size(), 1);
        break;
    case 1:
        // release ends the session without storing, and its last command is QUIT.
        upload.release();
        QTRY_VERIFY_WITH_TIMEOUT(!upload.running(), 10000);
        QCOMPARE(server.commands().last(), QStringLiteral("QUIT"));
        break;
    default:
        upload.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!upload.running(), 3000);
        break;
    }
    // Every ending reports its leftovers as gone with an empty list.
    QCOMPARE(kept, QStringList());
    QCOMPARE(server.files(), QStringList{"ip.html"});
    // Without the page, nothing was stored and nothing is reported.
    if (end != 0) {
        QCOMPARE(server.fileContent("ip.html"), QByteArray("alt"));
        QVERIFY(server.commands().filter(QRegularExpression("^STOR ")).isEmpty());
        QTest::qWait(100);
        QCOMPARE(finished.size(), 0);
    }
}

void TestNet::errorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message"); // empty: the library's own text

    // Where the reply is specific, it decides: 552 and 452 both mean no space is left, whether the
    // code is 25 or 18.
    QTest::newRow("disk full, by the reply") << 25 << "FtpPutFile"
                                             << "552 Disk full"
                                             << "Kein Speicherplatz mehr auf dem Server";
    QTest::newRow("disk full while storing") << 18 << "FtpPutFile"
                                             << "452 Insufficient storage"
                                             << "Kein Speicherplatz mehr auf dem Server";
    // A 522 reply marks a refused TLS data connection.
    QTest::newRow("data connection's TLS refused")
        << 25 << "FtpPutFile"
        << "522 SSL handshake failed."
        << "Der Server hat die verschlüsselte Datenverbindung abgelehnt";
    // A 550 on the directory change reads as a missing or inaccessible directory; a 500 on another
    // operation reads as a refused command.
    QTest::newRow("directory change refused")
        << 21 << "FtpSetCurrentDirectory"
        << "550 No such directory"
        << "Verzeichnis auf dem Server nicht gefunden oder nicht zugänglich";
    QTest::newRow("other command refused") << 21 << "FtpPutFile"
                                           << "500 What?"
                                           << "Der Server hat einen Befehl abgelehnt";
    // Without a reply, the code alone picks the text.
    QTest::newRow("host not found") << 6 << "InternetConnect"
                                    << ""
                                    << "Server nicht gefunden (Name nicht aufgelöst)";
    QTest::newRow("transfer broken") << 55 << "FtpPutFile"
                                     << ""
                                     << "Übertragung abgebrochen (Verbindung unterbrochen)";
    // An uncommon code has no German text.
    QTest::newRow("rare code") << 1 << "InternetConnect"
                               << ""
                               << "";
}

void TestNet::errorMessages()
{
    QFETCH(int, code);
    QFETCH(QString, operation);
    QFETCH(QString, reply);
    QFETCH(QString, message);
    // FtpErrorMessage gives only the German part.
    QCOMPARE(FtpErrorMessage(code, operation, reply), message);
    // WinInetErrorText builds the whole status, "<operation> error code: <code> Message: <text>",
    // followed by CR LF and the reply when there is one.
    const QString text = WinInetErrorText(code, operation, reply);
    QVERIFY2(text.startsWith(operation + " error code: " + QString::number(code) + " Message: "),
             qPrintable(text));
    // With code 1, the fixed part " error code: 1 Message: " is 24 characters long, so the bound
    // requires at least 7 characters of library text after it.
    if (message.isEmpty()) // libcurl's English text stays
        QVERIFY2(text.size() > operation.size() + 30, qPrintable(text));
    if (!reply.isEmpty())
        QVERIFY(text.endsWith("\r\n" + reply));
}

void TestNet::uploadChildFrames_data()
{
    // One frame of kind 'P' with the payload "abc", and one of kind 'A' with no payload.
    const QByteArray one = EncodeFrame('P', "abc");
    const QByteArray empty = EncodeFrame('A', {});
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("kinds"); // of the whole frames taken, in order
    QTest::addColumn<QByteArray>("left");  // what stays for the next read
    QTest::addColumn<bool>("broken");
    // Cut after 3 or after 6 bytes, the first frame is incomplete: nothing is taken, and all bytes
    // stay for the next read.
    QTest::newRow("part of the header") << one.left(3) << QByteArray() << one.left(3) << false;
    QTest::newRow("part of the payload") << one.left(6) << QByteArray() << one.left(6) << false;
    // The complete frame is taken, and the start of the next one is kept.
    QTest::newRow("one and the start of the next")
        << one + empty.left(2) << QByteArray("P") << empty.left(2) << false;
    // Both frames in one read are taken, the empty one first.
    QTest::newRow("two, one of them empty")
        << empty + one << QByteArray("AP") << QByteArray() << false;
    // A header whose length field lies beyond the bound. Nothing is taken, the bytes stay, and
    // stopped is set.
    QByteArray huge("R\x7f\xff\xff\xff", 5);
    QTest::newRow("a length beyond the bound") << huge << QByteArray() << huge << true;
}

// The pipes between the service and its upload's child carry frames that
// may arrive in any pieces.
void TestNet::uploadChildFrames()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, kinds);
    QFETCH(QByteArray, left);
    QFETCH(bool, broken);
    QByteArray buffer = stream;
    QByteArray taken;
    bool stopped = false;
    // TakeFrame removes each whole frame from buffer. It returns nothing once no whole frame is
    // left or the stream is broken.
    while (const std::optional<UploadFrame> frame = TakeFrame(buffer, &stopped)) {
        taken += frame->kind;
        // 'P' frames carry "abc"; all other frames carry nothing.
        QCOMPARE(frame->payload, frame->kind == 'P' ? QByteArray("abc") : QByteArray());
    }
    QCOMPARE(taken, kinds);
    QCOMPARE(buffer, left);
    QCOMPARE(stopped, broken);
}

// Every field of the job and of the result crosses to the child and back.
void TestNet::uploadChildMessages()
{
    // Every field gets a value unlike its default, so a field lost or swapped on the way changes
    // the re-encoded bytes.
    FtpJob job;
    job.serverName = QStringLiteral("ftpes://example.org:2121");
    job.userName = QStringLiteral("tester");
    // A non-ASCII password checks the text encoding.
    job.password = QStringLiteral("s\u00e9cret");
    job.activeMode = false;
    job.binary = false;
    job.localFile = QStringLiteral("/tmp/page.html");
    job.remoteDirectory = QStringLiteral("www");
    job.remoteFileName = QStringLiteral("ip.html");
    // Four different limits, so two swapped limits would show.
    job.limits = {std::chrono::milliseconds(1), std::chrono::milliseconds(2),
                  std::chrono::milliseconds(3), std::chrono::milliseconds(4)};
    job.trustedCertificate = QStringLiteral("AB:CD");
    job.trustedPin = QStringLiteral("sha256//pin");
    job.knownHostsFile = QStringLiteral("/home/u/.ssh/known_hosts");
    job.acceptedHostKey = QStringLiteral("SHA256:key");
    job.leftovers = {QStringLiteral("KQ1.tmp"), QStringLiteral("www/KQ2.tmp")};
    job.known.mode = 0640;
    const std::optional<FtpJob> back = DecodeJob(EncodeJob(job));
    QVERIFY(back);
    // Encoding the decoded job must give the same bytes, which covers every encoded field at once.
    QCOMPARE(EncodeJob(*back), EncodeJob(job));
    QCOMPARE(back->password, job.password);
    QCOMPARE(back->known.mode, std::optional<int>(0640));
    // An unset flag stays unset rather than turning into false.
    QVERIFY(!back->known.mlstNeedsOptions);
    QCOMPARE(back->limits.total, job.limits.total);
    // A message one byte short is refused as a whole.
    QVERIFY(!DecodeJob(EncodeJob(job).chopped(1)));

    UploadResult result;
    result.result = -1;
    result.status = QStringLiteral("InternetConnect error code: 60");
    // All nine trust fields get distinct values.
    result.outcome.trust = {
        FtpTrust::ChangedHostKey,     QStringLiteral("host:22"), QStringLiteral("ssh-ed25519"),
        QStringLiteral("SHA256:new"), QStringLiteral("pin"),     QStringLiteral("reason"),
        QStringLiteral("SHA256:old"), QStringLiteral("ssh-rsa"), QStringLiteral("/k")};
    result.outcome.leftovers = {QStringLiteral("KQ3.tmp")};
    result.outcome.learned.mlstNeedsOptions = false;
    const std::optional<UploadResult> decoded = DecodeResult(EncodeResult(result));
    QVERIFY(decoded);
    QCOMPARE(EncodeResult(*decoded), EncodeResult(result));
    QCOMPARE(decoded->outcome.trust.kind, FtpTrust::ChangedHostKey);
    QCOMPARE(decoded->outcome.trust.knownHostsFile, QStringLiteral("/k"));
    // An unset learned mode stays unset, while a mlstNeedsOptions of false survives as a set
    // false.
    QVERIFY(!decoded->outcome.learned.mode);
    QCOMPARE(decoded->outcome.learned.mlstNeedsOptions, std::optional<bool>(false));
}

void TestNet::fetch_data()
{
    // reply is what the HTTP server answers, code is 0 on success, and infoStart is how the info
    // text must start, or empty when the info must be empty.
    QTest::addColumn<HttpServer::Reply>("reply");
    QTest::addColumn<QString>("peer"); // "server", "refused" or "closes"
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("infoStart");

    const QByteArray mixed = MixedBytes(2500);
    const QByteArray limit(InetCtrl::kMaxBody, 'a');
    // A successful fetch has code 0 and empty info.
    QTest::newRow("address") << HttpServer::Reply{.body = "84.1.2.3"} << "server" << true
                             << "84.1.2.3" << 0 << "";
    QTest::newRow("2500 bytes") << HttpServer::Reply{.body = mixed} << "server" << true
                                << AnsiToText(mixed) << 0 << "";
    // The body is read as Windows-1252: 0x80, 0xE4 and 0x9F become €, ä and Ÿ.
    QTest::newRow("Windows-1252") << HttpServer::Reply{.body = "\x80\xe4\x9f"} << "server" << true
                                  << QString::fromUtf8("€äŸ") << 0 << "";
    QTest::newRow("empty") << HttpServer::Reply{} << "server" << true << "" << 0 << "";
    // An HTTP error status fails with code 12000 and the status in info, and its body is dropped.
    QTest::newRow("HTTP 404 with a body") << HttpServer::Reply{.status = 404, .body = "84.1.2.3"}
                                          << "server" << false << "" << 12000 << "HTTP-Fehler 404";
    QTest::newRow("HTTP 500 with a body") << HttpServer::Reply{.status = 500, .body = "84.1.2.3"}
                                          << "server" << false << "" << 12000 << "HTTP-Fehler 500";
    // A body of exactly InetCtrl::kMaxBody bytes, sent without its length, is accepted.
    QTest::newRow("exactly the limit, streamed")
        << HttpServer::Reply{.body = limit, .sendLength = false} << "server" << true
        << QString::fromLatin1(limit) << 0 << "";
    // A declared length of 100000 bytes is over the limit and is refused. So is a streamed body
    // one byte over kMaxBody.
    QTest::newRow("over the limit, declared")
        << HttpServer::Reply{.body = QByteArray(100000, 'a')} << "server" << false << "" << 12000
        << "Antwort zu groß";
    QTest::newRow("one byte over the limit, streamed")
        << HttpServer::Reply{.body = limit + 'a', .sendLength = false} << "server" << false << ""
        << 12000 << "Antwort zu groß";
    // Only a timeout ends this row; fetch shortens the timeout to 500 ms.
    QTest::newRow("never answers") << kNeverAnswers << "server" << false << "" << 12002
                                   << "Zeitüberschreitung bei der Anforderung";
    // refused targets a port nobody listens on, and closes targets a listener that closes every
    // connection without a word.
    QTest::newRow("connection refused") << HttpServer::Reply{} << "refused" << false << "" << 12029
                                        << "Verbindung kann nicht hergestellt werden";
    QTest::newRow("closed without an answer")
        << HttpServer::Reply{} << "closes" << false << "" << 12030
        << "Die Verbindung mit dem Server wurde beendet";
}

void TestNet::fetch()
{
    QFETCH(HttpServer::Reply, reply);
    QFETCH(QString, peer);
    QFETCH(bool, ok);
    QFETCH(QString, body);
    QFETCH(int, code);
    QFETCH(QString, infoStart);

    HttpServer server(reply);
    QCOMPARE(server.start(), QString());
    QTcpServer closer;
    InetCtrl ctrl;
    // Only delayed replies get the short timeout, so the other rows cannot time out.
    if (reply.delay > 0)
        ctrl.setTimeout(500ms);
    // The target carries an escaped blank and a password, and the server must receive it
    // unchanged.
    const QString target = QStringLiteral("/ip.php?user=a%20b&pw=geheim");
    QUrl url = server.url(target);
    if (peer == "refused") {
        url = ClosedPortUrl();
    } else if (peer == "closes") {
        QVERIFY(closer.listen(QHostAddress::LocalHost));
        // Each accepted socket is closed at once, so the client sees the connection end before any
        // answer.
        connect(&closer, &QTcpServer::newConnection, &closer, [&closer] {
            while (QTcpSocket *socket = closer.nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
            }
        });
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/ip?pw=geheim").arg(closer.serverPort()));
    }
    // ClosedPortUrl returns an empty URL if no free port could be found.
    QVERIFY(url.isValid());

    std::optional<FetchResult> result;
    ctrl.Fetch(url, [&result](const FetchResult &r) { result = r; });
    // The callback runs only from the event loop, never inside Fetch.
    QVERIFY(!result); // from the event loop only
    QVERIFY(ctrl.Fetching());
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    // Fetching is false once the result is in.
    QVERIFY(!ctrl.Fetching());
    QCOMPARE(result->ok, ok);
    QCOMPARE(result->body, body);
    QCOMPARE(result->code, code);
    const QString info = result->info;
    QVERIFY2(infoStart.isEmpty() ? info.isEmpty() : info.startsWith(infoStart), qPrintable(info));
    // Invitation URLs carry a password.
    QVERIFY2(!info.contains("geheim") && !info.contains("127.0.0.1"), qPrintable(info));
    // Only a server that answered at once has a request to check.
    if (peer == "server" && reply.delay == 0)
        QCOMPARE(server.requests(), QStringList{target});
}

void TestNet::cancelFetch_data()
{
    // reached cancels after the request has arrived at the server; otherwise the cancel comes
    // right after Fetch, before the event loop runs.
    QTest::addColumn<bool>("reached");
    QTest::newRow("before the event loop ran") << false;
    QTest::newRow("while the server keeps it waiting") << true;
}

void TestNet::cancelFetch()
{
    QFETCH(bool, reached);
    HttpServer server(kNeverAnswers);
    QCOMPARE(server.start(), QString());
    InetCtrl ctrl;
    // Cancelling with nothing to fetch does nothing.
    ctrl.CancelFetch(); // idle: nothing to stop
    QVERIFY(!ctrl.Fetching());

    // With 500 ms, the timeout would fire inside the 1500 ms wait below if the cancel left it
    // running.
    ctrl.setTimeout(500ms);
    int ends = 0;
    ctrl.Fetch(server.url("/first"), [&ends](const FetchResult &) { ++ends; });
    // Waits until the server has logged the request.
    if (reached)
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
    ctrl.CancelFetch();
    // Fetching ends at once on cancel.
    QVERIFY(!ctrl.Fetching());
    // Neither the time limit nor the aborted reply may report anything now.
    QTest::qWait(1500);
    QCOMPARE(ends, 0);

    // The client serves the next request as usual.
    QVERIFY(server.setReply({.body = "84.1.2.3"}));
    std::optional<FetchResult> result;
    ctrl.Fetch(server.url("/second"), [&result](const FetchResult &r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY(result->ok);
    QCOMPARE(result->body, QStringLiteral("84.1.2.3"));
}

void TestNet::proxyFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("noProxy");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("through the proxy") << QByteArray() << true;
    QTest::newRow("host in no_proxy") << QByteArray("example.org,127.0.0.2") << false;
    QTest::newRow("everything in no_proxy") << QByteArray("*") << false;
}

// The proxy of the environment, as the FTP upload takes it. Nothing listens
// on 127.0.0.2: a request that reaches it directly is refused.
void TestNet::proxyFromEnvironment()
{
    QFETCH(QByteArray, noProxy);
    QFETCH(bool, viaProxy);
    HttpServer proxy;
    QCOMPARE(proxy.start(), QString());
    // The proxy is an HTTP server that answers every request with 200 and the address.
    proxy.setReply({200, "84.1.2.3"});
    // http_proxy points at the test server. The guard below removes both variables again, also on
    // failure.
    qputenv("http_proxy", proxy.url().toString().toLatin1());
    qputenv("no_proxy", noProxy);
    const auto unset = qScopeGuard([] {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
    });
    InetCtrl inet; // asks the environment for every request
    std::optional<FetchResult> result;
    // Through the proxy the request succeeds; sent directly, it fails.
    inet.Fetch(QUrl(QStringLiteral("http://127.0.0.2:9/ip")),
               [&result](const FetchResult &r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QCOMPARE(result->ok, viaProxy);
    QCOMPARE(result->body, viaProxy ? QStringLiteral("84.1.2.3") : QString());
    // The proxy sees the absolute URL as its request target; without the proxy it sees nothing at
    // all.
    QCOMPARE(proxy.requests(), viaProxy ? QStringList{"http://127.0.0.2:9/ip"} : QStringList{});
}

QTEST_GUILESS_MAIN(TestNet)
#include "tst_net.moc"
