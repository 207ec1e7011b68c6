// The Windows client's own cases: Windows Sockets numbers and texts, and both start-ups.
#include "../UdpClientTest.h"
#include "tests/support/TestNames.h"
#include "wol/WinsockStartup.h"
#include "wol/windows/WindowsSockets.h"

#include <gtest/gtest.h>

#include <winsock2.h>

const int MessageTooLongError = WSAEMSGSIZE;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct WinsockCase
{
    const char *name;
    int error;
    const char *message;
};

class WinsockErrorMessage : public testing::TestWithParam<WinsockCase>
{};

// Each row checks that the error built from a system number keeps that number, and that Message()
// and what() give the same exact text.
TEST_P(WinsockErrorMessage, InFixedEnglish)
{
    const WinsockCase &c = GetParam();
    const EIdSocketError e = EIdSocketError::FromSystemError(c.error);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.ErrorCode(), c.error);
    EXPECT_STREQ(e.what(), c.message);
}

// One test per row, named by RowName(). For example, WSAENETUNREACH (10051) must read "Socket
// Error # 10051", CRLF, "Network is unreachable.". A number with no description keeps only the
// first line and its CRLF.
INSTANTIATE_TEST_SUITE_P(
    UdpClientWindows, WinsockErrorMessage,
    testing::Values(
        WinsockCase{"WSAENETUNREACH", WSAENETUNREACH, "Socket Error # 10051\r\nNetwork is unreachable."},
        WinsockCase{"WSAEHOSTUNREACH", WSAEHOSTUNREACH, "Socket Error # 10065\r\nNo route to host."},
        WinsockCase{"WSAEACCES", WSAEACCES, "Socket Error # 10013\r\nAccess denied."},
        WinsockCase{"WSAENOBUFS", WSAENOBUFS, "Socket Error # 10055\r\nNo buffer space available."},
        WinsockCase{"WSAENETDOWN", WSAENETDOWN, "Socket Error # 10050\r\nNetwork is down."},
        WinsockCase{"WSAEMFILE", WSAEMFILE, "Socket Error # 10024\r\nToo many open files."},
        WinsockCase{"WSAEMSGSIZE", WSAEMSGSIZE, "Socket Error # 10040\r\nMessage too long."},
        WinsockCase{"WSAEADDRNOTAVAIL", WSAEADDRNOTAVAIL,
                    "Socket Error # 10049\r\nCannot assign requested address."},
        WinsockCase{"WSAEAFNOSUPPORT", WSAEAFNOSUPPORT,
                    "Socket Error # 10047\r\nAddress family not supported by protocol family."},
        WinsockCase{"WSAENOTSOCK", WSAENOTSOCK, "Socket Error # 10038\r\nSocket operation on non-socket."},
        WinsockCase{"WSAEINVAL", WSAEINVAL, "Socket Error # 10022\r\nInvalid argument."},
        WinsockCase{"WSAEINTR", WSAEINTR, "Socket Error # 10004\r\nInterrupted system call."},
        WinsockCase{"WSAEWOULDBLOCK", WSAEWOULDBLOCK, "Socket Error # 10035\r\nOperation would block."},
        WinsockCase{"WSAEHOSTDOWN", WSAEHOSTDOWN, "Socket Error # 10064\r\nHost is down."},
        WinsockCase{"WSASYSNOTREADY", WSASYSNOTREADY,
                    "Socket Error # 10091\r\nNetwork subsystem is unavailable."},
        WinsockCase{"WSANOTINITIALISED", WSANOTINITIALISED,
                    "Socket Error # 10093\r\nWindows Sockets not initialised."},
        // errno's numbers mean nothing here.
        WinsockCase{"PosixNumberHasNoDescription", 101, "Socket Error # 101\r\n"},
        WinsockCase{"NoDescription", 4000, "Socket Error # 4000\r\n"}),
    RowName());

// A default-constructed TWindowsSockets2 must start without throwing.
TEST(UdpClientWindows, WindowsSocketsTwoStarts)
{
    EXPECT_NO_THROW(TWindowsSockets2());
}

// Asking for version 0.0 makes start-up fail. The message must be the library-load text, while the
// class name and the code come from the exception itself.
TEST(UdpClientWindows, WindowsSocketsTwoThatWontStartIsALoadError)
{
    std::string className;
    int code = 0;
    const std::optional<std::string> message = FailureOf([&] {
        try {
            TWindowsSockets2 sockets(0, 0);
        } catch (const EIdSocketError &e) {
            className = e.ClassName();
            code = e.ErrorCode();
            // Rethrows after recording, so the failure still reaches FailureOf, whose result the
            // first check reads.
            throw;
        }
    });
    EXPECT_EQ(message, std::optional<std::string>("Error on loading Winsock2 library (WS2_32.DLL)"));
    EXPECT_EQ(className, "EIdSocketError");
    EXPECT_EQ(code, WSAVERNOTSUPPORTED);
}

TEST(UdpClientWindows, WinsockStartupStartsVersionOneOne)
{
    EXPECT_NO_THROW(TWinsockStartup());
}

// If nothing is thrown, message stays empty, and the first check fails as well.
TEST(UdpClientWindows, WinsockStartupThatFailsSaysWSAStartup)
{
    std::optional<std::string> message;
    std::string className;
    try {
        TWinsockStartup startup(0, 0);
    } catch (const Exception &e) {
        message = e.Message();
        className = e.ClassName();
    }
    EXPECT_EQ(message, std::optional<std::string>("WSAStartup"));
    EXPECT_EQ(className, "Exception");
}

} // namespace
