/*
 * Sends datagrams from one broadcast socket. Send parses the host as a dotted quad. For the
 * limited broadcast it goes out of each broadcast interface through SendThrough, which switches
 * the socket's outgoing interface only when the interface changes. Any other address, and a
 * broadcast with no interface listed, goes out as one routed sendto through interface 0. StartWake
 * caches the interface list that later broadcasts reuse.
 */
#include "wol/UdpClient.h"

#include "wol/BroadcastInterfaces.h"
#include "wol/SendOutOfEach.h"
#include "wol/SocketErrors.h"
#include "wol/SystemSocket.h"

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFF;

} // namespace

TIdUDPClient::TIdUDPClient() : FSocket(OpenBroadcastSocket()) {}

TIdUDPClient::~TIdUDPClient()
{
    CloseBroadcastSocket(FSocket);
}

void TIdUDPClient::StartWake()
{
    FWakeInterfaces = BroadcastInterfaces();
}

void TIdUDPClient::Send(const std::string &host, std::uint16_t port, const TBytes &payload)
{
    const std::optional<std::uint32_t> address = ParseDottedQuad(host);
    if (!address)
        throw NotADottedQuad(host, InvalidArgumentError);

    if (*address == LimitedBroadcast) {
        std::vector<unsigned> taken;
        const std::vector<unsigned> &interfaces =
            FWakeInterfaces ? *FWakeInterfaces : (taken = BroadcastInterfaces());
        if (!interfaces.empty())
            return SendOutOfEach(interfaces,
                                 [&](unsigned index) { return SendThrough(index, *address, port, payload); });
    }
    // Interface 0 hands the choice back to the routes, so after a fan-out the socket's option is
    // reset before this send.
    if (std::optional<EIdSocketError> failure = SendThrough(0, *address, port, payload))
        throw *failure;
}

std::optional<EIdSocketError> TIdUDPClient::SendThrough(unsigned interfaceIndex, std::uint32_t address,
                                                        std::uint16_t port, const TBytes &payload)
{
    // FOutgoingInterface changes only after the system took the option, so a failed switch is
    // tried again on the next send.
    if (interfaceIndex != FOutgoingInterface) {
        if (std::optional<EIdSocketError> failure = SetOutgoingInterface(FSocket, interfaceIndex))
            return failure;
        FOutgoingInterface = interfaceIndex;
    }
    return SendDatagram(FSocket, address, port, payload);
}

std::optional<std::uint32_t> TIdUDPClient::ParseDottedQuad(std::string_view host)
{
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        int digits = 0;
        unsigned value = 0;
        // The digits < 4 bound stops a long run such as "0001" at four digits, which the check
        // below rejects, so value cannot overflow.
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(host[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        if (++parts == 4)
            break;
        if (i >= host.size() || host[i] != '.')
            return std::nullopt;
        ++i;
    }
    if (i != host.size())
        return std::nullopt;
    return address;
}
