#pragma once

#include "core/Errors.h"
#include "wol/DatagramSender.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A socket call failed. Message: "Package Size Too Big.", "Not all bytes sent.",
// "Socket Error # <number>\r\n<description>", a host that is not a dotted quad, or, on Windows,
// "Error on loading Winsock2 library (WS2_32.DLL)". ErrorCode() is the system's number: errno on
// POSIX, the Windows Sockets number (WSAGetLastError) on Windows; 0 for a short send.
class EIdSocketError : public Exception
{
public:
    EIdSocketError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode)
    {}
    const char *ClassName() const noexcept override { return "EIdSocketError"; }
    int ErrorCode() const { return FErrorCode; }

    // The "Socket Error # N\r\nDescription" form for one of this system's socket error numbers
    // (errno on POSIX, WSAE* on Windows), in fixed English whatever the locale. A number without a
    // description of its own gives "Socket Error # N\r\n".
    static EIdSocketError FromSystemError(int error);

private:
    int FErrorCode;
};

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
