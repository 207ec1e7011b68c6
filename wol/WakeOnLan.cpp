#include "wol/WakeOnLan.h"

QByteArray BuildMagicPacket(const QByteArray &mac)
{
    QByteArray packet(6, '\xFF');
    packet.reserve(6 + 16 * mac.size());
    for (int copy = 0; copy < 16; ++copy)
        packet.append(mac);
    return packet;
}

void WakeSelectedComputers(const IComputerList &list, IDatagramSender &sender)
{
    const QString host = QString::fromLatin1(WakeOnLanHost);
    const int count = list.Count();
    for (int i = 0; i < count; ++i) {
        if (!list.Selected(i))
            continue;
        const QByteArray packet = BuildMagicPacket(list.Record(i)->MacAddress);
        for (int copy = 0; copy < 3; ++copy)
            sender.Send(host, WakeOnLanPort, packet);
    }
}
