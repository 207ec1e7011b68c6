/*
 * Builds the magic packet for each selected computer and sends it three times. The sender's
 * StartWake is called only once, just before the first selected row.
 */
#include "wol/WakeOnLan.h"

TBytes BuildMagicPacket(const TBytes &mac)
{
    // For a six-byte MAC: 6 + 16 * 6 = 102 bytes.
    TBytes packet(6, 0xFF);
    packet.reserve(6 + 16 * mac.size());
    for (int copy = 0; copy < 16; ++copy)
        packet.insert(packet.end(), mac.begin(), mac.end());
    return packet;
}

void WakeSelectedComputers(const IComputerList &list, IDatagramSender &sender)
{
    const std::string host = WakeOnLanHost;
    const int count = list.Count();
    bool started = false;
    for (int i = 0; i < count; ++i) {
        if (!list.Selected(i))
            continue;
        if (!started) {
            sender.StartWake();
            started = true;
        }
        const TBytes packet = BuildMagicPacket(list.Record(i)->MacAddress);
        for (int copy = 0; copy < 3; ++copy)
            sender.Send(host, WakeOnLanPort, packet);
    }
}
