// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ansi.h"
#include "DynIpMod.h"
#include "FtpServer.h"
#include "SimpleFtpMod.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Short limits so that the stall cases fail in seconds, not in a minute.
const FtpTimeLimits kQuick{2000ms, 2000ms, 2000ms, 5000ms};

QString WriteLocal(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QByteArray AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>(i * 7 % 256));
    return bytes + "\r\nend\r\n";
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

    void upload_data();
    void upload();
    void uploadReplacesExisting();
    void uploadErrors_data();
    void uploadErrors();
    void renameRefusedFallsBack();
    void transferBroken_data();
    void transferBroken();
    void silentServer();

private:
    QTemporaryDir m_local;
};

void TestNet::excluded_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("excluded");
    QTest::newRow("this network") << "0.1.2.3" << true;
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("private 10") << "10.0.0.5" << true;
    QTest::newRow("100.64 is not 10.") << "100.64.0.1" << false;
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
    QTest::newRow("public") << "80.130.7.21" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNet::excluded()
{
    QFETCH(QString, address);
    QFETCH(bool, excluded);
    QCOMPARE(IsExcludedAddress(address), excluded);
}

void TestNet::firstPublic_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only private") << QStringList{"127.0.0.1", "192.168.0.10"} << "";
    QTest::newRow("private first") << QStringList{"10.0.0.5", "80.130.7.21"} << "80.130.7.21";
    QTest::newRow("first public wins") << QStringList{"80.130.7.21", "62.1.2.3"} << "80.130.7.21";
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
    if (unshare.isEmpty() || ip.isEmpty())
        QSKIP("unshare or ip is not installed");
    const QString script =
        QStringLiteral("set -e; ip link set lo up;"
                       "ip link add ifb0 type ifb; ip link add ifb1 type ifb;"
                       "ip addr add 10.0.0.5/8 dev ifb0; ip addr add 203.0.113.5/24 dev ifb0;"
                       "ip addr add 198.51.100.7/24 dev ifb0; ip addr add 198.51.100.9/24 dev ifb1;"
                       "ip link set ifb0 up; exec \"$0\"");
    QProcess probe;
    probe.start(unshare, {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QStringLiteral(ADAPTER_PROBE)});
    QVERIFY(probe.waitForFinished(10000));
    if (probe.exitCode() != 0)
        QSKIP(qPrintable("no network namespace here: " + probe.readAllStandardError()));
    const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
    QVERIFY(lines.size() >= 2);
    // ifb1 is down, so its address is not listed.
    QCOMPARE(lines[0], QByteArray("127.0.0.1,10.0.0.5,203.0.113.5,198.51.100.7"));
    QCOMPARE(lines[1], QByteArray("203.0.113.5"));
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
    QTest::newRow("awkward name") << false << ""
                                  << "seite (kopie)#1?.htm" << true;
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
    server.putFile("web/ip/.keep", "");
    const QByteArray content = AllBytes();
    const QString local = WriteLocal(m_local, "page.bin", content);

    QString status;
    const int16_t result =
        FtpUploadSingleFile(server.serverName(), "tester", "secret", active ? -1 : 0,
                            binary ? -1 : 0, local, directory, remoteName, status);
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(result, int16_t(0));

    QString stored = directory.isEmpty() ? remoteName : directory + '/' + remoteName;
    if (stored.startsWith('/'))
        stored.remove(0, 1);
    QCOMPARE(server.fileContent(TextToAnsi(stored)), content);
    QCOMPARE(server.files().size(), 2); // the page and .keep: no temporary file left

    const QStringList commands = server.commands();
    const auto sent = [&commands](const QString &pattern) {
        return !commands.filter(QRegularExpression(QLatin1Char('^') + pattern)).isEmpty();
    };
    QVERIFY2(sent(active ? "(EPRT|PORT) " : "(EPSV|PASV)"), qPrintable(commands.join(" | ")));
    QVERIFY(!sent(active ? "(EPSV|PASV)" : "(EPRT|PORT) "));
    QVERIFY(sent(binary ? "TYPE I" : "TYPE A"));
    QCOMPARE(commands.filter(QRegularExpression("^CWD ")),
             directory.isEmpty() ? QStringList() : QStringList{"CWD " + directory});
    QVERIFY2(sent(QRegularExpression::escape("RNTO " + remoteName) + "$"),
             qPrintable(commands.join(" | ")));
}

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

    const QString all = QStringLiteral("elradfmw");
    QTest::newRow("wrong password") << all << ""
                                    << "wrong"
                                    << "page.html"
                                    << ""
                                    << "ip.html"
                                    << "InternetConnect error code: 67 Message: "
                                    << "530 ";
    QTest::newRow("missing directory") << all << ""
                                       << "secret"
                                       << "page.html"
                                       << "nowhere"
                                       << "ip.html"
                                       << "FtpSetCurrentDirectory error code: "
                                       << "550 ";
    QTest::newRow("missing local file") << all << ""
                                        << "secret"
                                        << "missing.html"
                                        << ""
                                        << "ip.html"
                                        << "FtpPutFile error code: 26 Message: "
                                        << "";
    QTest::newRow("store refused") << "elr"
                                   << ""
                                   << "secret"
                                   << "page.html"
                                   << ""
                                   << "ip.html"
                                   << "FtpPutFile error code: "
                                   << "550 ";
    QTest::newRow("nobody listening") << all << "127.0.0.1:1"
                                      << "secret"
                                      << "page.html"
                                      << ""
                                      << "ip.html"
                                      << "InternetConnect error code: 7 Message: "
                                      << "";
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

    FtpServer::Options options;
    options.perm = perm;
    FtpServer server(options);
    QCOMPARE(server.start(), QString());
    server.putFile("ip.html", "old");
    WriteLocal(m_local, "page.html", "<html>%IP%</html>");

    QString status;
    const int16_t result = FtpUploadSingleFile(
        serverName.isEmpty() ? server.serverName() : serverName, "tester", password, -1, -1,
        m_local.filePath(localName), directory, remoteName, status);
    QCOMPARE(result, int16_t(-1));
    QVERIFY2(status.startsWith(prefix), qPrintable(status));
    const qsizetype lineBreak = status.indexOf(QStringLiteral("\r\n"));
    if (reply.isEmpty())
        QVERIFY2(lineBreak < 0, qPrintable(status));
    else
        QVERIFY2(lineBreak > 0 && status.mid(lineBreak + 2).startsWith(reply), qPrintable(status));
    QVERIFY2(!status.contains(QStringLiteral("secret")) &&
                 !status.contains(QStringLiteral("wrong")),
             qPrintable(status));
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
    QCOMPARE(FtpUploadSingleFile(server.serverName(), "tester", "secret", 0, -1, local, "",
                                 "ip.html", status),
             int16_t(0));
    QCOMPARE(status, QStringLiteral("OK"));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("fresh"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

void TestNet::transferBroken_data()
{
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
    const QString local = WriteLocal(m_local, "big.html", QByteArray(8 * 1024 * 1024, 'x'));

    QString status;
    QCOMPARE(FtpUploadSingleFile(server.serverName(), "tester", "secret", active ? -1 : 0, -1,
                                 local, "", "ip.html", status, kQuick),
             int16_t(-1));
    QVERIFY2(status.startsWith(QStringLiteral("FtpPutFile error code: ")), qPrintable(status));
    QCOMPARE(server.fileContent("ip.html"), QByteArray("old"));
    QCOMPARE(server.files(), QStringList{"ip.html"});
}

// A server that accepts the connection and never says a word.
void TestNet::silentServer()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString local = WriteLocal(m_local, "page.html", "x");
    QString status;
    QCOMPARE(FtpUploadSingleFile(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), "tester",
                                 "secret", -1, -1, local, "", "ip.html", status, kQuick),
             int16_t(-1));
    QVERIFY2(status.startsWith(QStringLiteral("InternetConnect error code: 28 Message: ")),
             qPrintable(status));
}

QTEST_GUILESS_MAIN(TestNet)
#include "tst_net.moc"
