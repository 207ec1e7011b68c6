#pragma once

#include "wol/DatagramSender.h"
#include "wol/SocketErrors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An IPv4 UDP socket opened at construction with SO_BROADCAST set to 1 and never bound; shut down
// for sending and closed at destruction. On Windows the first client starts Windows Sockets 2.2
// for the rest of the run.
class TIdUDPClient : public IDatagramSender
{
public:
    TIdUDPClient(); // throws EIdSocketError
    ~TIdUDPClient() override;
    TIdUDPClient(const TIdUDPClient &) = delete;
    TIdUDPClient &operator=(const TIdUDPClient &) = delete;

    // Takes the list of interfaces that broadcasts go out of until the next StartWake, so a
    // network that came up since the last wake counts.
    void StartWake() override;

    // One datagram, whole or not at all. Throws EIdSocketError for a host that is not a dotted
    // quad (nothing is sent then) and for a failed send.
    //
    // To 255.255.255.255 the datagram goes out of each of the wake's BroadcastInterfaces (taken
    // for this send alone before any StartWake), from this one socket, since a routed broadcast
    // leaves through one interface only. It counts as sent when at least one interface took it
    // whole; when none did, the first one's failure is thrown. With no such interface it is one
    // routed sendto, as to any other host.
    void Send(const std::string &host, std::uint16_t port, const TBytes &payload) override;

    // The IPv4 address a dotted quad spells, in host byte order ("1.2.3.4" gives 0x01020304):
    // exactly four ASCII decimal numbers 0..255 of one to three digits, joined by single points,
    // nothing else around them. "255.255.255.255" is an ordinary address. nullopt otherwise.
    static std::optional<std::uint32_t> ParseDottedQuad(std::string_view host);

private:
    // Sends out of the interface given, 0 for the route's, setting the socket's outgoing
    // interface first where it is another. nullopt when the system took the datagram whole.
    std::optional<EIdSocketError> SendThrough(unsigned interfaceIndex, std::uint32_t address,
                                              std::uint16_t port, const TBytes &payload);

    // A file descriptor on POSIX, a SOCKET on Windows.
    const std::uintptr_t FSocket;
    // The interface the socket's datagrams leave through now; 0 for the routes.
    unsigned FOutgoingInterface = 0;
    // The interfaces of the current wake, from StartWake.
    std::optional<std::vector<unsigned>> FWakeInterfaces;
};
