// Run by windows-netns.sh under Wine. Prints "key=value" lines ("\r", "\n" as \r, \n) and exits 0
// once it has reported; 2 on bad arguments.
//   guard                what the namespace guard says of the wineserver's network
//   broadcast [HOLD]     if the guard allows it (interfaces lo, pmw0, pmw2 and pmw4 only): rows A,
//                        B, C, A and C selected, woken: three magic packets each to
//                        255.255.255.255:9001. With HOLD (a Unix path), it prints "taken=" once the
//                        client has taken the wake's interfaces and waits for that file before it
//                        sends, so the test can take links away in between.
//   loopback PORT        one datagram "pellmora wine probe" to 127.0.0.1:PORT

#include "tests/support/MemoryComputerList.h"
#include "tests/support/NamespaceGuard.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Report(const char *key, const std::string &value)
{
    std::string escaped;
    for (const char c : value)
        escaped += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    std::printf("%s=%s\n", key, escaped.c_str());
    std::fflush(stdout);
}

// After the client's StartWake, reports and waits (up to a minute) for the hold file.
class THoldingSender : public IDatagramSender
{
public:
    THoldingSender(IDatagramSender &inner, std::string hold) : FInner(inner), FHold(std::move(hold)) {}
    void StartWake() override
    {
        FInner.StartWake();
        if (FHold.empty())
            return;
        Report("taken", "");
        std::wstring path = L"\\\\?\\unix";
        for (const char c : FHold)
            path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
        for (int i = 0; i < 1200 && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            ::Sleep(50);
    }
    void Send(const std::string &host, std::uint16_t port, const TBytes &payload) override
    {
        FInner.Send(host, port, payload);
    }

private:
    IDatagramSender &FInner;
    const std::string FHold;
};

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    try {
        if (mode == "guard" && argc == 2) {
            Report("refusal", BroadcastRefusal({"pmw0"}));
        } else if (mode == "broadcast" && (argc == 2 || argc == 3)) {
            if (const std::string why = BroadcastRefusal({"pmw0", "pmw2", "pmw4"}); !why.empty()) {
                Report("refused", why);
                return 0;
            }
            TMemoryComputerList list;
            list.Add("A", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, true);
            list.Add("B", {0x00, 0x11, 0x22, 0x33, 0x44, 0x66}, false);
            list.Add("C", {0x00, 0x11, 0x22, 0x33, 0x44, 0x77}, true);
            TIdUDPClient client;
            THoldingSender holding(client, argc == 3 ? argv[2] : "");
            WakeSelectedComputers(list, holding);
            Report("error", "");
        } else if (mode == "loopback" && argc == 3) {
            TIdUDPClient client;
            client.Send("127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[2])),
                        ToBytes("pellmora wine probe"));
            Report("error", "");
        } else {
            std::fprintf(stderr, "usage: %s guard | broadcast [HOLD] | loopback PORT\n", argv[0]);
            return 2;
        }
    } catch (const EIdSocketError &e) {
        Report("error", e.Message());
    }
    return 0;
}
