#include "wol/SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

namespace {

// Fixed English texts, so the message reads the same whatever the locale.
const char *ErrnoDescription(int error)
{
    switch (error) {
    case EPERM:
    case EACCES:
        return "Access denied.";
    case EINTR:
        return "Interrupted system call.";
    case EBADF:
        return "Bad file number.";
    case EFAULT:
        return "Bad address.";
    case EINVAL:
        return "Invalid argument.";
    case ENFILE:
        return "Too many open files in system.";
    case EMFILE:
        return "Too many open files.";
    case ENOMEM:
        return "Not enough memory.";
    case EPIPE:
        return "Broken pipe.";
    case EAGAIN:
        return "Operation would block.";
    case EINPROGRESS:
        return "Operation now in progress.";
    case EALREADY:
        return "Operation already in progress.";
    case ENOTSOCK:
        return "Socket operation on non-socket.";
    case EDESTADDRREQ:
        return "Destination address required.";
    case EMSGSIZE:
        return "Message too long.";
    case EPROTOTYPE:
        return "Protocol wrong type for socket.";
    case ENOPROTOOPT:
        return "Bad protocol option.";
    case EPROTONOSUPPORT:
        return "Protocol not supported.";
    case ESOCKTNOSUPPORT:
        return "Socket type not supported.";
    case EOPNOTSUPP:
        return "Operation not supported on socket.";
    case EPFNOSUPPORT:
        return "Protocol family not supported.";
    case EAFNOSUPPORT:
        return "Address family not supported by protocol family.";
    case EADDRINUSE:
        return "Address already in use.";
    case EADDRNOTAVAIL:
        return "Cannot assign requested address.";
    case ENETDOWN:
        return "Network is down.";
    case ENETUNREACH:
        return "Network is unreachable.";
    case ENETRESET:
        return "Net dropped connection or reset.";
    case ECONNABORTED:
        return "Software caused connection abort.";
    case ECONNRESET:
        return "Connection reset by peer.";
    case ENOBUFS:
        return "No buffer space available.";
    case EISCONN:
        return "Socket is already connected.";
    case ENOTCONN:
        return "Socket is not connected.";
    case ESHUTDOWN:
        return "Cannot send or receive after socket is closed.";
    case ETOOMANYREFS:
        return "Too many references, cannot splice.";
    case ETIMEDOUT:
        return "Connection timed out.";
    case ECONNREFUSED:
        return "Connection refused.";
    case ELOOP:
        return "Too many levels of symbolic links.";
    case ENAMETOOLONG:
        return "Name too long.";
    case EHOSTDOWN:
        return "Host is down.";
    case EHOSTUNREACH:
        return "No route to host.";
    default:
        return "";
    }
}

int OpenBroadcastSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EIdSocketError::FromSystemError(errno);
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        const int error = errno;
        ::close(fd);
        throw EIdSocketError::FromSystemError(error);
    }
    return fd;
}

EIdSocketError SendError(int error)
{
    if (error == EMSGSIZE)
        return PackageSizeTooBig(error);
    return EIdSocketError::FromSystemError(error);
}

// Up, broadcast-capable, non-loopback interfaces with an IPv4 address, each once.
std::set<unsigned> BroadcastInterfaces()
{
    std::set<unsigned> result;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_BROADCAST) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        if (const unsigned index = ::if_nametoindex(a->ifa_name))
            result.insert(index);
    }
    ::freeifaddrs(list);
    return result;
}

// Returns the bytes sent, or -1 with errno set. Naming the interface lets the kernel send a
// limited broadcast out of it without any route.
ssize_t SendOutOf(int fd, unsigned interfaceIndex, const sockaddr_in &to, const TBytes &payload)
{
    iovec data{const_cast<std::uint8_t *>(payload.data()), payload.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<sockaddr_in *>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr *header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = static_cast<int>(interfaceIndex);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);

    ssize_t sent;
    do
        sent = ::sendmsg(fd, &message, 0);
    while (sent < 0 && errno == EINTR);
    return sent;
}

// The kernel finds no route for 255.255.255.255 without a default route, though the local
// networks are right there; Windows sends such a broadcast out anyway.
void SendOutOfEachInterface(int fd, const sockaddr_in &to, const TBytes &payload)
{
    const std::set<unsigned> interfaces = BroadcastInterfaces();
    if (interfaces.empty())
        throw EIdSocketError::FromSystemError(ENETUNREACH);

    bool anyTook = false;
    std::optional<EIdSocketError> firstFailure;
    for (const unsigned index : interfaces) {
        const ssize_t sent = SendOutOf(fd, index, to, payload);
        if (sent == static_cast<ssize_t>(payload.size()))
            anyTook = true;
        else if (!firstFailure)
            firstFailure = sent < 0 ? SendError(errno) : NotAllBytesSent();
    }
    if (!anyTook)
        throw *firstFailure;
}

} // namespace

EIdSocketError EIdSocketError::FromSystemError(int error)
{
    return SocketError(error, ErrnoDescription(error));
}

TIdUDPClient::TIdUDPClient() : FSocket(static_cast<std::uintptr_t>(OpenBroadcastSocket())) {}

TIdUDPClient::~TIdUDPClient()
{
    const int fd = static_cast<int>(FSocket);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void TIdUDPClient::Send(const std::string &host, std::uint16_t port, const TBytes &payload)
{
    const std::optional<std::uint32_t> address = ParseDottedQuad(host);
    if (!address)
        throw NotADottedQuad(host, EINVAL);
    const int fd = static_cast<int>(FSocket);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(*address);

    ssize_t sent;
    do
        sent = ::sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                        sizeof to);
    while (sent < 0 && errno == EINTR);

    if (sent < 0) {
        const int error = errno;
        if (error == ENETUNREACH && *address == INADDR_BROADCAST)
            return SendOutOfEachInterface(fd, to, payload);
        throw SendError(error);
    }
    if (sent != static_cast<ssize_t>(payload.size()))
        throw NotAllBytesSent();
}
