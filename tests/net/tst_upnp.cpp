// SPDX-License-Identifier: GPL-3.0-or-later
// What the home router says, read as the router search reads it: SSDP
// replies, device descriptions, SOAP answers, NAT-PMP answers and the
// kernel's route table.
#include "NatPmp.h"
#include "Ssdp.h"
#include "UpnpIgd.h"

#include <QTest>

class TestUpnp : public QObject
{
    Q_OBJECT

private slots:
    void ssdpLocation_data();
    void ssdpLocation();
    void lanOnly();
    void wanService_data();
    void wanService();
    void soapAnswer_data();
    void soapAnswer();
    void natPmpAnswer_data();
    void natPmpAnswer();
    void natPmpWait();
    void gateway_data();
    void gateway();
};

void TestUpnp::ssdpLocation_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("location"); // empty: refused
    const QByteArray st = "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n";
    const QByteArray location = "LOCATION: http://192.168.1.1:49000/igddesc.xml\r\n";
    QTest::newRow("router") << "HTTP/1.1 200 OK\r\n" + st + location + "\r\n"
                            << "http://192.168.1.1:49000/igddesc.xml";
    QTest::newRow("header names in any case, IGD:2")
        << QByteArray("HTTP/1.1 200 OK\r\nlocation:http://192.168.1.1/d.xml\r\n"
                      "st:  urn:schemas-upnp-org:device:InternetGatewayDevice:2\r\n\r\n")
        << "http://192.168.1.1/d.xml";
    QTest::newRow("another device") << "HTTP/1.1 200 OK\r\nST: urn:schemas-upnp-org:device:"
                                       "MediaServer:1\r\n" +
                                           location + "\r\n"
                                    << "";
    QTest::newRow("a NOTIFY") << "NOTIFY * HTTP/1.1\r\nNT: x\r\n" + st + location + "\r\n"
                              << "";
    QTest::newRow("an error status") << "HTTP/1.1 404 Not Found\r\n" + st + location + "\r\n"
                                     << "";
    QTest::newRow("no location") << "HTTP/1.1 200 OK\r\n" + st + "\r\n"
                                 << "";
    QTest::newRow("https location")
        << "HTTP/1.1 200 OK\r\n" + st + "LOCATION: https://192.168.1.1/d.xml\r\n\r\n"
        << "";
    QTest::newRow("location with a user")
        << "HTTP/1.1 200 OK\r\n" + st + "LOCATION: http://u:p@192.168.1.1/d.xml\r\n\r\n"
        << "";
    QTest::newRow("header after the blank line")
        << "HTTP/1.1 200 OK\r\n" + st + "\r\n" + location << "";
    QTest::newRow("garbage") << QByteArray("\x00\xff\r\n\r\n", 6) << "";
}

void TestUpnp::ssdpLocation()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, location);
    const std::optional<QUrl> url = SsdpLocation(datagram);
    QCOMPARE(url ? url->toString() : QString(), location);
}

void TestUpnp::lanOnly()
{
    const QList<LanSubnet> lan = {{QHostAddress(QStringLiteral("192.168.1.20")), 24, 2}};
    QVERIFY(InLan(QHostAddress(QStringLiteral("192.168.1.1")), lan));
    QVERIFY(InLan(QHostAddress(QStringLiteral("::ffff:192.168.1.1")), lan));
    QVERIFY(!InLan(QHostAddress(QStringLiteral("192.168.2.1")), lan));
    QVERIFY(!InLan(QHostAddress(QStringLiteral("192.168.1.20")), lan)); // the PC itself
    QVERIFY(!InLan(QHostAddress(QStringLiteral("fe80::1")), lan));
    QVERIFY(!InLan(QHostAddress(), lan));
}

namespace {

QByteArray Description(const QByteArray &services, const QByteArray &urlBase = {})
{
    return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + urlBase +
           "<device><deviceList><device><serviceList>" + services +
           "</serviceList></device></deviceList></device></root>";
}

QByteArray Service(const QByteArray &type, const QByteArray &control)
{
    return "<service><serviceType>urn:schemas-upnp-org:service:" + type +
           "</serviceType><controlURL>" + control + "</controlURL></service>";
}

} // namespace

void TestUpnp::wanService_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("type"); // empty: none found
    QTest::addColumn<QString>("control");
    const QByteArray ip1 = Service("WANIPConnection:1", "/ctl/ip1");
    const QByteArray ip2 = Service("WANIPConnection:2", "/ctl/ip2");
    const QByteArray ppp = Service("WANPPPConnection:1", "ppp");
    const QString prefix = QStringLiteral("urn:schemas-upnp-org:service:");
    QTest::newRow("WANIPConnection:1")
        << Description(Service("Layer3Forwarding:1", "/l3f") + ip1) << prefix + "WANIPConnection:1"
        << "http://192.168.1.1:5000/ctl/ip1";
    QTest::newRow(":2 before :1 before PPP")
        << Description(ppp + ip1 + ip2) << prefix + "WANIPConnection:2"
        << "http://192.168.1.1:5000/ctl/ip2";
    QTest::newRow("PPP, relative to the description")
        << Description(ppp) << prefix + "WANPPPConnection:1"
        << "http://192.168.1.1:5000/igd/ppp";
    QTest::newRow("URLBase") << Description(ip1, "<URLBase>http://192.168.1.1:6000/</URLBase>")
                             << prefix + "WANIPConnection:1"
                             << "http://192.168.1.1:6000/ctl/ip1";
    QTest::newRow("control elsewhere")
        << Description(Service("WANIPConnection:1", "http://203.0.113.9/ctl")) << ""
        << "";
    QTest::newRow("URLBase elsewhere")
        << Description(ip1, "<URLBase>http://evil.example/</URLBase>") << ""
        << "";
    QTest::newRow("no WAN service") << Description(Service("Layer3Forwarding:1", "/l3f")) << ""
                                    << "";
    QTest::newRow("cut short") << Description(ip1).left(150) << ""
                               << "";
    QTest::newRow("not XML") << QByteArray("<html><body>Login</body>") << ""
                             << "";
}

void TestUpnp::wanService()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, type);
    QFETCH(QString, control);
    const std::optional<IgdService> service =
        FindWanService(description, QUrl(QStringLiteral("http://192.168.1.1:5000/igd/desc.xml")));
    QCOMPARE(service ? service->type : QString(), type);
    QCOMPARE(service ? service->control.toString() : QString(), control);
}

namespace {

QByteArray Envelope(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

} // namespace

void TestUpnp::soapAnswer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fault");
    const QByteArray open = "<u:GetExternalIPAddressResponse "
                            "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">";
    const QByteArray close = "</u:GetExternalIPAddressResponse>";
    QTest::newRow("address") << Envelope(open +
                                         "<NewExternalIPAddress> 203.0.113.5 "
                                         "</NewExternalIPAddress>" +
                                         close)
                             << "203.0.113.5"
                             << "";
    QTest::newRow("empty address") << Envelope(open + "<NewExternalIPAddress/>" + close) << ""
                                   << "";
    QTest::newRow("argument elsewhere")
        << Envelope(open + "<x><NewExternalIPAddress>203.0.113.5</NewExternalIPAddress></x>" +
                    close)
        << ""
        << "";
    QTest::newRow("fault with UPnP error")
        << Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                    "<detail><UPnPError><errorCode>501</errorCode><errorDescription>Action "
                    "Failed</errorDescription></UPnPError></detail></s:Fault>")
        << ""
        << "Action Failed";
    QTest::newRow("fault string alone")
        << Envelope("<s:Fault><faultstring>Invalid Action</faultstring></s:Fault>") << ""
        << "Invalid Action";
    QTest::newRow("cut short") << Envelope(open + "<NewExternalIPAddress>203.0.113.5").left(200)
                               << ""
                               << "";
    QTest::newRow("HTML") << QByteArray("<html><body>203.0.113.5</body></html>") << ""
                          << "";
}

void TestUpnp::soapAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, value);
    QFETCH(QString, fault);
    const SoapAnswer answer = ReadSoapAnswer(reply, kExternalAddressArgument);
    QCOMPARE(answer.value, value);
    QCOMPARE(answer.fault, fault);
}

void TestUpnp::natPmpAnswer_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("address");
    const QByteArray head("\x00\x80\x00\x00\x00\x00\x01\x00", 8);
    QTest::newRow("address") << head + QByteArray("\xcb\x00\x71\x05", 4) << true << 0
                             << "203.0.113.5";
    QTest::newRow("refused: not authorized")
        << QByteArray("\x00\x80\x00\x02\x00\x00\x01\x00", 8) << true << 2 << "";
    QTest::newRow("short") << head + QByteArray("\xcb\x00", 2) << false << 0 << "";
    QTest::newRow("too long") << head + QByteArray(8, '\x01') << false << 0 << "";
    QTest::newRow("another opcode")
        << QByteArray("\x00\x81\x00\x00\x00\x00\x01\x00\xcb\x00\x71\x05", 12) << false << 0 << "";
    QTest::newRow("version 2 (PCP)")
        << QByteArray("\x02\x80\x00\x00\x00\x00\x01\x00\xcb\x00\x71\x05", 12) << false << 0 << "";
    QTest::newRow("our own request") << QByteArray(2, '\0') << false << 0 << "";
}

void TestUpnp::natPmpAnswer()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, read);
    QFETCH(int, result);
    QFETCH(QString, address);
    const std::optional<NatPmpAnswer> answer = ReadNatPmpAnswer(datagram);
    QCOMPARE(answer.has_value(), read);
    if (answer) {
        QCOMPARE(int(answer->result), result);
        QCOMPARE(answer->address, address);
    }
}

void TestUpnp::natPmpWait()
{
    QCOMPARE(NatPmpRequest(), QByteArray(2, '\0'));
    QCOMPARE(NatPmpWait(0), std::chrono::milliseconds(250));
    QCOMPARE(NatPmpWait(1), std::chrono::milliseconds(500));
    QCOMPARE(NatPmpWait(3), std::chrono::milliseconds(2000));
}

void TestUpnp::gateway_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("gateway");
    const QByteArray head =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    QTest::newRow("default via 192.168.77.1")
        << head + "hf0\t00000000\t014DA8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "hf0\t004DA8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        << "192.168.77.1";
    QTest::newRow("subnet routes only")
        << head + "hf0\t004DA8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        << "";
    QTest::newRow("default route down")
        << head + "hf0\t00000000\t014DA8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
        << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestUpnp::gateway()
{
    QFETCH(QByteArray, table);
    QFETCH(QString, gateway);
    const std::optional<QHostAddress> found = GatewayFromRouteTable(table);
    QCOMPARE(found ? found->toString() : QString(), gateway);
}

QTEST_GUILESS_MAIN(TestUpnp)
#include "tst_upnp.moc"
