/*
 * POSIX side of the socket calls. Sockets are file descriptors carried in a uintptr_t. errno
 * values are mapped through ErrnoMeanings onto the shared failure words. Opening throws, while
 * setting the interface and sending return their failure for the caller to collect.
 */
#include "wol/SocketErrors.h"
#include "wol/SystemSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using enum TSocketFailure;

// Only numbers listed here get words; any other errno gives the bare "Socket Error # N\r\n" form.
constexpr TSocketErrorMeaning ErrnoMeanings[] = {
    {EPERM, AccessDenied},
    {EACCES, AccessDenied},
    {EINTR, Interrupted},
    {EBADF, BadFileNumber},
    {EFAULT, BadAddress},
    {EINVAL, InvalidArgument},
    {ENFILE, TooManyOpenFilesInSystem},
    {EMFILE, TooManyOpenFiles},
    {ENOMEM, NotEnoughMemory},
    {EPIPE, BrokenPipe},
    {EAGAIN, WouldBlock},
    {EINPROGRESS, NowInProgress},
    {EALREADY, AlreadyInProgress},
    {ENOTSOCK, NotASocket},
    {EDESTADDRREQ, DestinationRequired},
    {EMSGSIZE, MessageTooLong},
    {EPROTOTYPE, WrongProtocolType},
    {ENOPROTOOPT, BadProtocolOption},
    {EPROTONOSUPPORT, ProtocolNotSupported},
    {ESOCKTNOSUPPORT, SocketTypeNotSupported},
    {EOPNOTSUPP, OperationNotSupported},
    {EPFNOSUPPORT, ProtocolFamilyNotSupported},
    {EAFNOSUPPORT, AddressFamilyNotSupported},
    {EADDRINUSE, AddressInUse},
    {EADDRNOTAVAIL, AddressNotAvailable},
    {ENETDOWN, NetworkDown},
    {ENETUNREACH, NetworkUnreachable},
    {ENETRESET, NetworkReset},
    {ECONNABORTED, ConnectionAborted},
    {ECONNRESET, ConnectionReset},
    {ENOBUFS, NoBufferSpace},
    {EISCONN, AlreadyConnected},
    {ENOTCONN, NotConnected},
    {ESHUTDOWN, Shutdown},
    {ETOOMANYREFS, TooManyReferences},
    {ETIMEDOUT, TimedOut},
    {ECONNREFUSED, ConnectionRefused},
    {ELOOP, SymbolicLinkLoop},
    {ENAMETOOLONG, NameTooLong},
    {EHOSTDOWN, HostDown},
    {EHOSTUNREACH, HostUnreachable},
};

} // namespace

const int InvalidArgumentError = EINVAL;

EIdSocketError EIdSocketError::FromSystemError(int error)
{
    return SocketError(error, ErrnoMeanings);
}

std::uintptr_t OpenBroadcastSocket()
{
    // SOCK_CLOEXEC keeps the descriptor from passing into programs this process starts with exec.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EIdSocketError::FromSystemError(errno);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(fd);
        throw EIdSocketError::FromSystemError(error);
    }
    return static_cast<std::uintptr_t>(fd);
}

void CloseBroadcastSocket(std::uintptr_t socket)
{
    // The cast back to int is exact, because OpenBroadcastSocket stored a non-negative int.
    // Results of shutdown and close are ignored, so closing never throws.
    const int fd = static_cast<int>(socket);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// Linux has the option Windows has, for the same index in network byte order.
std::optional<EIdSocketError> SetOutgoingInterface(std::uintptr_t socket, unsigned interfaceIndex)
{
    // The option takes the index in network byte order; index 0 lets the routes choose again.
    const std::uint32_t index = htonl(interfaceIndex);
    if (::setsockopt(static_cast<int>(socket), IPPROTO_IP, IP_UNICAST_IF, &index, sizeof index) != 0)
        return EIdSocketError::FromSystemError(errno);
    return std::nullopt;
}

std::optional<EIdSocketError> SendDatagram(std::uintptr_t socket, std::uint32_t address, std::uint16_t port,
                                           const TBytes &payload)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);

    ssize_t sent;
    // A sendto interrupted by a signal (EINTR) is repeated; any other failure ends the loop.
    do
        sent = ::sendto(static_cast<int>(socket), payload.data(), payload.size(), 0,
                        reinterpret_cast<const sockaddr *>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);

    if (sent < 0) {
        const int error = errno;
        // EMSGSIZE gets its own fixed text in place of the table's "Message too long.".
        if (error == EMSGSIZE)
            return PackageSizeTooBig(error);
        return EIdSocketError::FromSystemError(error);
    }
    // A short count is reported as a failure rather than counted as sent, keeping the
    // whole-or-nothing rule of Send.
    if (sent != static_cast<ssize_t>(payload.size()))
        return NotAllBytesSent();
    return std::nullopt;
}
