#pragma once

#include "core/Bytes.h"
#include "wol/UdpClient.h"

#include <cstdint>
#include <optional>

// The socket calls of one system (wol/posix or wol/windows), each failure already in the client's
// words. A socket is a file descriptor on POSIX, a SOCKET on Windows.

// An IPv4 UDP socket with SO_BROADCAST set to 1, not bound. Throws EIdSocketError.
std::uintptr_t OpenBroadcastSocket();

// Shuts the socket down for sending and closes it.
void CloseBroadcastSocket(std::uintptr_t socket);

// From now on the socket's datagrams leave through this interface (IP_UNICAST_IF, the index in
// network byte order), a limited broadcast too, route or none; 0 gives them back to the routes.
// nullopt when the system took it.
std::optional<EIdSocketError> SetOutgoingInterface(std::uintptr_t socket, unsigned interfaceIndex);

// One sendto of the whole payload to address:port (host byte order), no flags. nullopt when the
// system took every byte; "Package Size Too Big." for a datagram too long, "Not all bytes sent."
// for a part, the "Socket Error # ..." form otherwise.
std::optional<EIdSocketError> SendDatagram(std::uintptr_t socket, std::uint32_t address, std::uint16_t port,
                                           const TBytes &payload);

// This system's number for an invalid argument (EINVAL, WSAEINVAL).
extern const int InvalidArgumentError;
