// The POSIX client's own cases: errno numbers and the process's file limit.
#include "../UdpClientTest.h"
#include "tests/support/TestNames.h"
#include "wol/WinsockStartup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>

const int MessageTooLongError = EMSGSIZE;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

TEST(UdpClientPosix, OpenFailureUsesTheSocketErrorForm)
{
    // UBSan checks an object's type through a pipe the first time it meets the type, and with no
    // descriptor left that check fails; let it meet the client and the error before.
    {
        TIdUDPClient warm;
    }
    EXPECT_EQ(EIdSocketError::FromSystemError(EMFILE).ErrorCode(), EMFILE);

    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    const rlimit none{0, files.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const std::optional<std::string> message = FailureOf([] { TIdUDPClient client; });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);

    EXPECT_EQ(message, std::optional<std::string>("Socket Error # 24\r\nToo many open files."));
}

struct ErrnoCase
{
    const char *name;
    int error;
    const char *message;
};

class ErrnoMessage : public testing::TestWithParam<ErrnoCase>
{};

TEST_P(ErrnoMessage, InFixedEnglish)
{
    const ErrnoCase &c = GetParam();
    const EIdSocketError e = EIdSocketError::FromSystemError(c.error);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.ErrorCode(), c.error);
    EXPECT_STREQ(e.what(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    UdpClientPosix, ErrnoMessage,
    testing::Values(ErrnoCase{"ENETUNREACH", ENETUNREACH, "Socket Error # 101\r\nNetwork is unreachable."},
                    ErrnoCase{"EHOSTUNREACH", EHOSTUNREACH, "Socket Error # 113\r\nNo route to host."},
                    ErrnoCase{"EACCES", EACCES, "Socket Error # 13\r\nAccess denied."},
                    ErrnoCase{"EPERM_AFirewallsRefusal", EPERM, "Socket Error # 1\r\nAccess denied."},
                    ErrnoCase{"ENOBUFS", ENOBUFS, "Socket Error # 105\r\nNo buffer space available."},
                    ErrnoCase{"ENETDOWN", ENETDOWN, "Socket Error # 100\r\nNetwork is down."},
                    ErrnoCase{"EMFILE", EMFILE, "Socket Error # 24\r\nToo many open files."},
                    ErrnoCase{"NoDescription", 4000, "Socket Error # 4000\r\n"}),
    RowName());

// Starting sockets is a Windows matter; here the object exists and does nothing.
TEST(UdpClientPosix, WinsockStartupDoesNothing)
{
    EXPECT_NO_THROW(TWinsockStartup());
    EXPECT_NO_THROW(TWinsockStartup(0, 0));
}

} // namespace
