#include "core/ComputerList.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <QFile>
#include <QTest>

#include <optional>

namespace {

struct SentDatagram
{
    QString host;
    std::uint16_t port;
    QByteArray payload;
};

// Keeps every datagram it is handed; fails the send numbered failAt (1-based) instead.
class TRecordingSender : public IDatagramSender
{
public:
    explicit TRecordingSender(int failAt = 0) : FFailAt(failAt) {}

    void Send(const QString &host, std::uint16_t port, const QByteArray &payload) override
    {
        ++Attempts;
        if (Attempts == FFailAt)
            throw EIdSocketError::FromErrno(ENETUNREACH);
        Sent.push_back({host, port, payload});
    }

    int Attempts = 0;
    std::vector<SentDatagram> Sent;

private:
    const int FFailAt;
};

QByteArray ReadHexFile(const QString &name)
{
    QFile file(QStringLiteral(PELLMORA_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return "(missing " + name.toUtf8() + ")";
    return QByteArray::fromHex(file.readAll());
}

// Rows A, B, C, D; D carries the same MAC as A, as a computer listed twice.
void FillList(TMemoryComputerList &list, const QString &selected)
{
    list.Add("A", QByteArray::fromHex("00a0a0a0a0a0"), selected.contains('A'));
    list.Add("B", QByteArray::fromHex("00b0b0b0b0b0"), selected.contains('B'));
    list.Add("C", QByteArray::fromHex("00c0c0c0c0c0"), selected.contains('C'));
    list.Add("D", QByteArray::fromHex("00a0a0a0a0a0"), selected.contains('D'));
}

// Which row's packet each datagram carried, "?" for one that is no row's packet.
QString Labels(const std::vector<SentDatagram> &sent)
{
    QString result;
    for (const SentDatagram &d : sent) {
        if (d.payload == BuildMagicPacket(QByteArray::fromHex("00a0a0a0a0a0")))
            result += 'A';
        else if (d.payload == BuildMagicPacket(QByteArray::fromHex("00b0b0b0b0b0")))
            result += 'B';
        else if (d.payload == BuildMagicPacket(QByteArray::fromHex("00c0c0c0c0c0")))
            result += 'C';
        else
            result += '?';
    }
    return result;
}

struct RowState
{
    QString text;
    TComputerInfo *record;
    QByteArray mac;
    QString name;
    bool selected;
    bool operator==(const RowState &) const = default;
};

std::vector<RowState> Snapshot(const IComputerList &list)
{
    std::vector<RowState> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back({list.Text(i), list.Record(i), list.Record(i)->MacAddress,
                        list.Record(i)->ComputerName, list.Selected(i)});
    return rows;
}

} // namespace

class TestWakeOnLan : public QObject
{
    Q_OBJECT

private slots:
    void magicPacketBytes_data();
    void magicPacketBytes();
    void wakeSendsThreeCopiesPerSelectedRowInListOrder_data();
    void wakeSendsThreeCopiesPerSelectedRowInListOrder();
    void failedSendStopsTheRunAndChangesNothing_data();
    void failedSendStopsTheRunAndChangesNothing();
};

void TestWakeOnLan::magicPacketBytes_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("expectedFile");
    QTest::addColumn<int>("expectedSize");

    QTest::addRow("6 bytes, leading zero byte")
        << QByteArray::fromHex("001122334455") << "magic_001122334455.hex" << 102;
    QTest::addRow("0 bytes") << QByteArray() << "magic_empty.hex" << 6;
    QTest::addRow("8 bytes, trailing zero byte")
        << QByteArray::fromHex("0a0b0c0d0e0f0001") << "magic_0a0b0c0d0e0f0001.hex" << 134;
}

void TestWakeOnLan::magicPacketBytes()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, expectedFile);
    QFETCH(int, expectedSize);

    const QByteArray packet = BuildMagicPacket(mac);
    QCOMPARE(packet.toHex(), ReadHexFile(expectedFile).toHex());
    QCOMPARE(packet.size(), expectedSize);
}

void TestWakeOnLan::wakeSendsThreeCopiesPerSelectedRowInListOrder_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expected");

    QTest::addRow("none selected") << ""
                                   << "";
    QTest::addRow("A and C") << "AC"
                             << "AAACCC";
    QTest::addRow("C only") << "C"
                            << "CCC";
    QTest::addRow("computer listed twice") << "AD"
                                           << "AAAAAA";
    QTest::addRow("all") << "ABCD"
                         << "AAABBBCCCAAA";
}

void TestWakeOnLan::wakeSendsThreeCopiesPerSelectedRowInListOrder()
{
    QFETCH(QString, selected);
    QFETCH(QString, expected);

    TMemoryComputerList list;
    FillList(list, selected);
    TRecordingSender sender;
    WakeSelectedComputers(list, sender);

    QCOMPARE(Labels(sender.Sent), expected);
    for (const SentDatagram &d : sender.Sent) {
        QCOMPARE(d.host, QStringLiteral("255.255.255.255"));
        QCOMPARE(d.port, std::uint16_t(9001));
    }
}

void TestWakeOnLan::failedSendStopsTheRunAndChangesNothing_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<QString>("sentBefore");

    QTest::addRow("first send") << 1 << "";
    QTest::addRow("third copy of the first row") << 3 << "AA";
    QTest::addRow("first copy of the second row") << 4 << "AAA";
}

void TestWakeOnLan::failedSendStopsTheRunAndChangesNothing()
{
    QFETCH(int, failAt);
    QFETCH(QString, sentBefore);

    TMemoryComputerList list;
    FillList(list, "AC");
    const std::vector<RowState> before = Snapshot(list);

    TRecordingSender failing(failAt);
    std::optional<QString> message;
    try {
        WakeSelectedComputers(list, failing);
    } catch (const EIdSocketError &e) {
        message = e.Message();
    }
    QCOMPARE(message, std::optional<QString>("Socket Error # 101\r\nNetwork is unreachable."));
    QCOMPARE(failing.Attempts, failAt);
    QCOMPARE(Labels(failing.Sent), sentBefore);
    QVERIFY(Snapshot(list) == before);

    // Nothing carries over: the next run sends for every selected row again.
    TRecordingSender working;
    WakeSelectedComputers(list, working);
    QCOMPARE(Labels(working.Sent), QStringLiteral("AAACCC"));
    QVERIFY(Snapshot(list) == before);
}

QTEST_GUILESS_MAIN(TestWakeOnLan)
#include "tst_wakeonlan.moc"
