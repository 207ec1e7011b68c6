#include "DatagramReceiver.h"
#include "wol/UdpClient.h"

#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/resource.h>

namespace {

constexpr std::uint32_t Loopback = 0x7F000001;
const QString LoopbackText = QStringLiteral("127.0.0.1");

// Runs a send and gives back the message it failed with, or nullopt when it went through.
template <typename F> std::optional<QString> FailureOf(F &&send)
{
    try {
        send();
    } catch (const EIdSocketError &e) {
        return e.Message();
    }
    return std::nullopt;
}

} // namespace

class TestUdpClient : public QObject
{
    Q_OBJECT

private slots:
    void sendsEachPayloadWholeAsOneDatagram_data();
    void sendsEachPayloadWholeAsOneDatagram();
    void oversizedPayloadIsPackageSizeTooBig();
    void openFailureUsesTheSocketErrorForm();
    void errnoMessage_data();
    void errnoMessage();
    void parsesDottedQuads_data();
    void parsesDottedQuads();
    void refusesHostThatIsNotADottedQuad_data();
    void refusesHostThatIsNotADottedQuad();
};

void TestUdpClient::sendsEachPayloadWholeAsOneDatagram_data()
{
    QTest::addColumn<QByteArray>("payload");

    QTest::addRow("magic packet with zero bytes")
        << QByteArray(6, '\xFF') + QByteArray::fromHex("001122334455").repeated(16);
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("zero bytes only") << QByteArray(134, '\0');
    QTest::addRow("largest UDP payload") << QByteArray(65507, '\x5A');
}

void TestUdpClient::sendsEachPayloadWholeAsOneDatagram()
{
    QFETCH(QByteArray, payload);

    TDatagramReceiver receiver(Loopback, 0);
    QVERIFY(receiver.Valid());
    TIdUDPClient client;
    for (int i = 0; i < 3; ++i)
        client.Send(LoopbackText, receiver.Port(), payload);

    for (int i = 0; i < 3; ++i) {
        const std::optional<TDatagramReceiver::Datagram> d = receiver.Receive(5000);
        QVERIFY2(d, "datagram missing");
        QCOMPARE(d->payload.size(), payload.size());
        QCOMPARE(d->payload, payload);
    }
    QVERIFY2(!receiver.Receive(200), "more datagrams arrived than were sent");
}

void TestUdpClient::oversizedPayloadIsPackageSizeTooBig()
{
    TDatagramReceiver receiver(Loopback, 0);
    QVERIFY(receiver.Valid());
    TIdUDPClient client;

    int code = 0;
    QString className;
    const std::optional<QString> message = FailureOf([&] {
        try {
            client.Send(LoopbackText, receiver.Port(), QByteArray(70000, 'x'));
        } catch (const EIdSocketError &e) {
            code = e.ErrorCode();
            className = e.ClassName();
            throw;
        }
    });
    QCOMPARE(message, std::optional<QString>("Package Size Too Big."));
    QCOMPARE(code, EMSGSIZE);
    QCOMPARE(className, QStringLiteral("EIdSocketError"));
    QVERIFY(!receiver.Receive(200));

    // The socket stays open and usable after a refused send.
    client.Send(LoopbackText, receiver.Port(), "after");
    const std::optional<TDatagramReceiver::Datagram> d = receiver.Receive(5000);
    QVERIFY(d);
    QCOMPARE(d->payload, QByteArray("after"));
}

void TestUdpClient::openFailureUsesTheSocketErrorForm()
{
    rlimit files{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit none{0, files.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::optional<QString> message = FailureOf([] { TIdUDPClient client; });
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &files), 0);

    QCOMPARE(message, std::optional<QString>("Socket Error # 24\r\nToo many open files."));
}

void TestUdpClient::errnoMessage_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("message");

    QTest::addRow("ENETUNREACH") << ENETUNREACH << "Socket Error # 101\r\nNetwork is unreachable.";
    QTest::addRow("EHOSTUNREACH") << EHOSTUNREACH << "Socket Error # 113\r\nNo route to host.";
    QTest::addRow("EACCES") << EACCES << "Socket Error # 13\r\nAccess denied.";
    QTest::addRow("EPERM, a firewall's refusal") << EPERM << "Socket Error # 1\r\nAccess denied.";
    QTest::addRow("ENOBUFS") << ENOBUFS << "Socket Error # 105\r\nNo buffer space available.";
    QTest::addRow("ENETDOWN") << ENETDOWN << "Socket Error # 100\r\nNetwork is down.";
    QTest::addRow("EMFILE") << EMFILE << "Socket Error # 24\r\nToo many open files.";
    QTest::addRow("no description") << 4000 << "Socket Error # 4000\r\n";
}

void TestUdpClient::errnoMessage()
{
    QFETCH(int, error);
    QFETCH(QString, message);

    const EIdSocketError e = EIdSocketError::FromErrno(error);
    QCOMPARE(e.Message(), message);
    QCOMPARE(e.ErrorCode(), error);
    QCOMPARE(QString::fromUtf8(e.what()), message);
}

void TestUdpClient::parsesDottedQuads_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<std::optional<std::uint32_t>>("address");

    const std::optional<std::uint32_t> invalid;
    QTest::addRow("limited broadcast") << "255.255.255.255" << std::optional<std::uint32_t>(0xFFFFFFFF);
    QTest::addRow("first number first") << "1.2.3.4" << std::optional<std::uint32_t>(0x01020304);
    QTest::addRow("all zero") << "0.0.0.0" << std::optional<std::uint32_t>(0);
    QTest::addRow("leading zeros are decimal")
        << "010.001.000.009" << std::optional<std::uint32_t>(0x0A010009);
    QTest::addRow("empty") << "" << invalid;
    QTest::addRow("name") << "localhost" << invalid;
    QTest::addRow("number over 255") << "256.0.0.1" << invalid;
    QTest::addRow("four digits") << "0255.0.0.1" << invalid;
    QTest::addRow("three numbers") << "127.0.1" << invalid;
    QTest::addRow("two numbers") << "127.1" << invalid;
    QTest::addRow("one number") << "2130706433" << invalid;
    QTest::addRow("five numbers") << "1.2.3.4.5" << invalid;
    QTest::addRow("trailing point") << "1.2.3.4." << invalid;
    QTest::addRow("empty number") << "1..3.4" << invalid;
    QTest::addRow("hexadecimal") << "0x7f.0.0.1" << invalid;
    QTest::addRow("sign") << "+1.2.3.4" << invalid;
    QTest::addRow("space after") << "1.2.3.4 " << invalid;
    QTest::addRow("space before") << " 1.2.3.4" << invalid;
    QTest::addRow("port attached") << "1.2.3.4:9" << invalid;
    QTest::addRow("embedded NUL") << QString::fromLatin1("127.0.0.1\0x", 11) << invalid;
    QTest::addRow("non-ASCII digits") << QString::fromUtf8("\u0661.2.3.4") << invalid;
    QTest::addRow("full-width digits") << QString::fromUtf8("\uFF11.2.3.4") << invalid;
}

void TestUdpClient::parsesDottedQuads()
{
    QFETCH(QString, host);
    QFETCH(std::optional<std::uint32_t>, address);

    QCOMPARE(TIdUDPClient::ParseDottedQuad(host), address);
}

void TestUdpClient::refusesHostThatIsNotADottedQuad_data()
{
    QTest::addColumn<QString>("host");

    // Each of these means 127.0.0.1 to a lenient parser or a name lookup.
    QTest::addRow("name") << "localhost";
    QTest::addRow("short form") << "127.1";
    QTest::addRow("single number") << "2130706433";
    QTest::addRow("hexadecimal") << "0x7f.0.0.1";
    QTest::addRow("embedded NUL") << QString::fromLatin1("127.0.0.1\0x", 11);
    QTest::addRow("trailing space") << "127.0.0.1 ";
}

void TestUdpClient::refusesHostThatIsNotADottedQuad()
{
    QFETCH(QString, host);

    TDatagramReceiver receiver(Loopback, 0);
    QVERIFY(receiver.Valid());
    TIdUDPClient client;
    const std::optional<QString> message = FailureOf([&] { client.Send(host, receiver.Port(), "x"); });
    QVERIFY(message);
    QCOMPARE(*message,
             QStringLiteral("\"%1\" is not an IPv4 address of four decimal numbers 0 to 255").arg(host));
    QVERIFY2(!receiver.Receive(200), "a datagram was sent to a host that is not a dotted quad");
}

QTEST_GUILESS_MAIN(TestUdpClient)
#include "tst_udpclient.moc"
