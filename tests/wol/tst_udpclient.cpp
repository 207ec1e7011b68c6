/*
 * Drives the real UDP client against a receiver on loopback. It checks that each payload, from
 * empty to the largest UDP size, arrives whole as one datagram. Inside a wake, a non-broadcast
 * host gets a single routed send. An oversized payload fails with the message-too-long code and
 * leaves the socket usable. Hosts must be strict dotted quads, or nothing is sent. Last comes the
 * rule SendOutOfEach applies to per-interface outcomes.
 */
#include "UdpClientTest.h"
#include "tests/support/DatagramReceiver.h"
#include "tests/support/TestNames.h"
#include "wol/SendOutOfEach.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

constexpr std::uint32_t Loopback = 0x7F000001;
const std::string LoopbackText = "127.0.0.1";

// Joins `times` copies of `part`; a count of 0 or less gives an empty result.
TBytes Repeated(const TBytes &part, int times)
{
    TBytes whole;
    for (int i = 0; i < times; ++i)
        whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

struct PayloadCase
{
    const char *name;
    TBytes payload;
};

class SendsEachPayloadWholeAsOneDatagram : public testing::TestWithParam<PayloadCase>
{};

TEST_P(SendsEachPayloadWholeAsOneDatagram, ToLoopback)
{
    const TBytes &payload = GetParam().payload;
    TDatagramReceiver receiver(Loopback, 0);
    ASSERT_TRUE(receiver.Valid());
    TIdUDPClient client;
    // Three sends, then three receives of up to 5 seconds each. A fourth receive must time out
    // within 200 ms, so a payload split into parts would show as extra or short datagrams.
    for (int i = 0; i < 3; ++i)
        client.Send(LoopbackText, receiver.Port(), payload);

    for (int i = 0; i < 3; ++i) {
        const std::optional<TDatagramReceiver::Datagram> d = receiver.Receive(5000);
        ASSERT_TRUE(d) << "datagram missing";
        EXPECT_EQ(d->Payload.size(), payload.size());
        EXPECT_TRUE(d->Payload == payload);
    }
    EXPECT_FALSE(receiver.Receive(200)) << "more datagrams arrived than were sent";
}

INSTANTIATE_TEST_SUITE_P(
    UdpClient, SendsEachPayloadWholeAsOneDatagram,
    testing::Values(PayloadCase{"MagicPacketWithZeroBytes",
                                [] {
                                    // Six 0xFF bytes, then the MAC 16 times: 6 + 16 × 6 = 102
                                    // bytes. The MAC's zero byte means a payload cut at the first
                                    // zero would not match.
                                    TBytes p(6, 0xFF);
                                    const TBytes all = Repeated(
                                        ToBytes(std::string_view("\x00\x11\x22\x33\x44\x55", 6)), 16);
                                    p.insert(p.end(), all.begin(), all.end());
                                    return p;
                                }()},
                    PayloadCase{"Empty", {}}, PayloadCase{"ZeroBytesOnly", TBytes(134, 0)},
                    PayloadCase{"LargestUdpPayload", TBytes(65507, 0x5A)}),
    RowName());

// Only a broadcast goes out of each interface; any other host gets one routed send, also in a wake.
TEST(UdpClient, OtherHostsGetOneRoutedSendInAWake)
{
    TDatagramReceiver receiver(Loopback, 0);
    ASSERT_TRUE(receiver.Valid());
    TIdUDPClient client;
    // Each send follows a StartWake. Loopback is not a broadcast address, so each send must
    // produce exactly one datagram.
    client.StartWake();
    client.Send(LoopbackText, receiver.Port(), ToBytes("one"));
    client.StartWake();
    client.Send(LoopbackText, receiver.Port(), ToBytes("two"));

    for (const char *want : {"one", "two"}) {
        const std::optional<TDatagramReceiver::Datagram> d = receiver.Receive(5000);
        ASSERT_TRUE(d) << "datagram missing";
        EXPECT_TRUE(d->Payload == ToBytes(want));
    }
    EXPECT_FALSE(receiver.Receive(200)) << "more datagrams arrived than were sent";
}

TEST(UdpClient, OversizedPayloadIsPackageSizeTooBig)
{
    TDatagramReceiver receiver(Loopback, 0);
    ASSERT_TRUE(receiver.Valid());
    TIdUDPClient client;

    int code = 0;
    std::string className;
    const std::optional<std::string> message = FailureOf([&] {
        // The error's code and class name are recorded, then it is rethrown so FailureOf still
        // reports the message.
        try {
            // 70000 bytes is past the 65507-byte limit above.
            client.Send(LoopbackText, receiver.Port(), TBytes(70000, 'x'));
        } catch (const EIdSocketError &e) {
            code = e.ErrorCode();
            className = e.ClassName();
            throw;
        }
    });
    EXPECT_EQ(message, std::optional<std::string>("Package Size Too Big."));
    EXPECT_EQ(code, MessageTooLongError);
    EXPECT_EQ(className, "EIdSocketError");
    // The refused send must put nothing on the wire.
    EXPECT_FALSE(receiver.Receive(200));

    // The socket stays open and usable after a refused send.
    client.Send(LoopbackText, receiver.Port(), ToBytes("after"));
    const std::optional<TDatagramReceiver::Datagram> d = receiver.Receive(5000);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Payload == ToBytes("after"));
}

struct QuadCase
{
    const char *name;
    std::string host;
    std::optional<std::uint32_t> address;
};

class ParsesDottedQuads : public testing::TestWithParam<QuadCase>
{};

TEST_P(ParsesDottedQuads, AsTheAddressTheySpell)
{
    EXPECT_EQ(TIdUDPClient::ParseDottedQuad(GetParam().host), GetParam().address);
}

const std::optional<std::uint32_t> Invalid;

// Leading zeros count as decimal, so "010" is 10 (0x0A), not octal 8. A fourth digit is refused
// even when the value stays under 256. The embedded-NUL row passes length 11 so the bytes after
// the NUL stay in the string.
INSTANTIATE_TEST_SUITE_P(
    UdpClient, ParsesDottedQuads,
    testing::Values(
        QuadCase{"LimitedBroadcast", "255.255.255.255", 0xFFFFFFFF},
        QuadCase{"FirstNumberFirst", "1.2.3.4", 0x01020304}, QuadCase{"AllZero", "0.0.0.0", 0},
        QuadCase{"LeadingZerosAreDecimal", "010.001.000.009", 0x0A010009}, QuadCase{"Empty", "", Invalid},
        QuadCase{"Name", "localhost", Invalid}, QuadCase{"NumberOver255", "256.0.0.1", Invalid},
        QuadCase{"FourDigits", "0255.0.0.1", Invalid}, QuadCase{"ThreeNumbers", "127.0.1", Invalid},
        QuadCase{"TwoNumbers", "127.1", Invalid}, QuadCase{"OneNumber", "2130706433", Invalid},
        QuadCase{"FiveNumbers", "1.2.3.4.5", Invalid}, QuadCase{"TrailingPoint", "1.2.3.4.", Invalid},
        QuadCase{"EmptyNumber", "1..3.4", Invalid}, QuadCase{"Hexadecimal", "0x7f.0.0.1", Invalid},
        QuadCase{"Sign", "+1.2.3.4", Invalid}, QuadCase{"SpaceAfter", "1.2.3.4 ", Invalid},
        QuadCase{"SpaceBefore", " 1.2.3.4", Invalid}, QuadCase{"PortAttached", "1.2.3.4:9", Invalid},
        QuadCase{"EmbeddedNul", std::string("127.0.0.1\0x", 11), Invalid},
        QuadCase{"NonAsciiDigits", "\u0661.2.3.4", Invalid},
        QuadCase{"FullWidthDigits", "\uFF11.2.3.4", Invalid}),
    RowName());

// Each of these means 127.0.0.1 to a lenient parser or a name lookup.
class RefusesHostThatIsNotADottedQuad : public testing::TestWithParam<QuadCase>
{};

TEST_P(RefusesHostThatIsNotADottedQuad, AndSendsNothing)
{
    const std::string &host = GetParam().host;
    TDatagramReceiver receiver(Loopback, 0);
    ASSERT_TRUE(receiver.Valid());
    TIdUDPClient client;
    const std::optional<std::string> message =
        FailureOf([&] { client.Send(host, receiver.Port(), ToBytes("x")); });
    ASSERT_TRUE(message);
    // The message quotes the host exactly as given, and the receiver must stay empty.
    EXPECT_EQ(*message, "\"" + host + "\" is not an IPv4 address of four decimal numbers 0 to 255");
    EXPECT_FALSE(receiver.Receive(200)) << "a datagram was sent to a host that is not a dotted quad";
}

INSTANTIATE_TEST_SUITE_P(UdpClient, RefusesHostThatIsNotADottedQuad,
                         testing::Values(QuadCase{"Name", "localhost", Invalid},
                                         QuadCase{"ShortForm", "127.1", Invalid},
                                         QuadCase{"SingleNumber", "2130706433", Invalid},
                                         QuadCase{"Hexadecimal", "0x7f.0.0.1", Invalid},
                                         QuadCase{"EmbeddedNul", std::string("127.0.0.1\0x", 11), Invalid},
                                         QuadCase{"TrailingSpace", "127.0.0.1 ", Invalid}),
                         RowName());

// The rule for a broadcast out of several interfaces, with each interface's outcome made up.
struct FanOutCase
{
    const char *name;
    // Per interface 1, 2, ...: nullopt when it takes the datagram, else its failure.
    std::vector<std::optional<EIdSocketError>> outcomes;
    // Empty when SendOutOfEach returns normally, else the message it throws.
    std::optional<std::string> failure;
};

class SendOutOfEachInterface : public testing::TestWithParam<FanOutCase>
{};

TEST_P(SendOutOfEachInterface, SucceedsWhenOneTookItElseFailsAsTheFirst)
{
    const FanOutCase &c = GetParam();
    std::vector<unsigned> interfaces, tried;
    for (unsigned i = 1; i <= c.outcomes.size(); ++i)
        interfaces.push_back(i);
    const std::optional<std::string> message = FailureOf([&] {
        // Interfaces are numbered 1 to n, and interface i returns outcomes[i-1]; an empty optional
        // means it took the datagram.
        SendOutOfEach(interfaces, [&](unsigned index) {
            tried.push_back(index);
            return c.outcomes[index - 1];
        });
    });
    EXPECT_EQ(message, c.failure);
    // Every interface gets its try, whatever the ones before did.
    EXPECT_EQ(tried, interfaces);
}

const EIdSocketError Refused("Socket Error # 1\r\nAccess denied.", 1);
const EIdSocketError Gone("Socket Error # 99\r\nCannot assign requested address.", 99);
const EIdSocketError TooBig("Package Size Too Big.", 90);
// A partial send counts as a failure like any other; with code 0 it is told apart only by its
// message.
const EIdSocketError Short("Not all bytes sent.", 0);
const std::optional<EIdSocketError> Took;
const std::optional<std::string> NoFailure;

// Any interface that takes the datagram makes the call succeed. When none does, the first failure
// is thrown: {Gone, Refused, TooBig} fails with Gone's message, and {Short, Took} succeeds.
INSTANTIATE_TEST_SUITE_P(
    UdpClient, SendOutOfEachInterface,
    testing::Values(FanOutCase{"OneTakes", {Took}, NoFailure},
                    FanOutCase{"OneRefuses", {Refused}, Refused.Message()},
                    FanOutCase{"FirstRefusesSecondTakes", {Refused, Took}, NoFailure},
                    FanOutCase{"FirstTakesTheOthersRefuse", {Took, Gone, Refused}, NoFailure},
                    FanOutCase{"AllRefuseTheFirstFailureCounts", {Gone, Refused, TooBig}, Gone.Message()},
                    FanOutCase{"TooBigEverywhere", {TooBig, TooBig}, TooBig.Message()},
                    FanOutCase{"APartIsNoDatagram", {Short, Refused}, Short.Message()},
                    FanOutCase{"APartThenOneWhole", {Short, Took}, NoFailure}),
    RowName());

} // namespace
