// Run by windows-netns.sh under Wine. Prints "key=value" lines ("\r", "\n" as \r, \n) and exits 0
// once it has reported; 2 on bad arguments.
//   guard            what the namespace guard says of the wineserver's network
//   broadcast        if the guard allows it (interfaces lo and pmw0 only): one selected computer
//                    00 11 22 33 44 55 woken, three magic packets to 255.255.255.255:9001
//   loopback PORT    one datagram "pellmora wine probe" to 127.0.0.1:PORT

#include "tests/support/MemoryComputerList.h"
#include "tests/support/NamespaceGuard.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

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

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc >= 2 ? argv[1] : "";
    try {
        if (mode == "guard" && argc == 2) {
            Report("refusal", BroadcastRefusal({"pmw0"}));
        } else if (mode == "broadcast" && argc == 2) {
            if (const std::string why = BroadcastRefusal({"pmw0"}); !why.empty()) {
                Report("refused", why);
                return 0;
            }
            TMemoryComputerList list;
            list.Add("PC", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, true);
            TIdUDPClient client;
            WakeSelectedComputers(list, client);
            Report("error", "");
        } else if (mode == "loopback" && argc == 3) {
            TIdUDPClient client;
            client.Send("127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[2])),
                        ToBytes("pellmora wine probe"));
            Report("error", "");
        } else {
            std::fprintf(stderr, "usage: %s guard | broadcast | loopback PORT\n", argv[0]);
            return 2;
        }
    } catch (const EIdSocketError &e) {
        Report("error", e.Message());
    }
    return 0;
}
