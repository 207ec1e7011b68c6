#include "core/ComputerList.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TestNames.h"
#include "wol/WakeOnLan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// Every character that is not a hex digit is skipped, so spaces and newlines in the data files do
// no harm. Digits pair up high then low, and a lone trailing digit is dropped: "0a 0b" gives
// {0x0A, 0x0B}.
TBytes FromHex(std::string_view hex)
{
    TBytes bytes;
    int high = -1;
    for (const char c : hex) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

// Lowercase, two digits per byte, so a failing comparison prints readable hex.
std::string ToHex(const TBytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::optional<TBytes> ReadHexFile(const std::string &name)
{
    // PELLMORA_TEST_DATA supplies the data directory at build time; a file that cannot be opened
    // gives nullopt.
    std::ifstream file(std::string(PELLMORA_TEST_DATA "/") + name, std::ios::binary);
    if (!file)
        return std::nullopt;
    return FromHex(std::string(std::istreambuf_iterator<char>(file), {}));
}

const TBytes MacA = FromHex("00a0a0a0a0a0");
const TBytes MacB = FromHex("00b0b0b0b0b0");
const TBytes MacC = FromHex("00c0c0c0c0c0");

// Rows A, B, C, D; D carries the same MAC as A, as a computer listed twice.
void FillList(TMemoryComputerList &list, const std::string &selected)
{
    // A row is selected when its letter appears anywhere in `selected`, so "AC" selects A and C.
    list.Add("A", MacA, selected.find('A') != std::string::npos);
    list.Add("B", MacB, selected.find('B') != std::string::npos);
    list.Add("C", MacC, selected.find('C') != std::string::npos);
    list.Add("D", MacA, selected.find('D') != std::string::npos);
}

// Which row's packet each datagram carried, "?" for one that is no row's packet.
std::string Labels(const std::vector<TSentDatagram> &sent)
{
    std::string result;
    for (const TSentDatagram &d : sent) {
        if (d.Payload == BuildMagicPacket(MacA))
            result += 'A';
        else if (d.Payload == BuildMagicPacket(MacB))
            result += 'B';
        else if (d.Payload == BuildMagicPacket(MacC))
            result += 'C';
        else
            result += '?';
    }
    return result;
}

struct RowState
{
    std::string text;
    // The pointer is compared, not only the fields, so replacing a row's record also counts as a
    // change.
    TComputerInfo *record;
    TBytes mac;
    std::string name;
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

struct PacketCase
{
    const char *name;
    TBytes mac;
    const char *expectedFile;
    // Six header bytes plus 16 copies of the MAC: 102 for 6 bytes, 6 for none, 134 for 8.
    std::size_t expectedSize;
};

class MagicPacketBytes : public testing::TestWithParam<PacketCase>
{};

TEST_P(MagicPacketBytes, MatchTheDataFile)
{
    const PacketCase &c = GetParam();
    const std::optional<TBytes> expected = ReadHexFile(c.expectedFile);
    ASSERT_TRUE(expected) << "missing " << c.expectedFile;

    const TBytes packet = BuildMagicPacket(c.mac);
    // Compared as hex text so a mismatch shows which bytes differ.
    EXPECT_EQ(ToHex(packet), ToHex(*expected));
    EXPECT_EQ(packet.size(), c.expectedSize);
}

INSTANTIATE_TEST_SUITE_P(WakeOnLan, MagicPacketBytes,
                         testing::Values(PacketCase{"SixBytesLeadingZeroByte", FromHex("001122334455"),
                                                    "magic_001122334455.hex", 102},
                                         PacketCase{"ZeroBytes", {}, "magic_empty.hex", 6},
                                         PacketCase{"EightBytesTrailingZeroByte", FromHex("0a0b0c0d0e0f0001"),
                                                    "magic_0a0b0c0d0e0f0001.hex", 134}),
                         RowName());

struct WakeCase
{
    const char *name;
    const char *selected;
    const char *expected;
};

class WakeSendsThreeCopiesPerSelectedRowInListOrder : public testing::TestWithParam<WakeCase>
{};

TEST_P(WakeSendsThreeCopiesPerSelectedRowInListOrder, ToTheBroadcastPort)
{
    const WakeCase &c = GetParam();
    TMemoryComputerList list;
    FillList(list, c.selected);
    TRecordingSender sender;
    WakeSelectedComputers(list, sender);

    EXPECT_EQ(Labels(sender.Sent()), c.expected);
    // One look at the networks per wake; none when there is nothing to send.
    EXPECT_EQ(sender.Wakes(), *c.expected ? 1 : 0);
    for (const TSentDatagram &d : sender.Sent()) {
        EXPECT_EQ(d.Host, "255.255.255.255");
        EXPECT_EQ(d.Port, std::uint16_t(9001));
    }
}

// D repeats A's MAC, so "AD" gives AAAAAA, and all four rows in list order give AAABBBCCCAAA.
INSTANTIATE_TEST_SUITE_P(WakeOnLan, WakeSendsThreeCopiesPerSelectedRowInListOrder,
                         testing::Values(WakeCase{"NoneSelected", "", ""}, WakeCase{"AAndC", "AC", "AAACCC"},
                                         WakeCase{"COnly", "C", "CCC"},
                                         WakeCase{"ComputerListedTwice", "AD", "AAAAAA"},
                                         WakeCase{"All", "ABCD", "AAABBBCCCAAA"}),
                         RowName());

// The sender takes the wake's networks before the first datagram, not between them.
class TEventSender : public IDatagramSender
{
public:
    // Appends one letter per call, so the string keeps the order of StartWake and Send.
    void StartWake() override { Events += 'W'; }
    void Send(const std::string &, std::uint16_t, const TBytes &) override { Events += 'S'; }
    std::string Events;
};

TEST(WakeOnLan, StartsTheWakeOnceBeforeTheFirstDatagram)
{
    TMemoryComputerList list;
    FillList(list, "BD");
    TEventSender sender;
    WakeSelectedComputers(list, sender);
    WakeSelectedComputers(list, sender);
    // "BD" means three copies for B and three for D (A's MAC), each run preceded by a single W.
    EXPECT_EQ(sender.Events, "WSSSSSSWSSSSSS");
}

struct FailureCase
{
    const char *name;
    int failAt;
    const char *sentBefore;
};

class FailedSendStopsTheRunAndChangesNothing : public testing::TestWithParam<FailureCase>
{};

TEST_P(FailedSendStopsTheRunAndChangesNothing, AndTheNextRunSendsAgain)
{
    const FailureCase &c = GetParam();
    TMemoryComputerList list;
    FillList(list, "AC");
    const std::vector<RowState> before = Snapshot(list);

    // failAt is the 1-based send that throws. Attempts equal to failAt proves nothing is tried
    // after the failure; failAt 3, for example, leaves "AA" sent.
    TRecordingSender failing(c.failAt);
    std::optional<std::string> message;
    try {
        WakeSelectedComputers(list, failing);
    } catch (const EIdSocketError &e) {
        message = e.Message();
    }
    // Without an error argument, the recording sender throws the network-unreachable error that
    // NetworkUnreachable() returns.
    EXPECT_EQ(message, std::optional<std::string>("Socket Error # 101\r\nNetwork is unreachable."));
    EXPECT_EQ(failing.Attempts(), c.failAt);
    EXPECT_EQ(Labels(failing.Sent()), c.sentBefore);
    EXPECT_TRUE(Snapshot(list) == before);

    // Nothing carries over: the next run sends for every selected row again.
    TRecordingSender working;
    WakeSelectedComputers(list, working);
    EXPECT_EQ(Labels(working.Sent()), "AAACCC");
    EXPECT_TRUE(Snapshot(list) == before);
}

INSTANTIATE_TEST_SUITE_P(WakeOnLan, FailedSendStopsTheRunAndChangesNothing,
                         testing::Values(FailureCase{"FirstSend", 1, ""},
                                         FailureCase{"ThirdCopyOfTheFirstRow", 3, "AA"},
                                         FailureCase{"FirstCopyOfTheSecondRow", 4, "AAA"}),
                         RowName());

} // namespace

// The sender every suite fakes the network with: which send fails, and what it keeps.
namespace {

TEST(RecordingSender, FailsOnlyTheNthSendAndRecordsTheOthers)
{
    auto sender = std::make_unique<TRecordingSender>(2, EIdSocketError("refused", 7));
    // The shared log outlives the sender, which is reset before the log is read.
    const std::shared_ptr<const TSendLog> log = sender->Log();
    sender->Send("1.1.1.1", 1, ToBytes("one"));
    try {
        sender->Send("2.2.2.2", 2, ToBytes("two"));
        ADD_FAILURE() << "the second send went through";
    } catch (const EIdSocketError &e) {
        EXPECT_EQ(e.Message(), "refused");
        EXPECT_EQ(e.ErrorCode(), 7);
    }
    sender->Send("3.3.3.3", 3, ToBytes("three"));
    sender.reset();

    // Attempts counts the send that threw, while Sent keeps only the two that went through.
    EXPECT_EQ(log->Attempts, 3);
    EXPECT_EQ(log->Sent,
              (std::vector<TSentDatagram>{{"1.1.1.1", 1, ToBytes("one")}, {"3.3.3.3", 3, ToBytes("three")}}));
}

TEST(RecordingSender, ForwardsWhatItDoesNotFailAndPassesTheInnerFailureOn)
{
    TRecordingSender inner(2);
    TRecordingSender outer(3);
    outer.ForwardTo(inner);
    outer.Send("h", 1, ToBytes("a"));
    // Outer's second send reaches inner, which fails on its own second call; outer passes that
    // failure on.
    EXPECT_THROW(outer.Send("h", 2, ToBytes("b")), EIdSocketError); // inner's second
    EXPECT_THROW(outer.Send("h", 3, ToBytes("c")), EIdSocketError); // outer's third, not forwarded
    outer.Send("h", 4, ToBytes("d"));

    outer.StartWake();
    // StartWake is forwarded too, so each sender counts one wake.
    EXPECT_EQ(outer.Wakes(), 1);
    EXPECT_EQ(inner.Wakes(), 1);
    EXPECT_EQ(outer.Attempts(), 4);
    // Inner saw a, b and d, because outer failed c itself without forwarding it. Only a and d were
    // sent by both.
    EXPECT_EQ(inner.Attempts(), 3);
    const std::vector<TSentDatagram> through{{"h", 1, ToBytes("a")}, {"h", 4, ToBytes("d")}};
    EXPECT_EQ(outer.Sent(), through);
    EXPECT_EQ(inner.Sent(), through);
    EXPECT_EQ(TRecordingSender::NetworkUnreachable().Message(),
              "Socket Error # 101\r\nNetwork is unreachable.");
}

} // namespace
