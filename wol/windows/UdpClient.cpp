#include "wol/SocketErrors.h"
#include "wol/windows/WindowsSockets.h"

#include <winsock2.h>

#include <climits>

namespace {

// Fixed English texts in the words of the POSIX side, so a message reads the same on both.
const char *WinsockDescription(int error)
{
    switch (error) {
    case WSAEINTR:
        return "Interrupted system call.";
    case WSAEBADF:
        return "Bad file number.";
    case WSAEACCES:
        return "Access denied.";
    case WSAEFAULT:
        return "Bad address.";
    case WSAEINVAL:
        return "Invalid argument.";
    case WSAEMFILE:
        return "Too many open files.";
    case WSAEWOULDBLOCK:
        return "Operation would block.";
    case WSAEINPROGRESS:
        return "Operation now in progress.";
    case WSAEALREADY:
        return "Operation already in progress.";
    case WSAENOTSOCK:
        return "Socket operation on non-socket.";
    case WSAEDESTADDRREQ:
        return "Destination address required.";
    case WSAEMSGSIZE:
        return "Message too long.";
    case WSAEPROTOTYPE:
        return "Protocol wrong type for socket.";
    case WSAENOPROTOOPT:
        return "Bad protocol option.";
    case WSAEPROTONOSUPPORT:
        return "Protocol not supported.";
    case WSAESOCKTNOSUPPORT:
        return "Socket type not supported.";
    case WSAEOPNOTSUPP:
        return "Operation not supported on socket.";
    case WSAEPFNOSUPPORT:
        return "Protocol family not supported.";
    case WSAEAFNOSUPPORT:
        return "Address family not supported by protocol family.";
    case WSAEADDRINUSE:
        return "Address already in use.";
    case WSAEADDRNOTAVAIL:
        return "Cannot assign requested address.";
    case WSAENETDOWN:
        return "Network is down.";
    case WSAENETUNREACH:
        return "Network is unreachable.";
    case WSAENETRESET:
        return "Net dropped connection or reset.";
    case WSAECONNABORTED:
        return "Software caused connection abort.";
    case WSAECONNRESET:
        return "Connection reset by peer.";
    case WSAENOBUFS:
        return "No buffer space available.";
    case WSAEISCONN:
        return "Socket is already connected.";
    case WSAENOTCONN:
        return "Socket is not connected.";
    case WSAESHUTDOWN:
        return "Cannot send or receive after socket is closed.";
    case WSAETOOMANYREFS:
        return "Too many references, cannot splice.";
    case WSAETIMEDOUT:
        return "Connection timed out.";
    case WSAECONNREFUSED:
        return "Connection refused.";
    case WSAELOOP:
        return "Too many levels of symbolic links.";
    case WSAENAMETOOLONG:
        return "Name too long.";
    case WSAEHOSTDOWN:
        return "Host is down.";
    case WSAEHOSTUNREACH:
        return "No route to host.";
    case WSAENOTEMPTY:
        return "Directory not empty.";
    case WSAEPROCLIM:
        return "Too many processes.";
    case WSAEUSERS:
        return "Too many users.";
    case WSAEDQUOT:
        return "Disk quota exceeded.";
    case WSAESTALE:
        return "Stale file handle.";
    case WSAEREMOTE:
        return "Too many levels of remote in path.";
    case WSASYSNOTREADY:
        return "Network subsystem is unavailable.";
    case WSAVERNOTSUPPORTED:
        return "Windows Sockets version not supported.";
    case WSANOTINITIALISED:
        return "Windows Sockets not initialised.";
    case WSAEDISCON:
        return "Graceful shutdown in progress.";
    case WSAHOST_NOT_FOUND:
        return "Host not found.";
    case WSATRY_AGAIN:
        return "Non-authoritative host not found.";
    case WSANO_RECOVERY:
        return "Non-recoverable error.";
    case WSANO_DATA:
        return "Valid name, no data record of requested type.";
    default:
        return "";
    }
}

// Started by the first client, released when the program ends.
void StartWindowsSockets2()
{
    static const TWindowsSockets2 started;
}

SOCKET OpenBroadcastSocket()
{
    StartWindowsSockets2();
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET)
        throw EIdSocketError::FromSystemError(::WSAGetLastError());
    const int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on) != 0) {
        const int error = ::WSAGetLastError();
        ::closesocket(s);
        throw EIdSocketError::FromSystemError(error);
    }
    return s;
}

} // namespace

EIdSocketError EIdSocketError::FromSystemError(int error)
{
    return SocketError(error, WinsockDescription(error));
}

TIdUDPClient::TIdUDPClient() : FSocket(OpenBroadcastSocket()) {}

TIdUDPClient::~TIdUDPClient()
{
    ::shutdown(FSocket, SD_SEND);
    ::closesocket(FSocket);
}

// No fallback for 255.255.255.255 as on POSIX: Windows keeps an on-link route for it on every
// interface, so it goes out without a default route. (Wine sends through Linux's sockets as they
// are, and fails there with WSAENETUNREACH.)
void TIdUDPClient::Send(const std::string &host, std::uint16_t port, const TBytes &payload)
{
    const std::optional<std::uint32_t> address = ParseDottedQuad(host);
    if (!address)
        throw NotADottedQuad(host, WSAEINVAL);
    // Far past any datagram; sendto's length is an int.
    if (payload.size() > INT_MAX)
        throw PackageSizeTooBig(WSAEMSGSIZE);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(*address);

    const int sent =
        ::sendto(FSocket, reinterpret_cast<const char *>(payload.data()), static_cast<int>(payload.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
    if (sent == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error == WSAEMSGSIZE)
            throw PackageSizeTooBig(error);
        throw EIdSocketError::FromSystemError(error);
    }
    if (sent != static_cast<int>(payload.size()))
        throw NotAllBytesSent();
}
