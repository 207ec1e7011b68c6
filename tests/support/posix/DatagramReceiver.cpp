/*
 * An IPv4 UDP socket is opened with packet info turned on, bound, and asked for the port it really
 * got; Receive polls up to the timeout, then reads one datagram and takes its arrival interface
 * from the control data.
 */
#include "tests/support/DatagramReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// All ones marks a missing socket; the destructor closes any other value.
constexpr std::uintptr_t NoSocket = ~std::uintptr_t{0};

} // namespace

TDatagramReceiver::TDatagramReceiver(std::uint32_t address, std::uint16_t port) : FSocket(NoSocket)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    FSocket = static_cast<std::uintptr_t>(fd);
    // IP_PKTINFO asks the kernel to attach the receiving interface to each datagram; if this
    // fails, InterfaceIndex simply stays 0.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    // getsockname overwrites local, so with port 0 FPort becomes the port the system picked; if
    // bind fails, FPort keeps the requested port.
    socklen_t length = sizeof local;
    FBound = ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
             ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) == 0;
    FPort = ntohs(local.sin_port);
}

TDatagramReceiver::~TDatagramReceiver()
{
    if (FSocket != NoSocket)
        ::close(static_cast<int>(FSocket));
}

std::optional<TDatagramReceiver::Datagram> TDatagramReceiver::Receive(int timeoutMs)
{
    if (!FBound)
        return std::nullopt;
    const int fd = static_cast<int>(FSocket);
    pollfd p{fd, POLLIN, 0};
    // A timeout or an error, anything but one ready descriptor, gives nullopt.
    if (::poll(&p, 1, timeoutMs) != 1)
        return std::nullopt;
    TBytes buffer(70000);
    iovec data{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_DONTWAIT keeps the read from blocking even if the readiness poll reported no longer
    // holds.
    const ssize_t size = ::recvmsg(fd, &message, MSG_DONTWAIT);
    if (size < 0)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(size));
    Datagram result;
    result.Payload = std::move(buffer);
    for (cmsghdr *h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
        if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(h), sizeof info);
            result.InterfaceIndex = info.ipi_ifindex;
        }
    }
    return result;
}
