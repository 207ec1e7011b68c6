// Broadcasts to 255.255.255.255 through the real client. Each case runs wol_broadcast_scenario
// under `unshare --net`, which refuses to send unless it sits in a fresh namespace of its own.

#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// Searches each PATH entry, then the usual system directories as a fallback, and returns the first
// executable match or an empty string; an empty entry (as from a leading, trailing or doubled ':')
// is skipped by the end > start check rather than tried as "/name".
std::string FindProgram(const std::string &name)
{
    std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// finished is true only when both the child's stdout and stderr reached end of file before the
// deadline; status is whatever waitpid filled in.
struct ChildResult
{
    bool finished = false;
    int status = 0;
    std::string out, err;
};

// Runs args[0] with args, collecting its output, for at most timeout.
ChildResult RunChild(const std::vector<std::string> &args, std::chrono::seconds timeout)
{
    // The parent closes the write ends after the fork, so each read end reports end of file once
    // the child and anything it started have closed theirs.
    ChildResult result;
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return result;
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    // Each pass polls with only the time left until the deadline, so the whole run, however much
    // output arrives, never exceeds timeout; a timeout or poll error leaves the loop with pipes
    // still open.
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(fds, 2, static_cast<int>(left.count())) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // A read of zero (end of file) or an error retires that pipe; setting its fd to -1
            // makes poll ignore it on later passes.
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    // Still-open pipes mean the deadline passed, so the child is killed before waitpid, which
    // would otherwise block on it.
    if (open > 0)
        ::kill(child, SIGKILL);
    for (const pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    ::waitpid(child, &result.status, 0);
    result.finished = open == 0;
    return result;
}

// Reverses the scenario program's escaping: "\r" and "\n" become carriage return and line feed,
// any other escaped character stands for itself, and a lone trailing backslash is kept; for
// example `a\\b` becomes `a\b`.
std::string Unescaped(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits on line feeds and at the first '=', so a value may itself hold '='; lines without '=' are
// ignored and a repeated key keeps its last value.
std::map<std::string, std::string> ParseResult(const std::string &out)
{
    std::map<std::string, std::string> result;
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(start, end - start);
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            result[line.substr(0, eq)] = Unescaped(line.substr(eq + 1));
        start = end + 1;
    }
    return result;
}

// One expected outcome: the connect errno for the broadcast route, the wake's failure message
// (empty for success), how many sends the recorder counted, and the "interface:labels" text of
// what the peer namespace received.
struct Scenario
{
    const char *name;
    const char *scenario;
    int routeError;
    const char *error;
    int sendCalls;
    const char *received;
};

class WakeInOwnNamespace : public testing::TestWithParam<Scenario>
{};

TEST_P(WakeInOwnNamespace, SendsWhatTheRouteAllows)
{
    const Scenario &c = GetParam();
    const std::string unshare = FindProgram("unshare");
    if (unshare.empty())
        GTEST_SKIP() << "no unshare program to make a network namespace with";
    if (FindProgram("ip").empty())
        GTEST_SKIP() << "no ip program to set up the namespace's interfaces with";

    const ChildResult child = RunChild({unshare, "--net", "--", PELLMORA_BROADCAST_SCENARIO, c.scenario},
                                       std::chrono::seconds(120));
    ASSERT_TRUE(child.finished) << "the namespace child did not finish";
    std::map<std::string, std::string> result = ParseResult(child.out);
    // No output at all is a skip only when unshare itself complained (its stderr starts with
    // "unshare:"), which points at missing namespace rights rather than at the client.
    if (result.empty()) {
        if (child.err.rfind("unshare:", 0) == 0)
            GTEST_SKIP() << "cannot make a network namespace: " << child.err;
        FAIL() << "no result from the namespace child: " << child.err;
    }
    if (result.count("setup_failed"))
        GTEST_SKIP() << "cannot set up the namespace: " << result["setup_failed"];
    // A refusal means the child was not in a fresh namespace of its own, which is a broken setup
    // and must fail rather than skip.
    ASSERT_FALSE(result.count("refused")) << result["refused"];
    ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.err;

    EXPECT_EQ(result["route_error"], std::to_string(c.routeError));
    EXPECT_EQ(result["error"], c.error);
    EXPECT_EQ(result["send_calls"], std::to_string(c.sendCalls));
    EXPECT_EQ(result["received"], c.received);
    // When the wake fails, not even the sender's own namespace may have caught a datagram.
    if (*c.error) {
        EXPECT_EQ(result["received_in_sender_namespace"], "0");
    }
}

// The child prints these with CR LF escaped and Unescaped restores them, so they compare as
// written.
const char Unreachable[] = "Socket Error # 101\r\nNetwork is unreachable.";
// Linux's answer to IP_UNICAST_IF for an interface that is gone.
const char NoSuchInterface[] = "Socket Error # 99\r\nCannot assign requested address.";

// Six sends are three copies each of rows A and C; a failing wake stops after its first send.
// Deleting pmw0 also deletes its peer pmw1, so only pmw3 receives when the first link refuses.
INSTANTIATE_TEST_SUITE_P(
    UdpBroadcast, WakeInOwnNamespace,
    testing::Values(Scenario{"DefaultRoute", "default route", 0, "", 6, "pmw1:AAACCC"},
                    Scenario{"NoDefaultRoute", "no default route", ENETUNREACH, "", 6,
                             "pmw1:AAACCC pmw3:AAACCC"},
                    Scenario{"LoopbackOnly", "loopback only", ENETUNREACH, Unreachable, 1, ""},
                    Scenario{"InterfaceDown", "interface down", ENETUNREACH, Unreachable, 1, ""},
                    // Every up network gets each row's three copies in list order, the one of the
                    // default route and the one without a route alike; a link that is down none.
                    Scenario{"TwoLinks", "two links", 0, "", 6, "pmw1:AAACCC pmw3:AAACCC"},
                    Scenario{"ThreeLinksOneDown", "three links", 0, "", 6, "pmw1:AAACCC pmw3:AAACCC"},
                    // One interface refusing is no failure while another takes the datagram; when
                    // all refuse, the first one's failure is the wake's.
                    Scenario{"FirstLinkRefuses", "first link refuses", 0, "", 6, "pmw3:AAACCC"},
                    Scenario{"EveryLinkRefuses", "every link refuses", 0, NoSuchInterface, 1, ""}),
    RowName());

} // namespace
