/*
 * Windows side of the socket calls. SOCKET handles are carried in a uintptr_t, and WSAGetLastError
 * numbers are mapped through WinsockMeanings onto the shared words. Windows Sockets 2 is started
 * by a function-local static on the first OpenBroadcastSocket. Opening throws; setting the
 * interface and sending return their failure.
 */
#include "wol/SocketErrors.h"
#include "wol/SystemSocket.h"
#include "wol/windows/WindowsSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

namespace {

using enum TSocketFailure;

// Longer than the POSIX table: it adds the Windows Sockets numbers, such as WSASYSNOTREADY and the
// name-lookup ones, and maps them onto the same shared words.
constexpr TSocketErrorMeaning WinsockMeanings[] = {
    {WSAEINTR, Interrupted},
    {WSAEBADF, BadFileNumber},
    {WSAEACCES, AccessDenied},
    {WSAEFAULT, BadAddress},
    {WSAEINVAL, InvalidArgument},
    {WSAEMFILE, TooManyOpenFiles},
    {WSAEWOULDBLOCK, WouldBlock},
    {WSAEINPROGRESS, NowInProgress},
    {WSAEALREADY, AlreadyInProgress},
    {WSAENOTSOCK, NotASocket},
    {WSAEDESTADDRREQ, DestinationRequired},
    {WSAEMSGSIZE, MessageTooLong},
    {WSAEPROTOTYPE, WrongProtocolType},
    {WSAENOPROTOOPT, BadProtocolOption},
    {WSAEPROTONOSUPPORT, ProtocolNotSupported},
    {WSAESOCKTNOSUPPORT, SocketTypeNotSupported},
    {WSAEOPNOTSUPP, OperationNotSupported},
    {WSAEPFNOSUPPORT, ProtocolFamilyNotSupported},
    {WSAEAFNOSUPPORT, AddressFamilyNotSupported},
    {WSAEADDRINUSE, AddressInUse},
    {WSAEADDRNOTAVAIL, AddressNotAvailable},
    {WSAENETDOWN, NetworkDown},
    {WSAENETUNREACH, NetworkUnreachable},
    {WSAENETRESET, NetworkReset},
    {WSAECONNABORTED, ConnectionAborted},
    {WSAECONNRESET, ConnectionReset},
    {WSAENOBUFS, NoBufferSpace},
    {WSAEISCONN, AlreadyConnected},
    {WSAENOTCONN, NotConnected},
    {WSAESHUTDOWN, Shutdown},
    {WSAETOOMANYREFS, TooManyReferences},
    {WSAETIMEDOUT, TimedOut},
    {WSAECONNREFUSED, ConnectionRefused},
    {WSAELOOP, SymbolicLinkLoop},
    {WSAENAMETOOLONG, NameTooLong},
    {WSAEHOSTDOWN, HostDown},
    {WSAEHOSTUNREACH, HostUnreachable},
    {WSAENOTEMPTY, DirectoryNotEmpty},
    {WSAEPROCLIM, TooManyProcesses},
    {WSAEUSERS, TooManyUsers},
    {WSAEDQUOT, DiskQuotaExceeded},
    {WSAESTALE, StaleFileHandle},
    {WSAEREMOTE, RemoteLevels},
    {WSASYSNOTREADY, SubsystemUnavailable},
    {WSAVERNOTSUPPORTED, VersionNotSupported},
    {WSANOTINITIALISED, NotInitialised},
    {WSAEDISCON, GracefulShutdown},
    {WSAHOST_NOT_FOUND, HostNotFound},
    {WSATRY_AGAIN, TryAgain},
    {WSANO_RECOVERY, NoRecovery},
    {WSANO_DATA, NoData},
};

// Started by the first client, released when the program ends.
void StartWindowsSockets2()
{
    // Built once, on the first call, and destroyed at program exit. If building it throws, the
    // exception leaves OpenBroadcastSocket and the next call tries again.
    static const TWindowsSockets2 started;
}

} // namespace

const int InvalidArgumentError = WSAEINVAL;

EIdSocketError EIdSocketError::FromSystemError(int error)
{
    return SocketError(error, WinsockMeanings);
}

std::uintptr_t OpenBroadcastSocket()
{
    // Must come before WSASocketW, which fails with WSANOTINITIALISED until Windows Sockets is
    // started.
    StartWindowsSockets2();
    // WSA_FLAG_NO_HANDLE_INHERIT keeps the socket handle from passing to child processes, like
    // SOCK_CLOEXEC on POSIX.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        throw EIdSocketError::FromSystemError(::WSAGetLastError());
    const int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on) != 0) {
        // The error is read before closesocket, which can change it.
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw EIdSocketError::FromSystemError(error);
    }
    return s;
}

void CloseBroadcastSocket(std::uintptr_t socket)
{
    ::shutdown(socket, SD_SEND);
    ::closesocket(socket);
}

// WSASendMsg with IN_PKTINFO would name the interface per datagram, but Wine takes it and sends
// by the route all the same; IP_UNICAST_IF it follows.
std::optional<EIdSocketError> SetOutgoingInterface(std::uintptr_t socket, unsigned interfaceIndex)
{
    // The same network byte order as on POSIX; 0 gives the choice back to the routes.
    const DWORD index = ::htonl(interfaceIndex);
    if (::setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char *>(&index),
                     sizeof index) != 0)
        return EIdSocketError::FromSystemError(::WSAGetLastError());
    return std::nullopt;
}

std::optional<EIdSocketError> SendDatagram(std::uintptr_t socket, std::uint32_t address, std::uint16_t port,
                                           const TBytes &payload)
{
    // Far past any datagram; sendto's length is an int.
    if (payload.size() > INT_MAX)
        return PackageSizeTooBig(WSAEMSGSIZE);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);

    const int sent =
        ::sendto(socket, reinterpret_cast<const char *>(payload.data()), static_cast<int>(payload.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // Only on SOCKET_ERROR does WSAGetLastError hold this call's failure.
    if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        // WSAEMSGSIZE gets the fixed "Package Size Too Big." text in place of the table's words.
        if (error == WSAEMSGSIZE)
            return PackageSizeTooBig(error);
        return EIdSocketError::FromSystemError(error);
    }
    // The cast is exact because the size was checked against INT_MAX above; a short count is
    // reported as NotAllBytesSent.
    if (sent != static_cast<int>(payload.size()))
        return NotAllBytesSent();
    return std::nullopt;
}
