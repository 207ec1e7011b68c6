// The child of tst_udpbroadcast: run under `unshare --net`, it wakes rows A, B, C (A and C
// selected) through the real client, so every datagram stays in namespaces that vanish with this
// process: its own (the sender's) and a second one it makes for the receiving end of its veth
// pairs. Prints one "key=value" line per result ("\r" and "\n" written as \r and \n), or
// "setup_failed=..." / "refused=...".
//   wol_broadcast_scenario "default route" | "no default route" | "loopback only" | "interface down"
//                          | "two links" | "three links" | "first link refuses" | "every link refuses"
// The links refuse by being deleted after the wake took its interfaces, before its first datagram.

#include "tests/support/DatagramReceiver.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/NamespaceGuard.h"
#include "tests/support/RecordingSender.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct SetupFailed
{
    std::string reason;
};

std::string ErrnoText(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

std::string FindIp()
{
    for (const char *dir : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/ip";
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Switches this thread into a namespace and back at the end of the scope; sockets made meanwhile
// stay in it for good.
class TInNamespace
{
public:
    TInNamespace(int into, int back) : FBack(back)
    {
        if (::setns(into, CLONE_NEWNET) != 0)
            throw SetupFailed{ErrnoText("setns")};
    }
    ~TInNamespace() { ::setns(FBack, CLONE_NEWNET); }
    TInNamespace(const TInNamespace &) = delete;
    TInNamespace &operator=(const TInNamespace &) = delete;

private:
    const int FBack;
};

// `ip` in the namespace this thread is in now.
void Ip(const std::vector<std::string> &args)
{
    const std::string ip = FindIp();
    std::vector<char *> argv{const_cast<char *>(ip.c_str())};
    std::string line = "ip";
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
        line += ' ' + a;
    }
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        throw SetupFailed{ErrnoText("fork")};
    if (child == 0) {
        // Its messages go to stderr; stdout carries the results.
        ::dup2(2, 1);
        ::execv(ip.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw SetupFailed{line + ": failed with status " + std::to_string(status)};
}

int OpenOwnNamespace()
{
    const int fd = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SetupFailed{ErrnoText("open /proc/self/ns/net")};
    return fd;
}

// Runs an action once the client has taken the wake's interfaces.
class TAfterStartWake : public IDatagramSender
{
public:
    TAfterStartWake(IDatagramSender &inner, std::function<void()> action)
        : FInner(inner), FAction(std::move(action))
    {}
    void StartWake() override
    {
        FInner.StartWake();
        FAction();
    }
    void Send(const std::string &host, std::uint16_t port, const TBytes &payload) override
    {
        FInner.Send(host, port, payload);
    }

private:
    IDatagramSender &FInner;
    const std::function<void()> FAction;
};

const TBytes MacA = {0x02, 0xa0, 0xa0, 0xa0, 0xa0, 0xa0};
const TBytes MacB = {0x02, 0xb0, 0xb0, 0xb0, 0xb0, 0xb0};
const TBytes MacC = {0x02, 0xc0, 0xc0, 0xc0, 0xc0, 0xc0};

char Label(const TBytes &payload)
{
    if (payload == BuildMagicPacket(MacA))
        return 'A';
    if (payload == BuildMagicPacket(MacB))
        return 'B';
    if (payload == BuildMagicPacket(MacC))
        return 'C';
    return '?';
}

// Whether the system has a route for the limited broadcast; connect() looks it up, sends nothing.
int BroadcastRouteError()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(WakeOnLanPort);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const int error = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Veth pairs "pmw<2k>" (here) and "pmw<2k+1>" (in peer), on 10.231.k.0/24.
void AddPair(int k, int peer, int here, bool upHere)
{
    const std::string near = "pmw" + std::to_string(2 * k), far = "pmw" + std::to_string(2 * k + 1);
    const std::string subnet = "10.231." + std::to_string(k) + ".";
    Ip({"link", "add", near, "type", "veth", "peer", "name", far, "netns",
        "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(peer)});
    Ip({"address", "add", subnet + "1/24", "dev", near});
    if (upHere)
        Ip({"link", "set", near, "up"});
    TInNamespace inPeer(peer, here);
    Ip({"address", "add", subnet + "2/24", "dev", far});
    Ip({"link", "set", far, "up"});
}

using TResult = std::map<std::string, std::string>;

TResult RunScenario(const std::string &scenario)
{
    if (const std::string why = BroadcastRefusal(); !why.empty())
        return {{"refused", why}};

    const int here = OpenOwnNamespace();
    if (::unshare(CLONE_NEWNET) != 0)
        throw SetupFailed{ErrnoText("unshare")};
    const int peer = OpenOwnNamespace();
    Ip({"link", "set", "lo", "up"});
    if (::setns(here, CLONE_NEWNET) != 0)
        throw SetupFailed{ErrnoText("setns")};
    Ip({"link", "set", "lo", "up"});

    if (scenario == "default route") {
        AddPair(0, peer, here, true);
        Ip({"route", "add", "default", "dev", "pmw0"});
    } else if (scenario == "no default route") {
        AddPair(0, peer, here, true);
        AddPair(1, peer, here, true);
    } else if (scenario == "interface down") {
        AddPair(0, peer, here, false);
    } else if (scenario == "two links" || scenario == "first link refuses" ||
               scenario == "every link refuses") {
        AddPair(0, peer, here, true);
        Ip({"route", "add", "default", "dev", "pmw0"});
        AddPair(1, peer, here, true);
    } else if (scenario == "three links") {
        AddPair(0, peer, here, true);
        Ip({"route", "add", "default", "dev", "pmw0"});
        AddPair(1, peer, here, true);
        AddPair(2, peer, here, false);
    } else if (scenario != "loopback only") {
        return {{"refused", "unknown scenario " + scenario}};
    }
    // Checked again now that the veths are here: nothing but them and loopback.
    if (const std::string why = BroadcastRefusal({"pmw0", "pmw2", "pmw4"}); !why.empty())
        return {{"refused", why}};

    std::map<int, std::string> peerInterfaces;
    std::optional<TDatagramReceiver> atPeer;
    {
        TInNamespace inPeer(peer, here);
        atPeer.emplace(INADDR_ANY, WakeOnLanPort);
        for (const char *name : {"pmw1", "pmw3", "pmw5"})
            if (const unsigned index = ::if_nametoindex(name))
                peerInterfaces[static_cast<int>(index)] = name;
    }
    TDatagramReceiver atSender(INADDR_ANY, WakeOnLanPort);
    if (!atPeer->Valid() || !atSender.Valid())
        throw SetupFailed{"cannot bind the receivers"};

    TResult result;
    result["route_error"] = std::to_string(BroadcastRouteError());

    TMemoryComputerList list;
    list.Add("A", MacA, true);
    list.Add("B", MacB, false);
    list.Add("C", MacC, true);
    TIdUDPClient client;
    // Deleting one end of a veth pair deletes both.
    std::vector<std::string> refusing;
    if (scenario == "first link refuses")
        refusing = {"pmw0"};
    else if (scenario == "every link refuses")
        refusing = {"pmw0", "pmw2"};
    TAfterStartWake deleting(client, [&] {
        for (const std::string &name : refusing)
            Ip({"link", "delete", name});
    });
    TRecordingSender counting;
    counting.ForwardTo(deleting);
    try {
        WakeSelectedComputers(list, counting);
        result["error"] = "";
    } catch (const EIdSocketError &e) {
        result["error"] = e.Message();
    }
    result["send_calls"] = std::to_string(counting.Attempts());

    std::map<std::string, std::string> perInterface;
    for (int wait = 3000; auto d = atPeer->Receive(wait); wait = 300) {
        const auto name = peerInterfaces.find(d->InterfaceIndex);
        perInterface[name == peerInterfaces.end() ? "?" : name->second] += Label(d->Payload);
    }
    std::string received;
    for (const auto &[name, labels] : perInterface)
        received += (received.empty() ? "" : " ") + name + ':' + labels;
    result["received"] = received;

    int atSenderCount = 0;
    while (atSender.Receive(300))
        ++atSenderCount;
    result["received_in_sender_namespace"] = std::to_string(atSenderCount);
    return result;
}

std::string Escaped(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCENARIO\n", argv[0]);
        return 2;
    }
    TResult result;
    try {
        if (FindIp().empty())
            throw SetupFailed{"no ip program"};
        result = RunScenario(argv[1]);
    } catch (const SetupFailed &e) {
        result = {{"setup_failed", e.reason}};
    }
    for (const auto &[key, value] : result)
        std::printf("%s=%s\n", key.c_str(), Escaped(value).c_str());
    return 0;
}
