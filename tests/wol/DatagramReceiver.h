#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>

// A UDP socket for tests to catch what the client sends. It reports the interface each datagram
// came in on, and never waits longer than it is told.
class TDatagramReceiver
{
public:
    struct Datagram
    {
        QByteArray payload;
        int interfaceIndex = 0;
    };

    // Binds to address:port (host byte order; port 0 picks a free one). Valid() says whether it worked.
    TDatagramReceiver(std::uint32_t address, std::uint16_t port)
        : FSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        if (FSocket < 0)
            return;
        const int on = 1;
        ::setsockopt(FSocket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(address);
        socklen_t length = sizeof local;
        FBound = ::bind(FSocket, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
                 ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&local), &length) == 0;
        FPort = ntohs(local.sin_port);
    }
    ~TDatagramReceiver()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    TDatagramReceiver(const TDatagramReceiver &) = delete;
    TDatagramReceiver &operator=(const TDatagramReceiver &) = delete;

    bool Valid() const { return FBound; }
    std::uint16_t Port() const { return FPort; }

    // The next datagram, whole (larger than any UDP payload can be), or nullopt after timeoutMs.
    std::optional<Datagram> Receive(int timeoutMs)
    {
        pollfd p{FSocket, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        QByteArray buffer(70000, '\0');
        iovec data{buffer.data(), static_cast<size_t>(buffer.size())};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(FSocket, &message, MSG_DONTWAIT);
        if (size < 0)
            return std::nullopt;
        Datagram result;
        result.payload = buffer.left(size);
        for (cmsghdr *h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
            if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                memcpy(&info, CMSG_DATA(h), sizeof info);
                result.interfaceIndex = info.ipi_ifindex;
            }
        }
        return result;
    }

private:
    const int FSocket;
    bool FBound = false;
    std::uint16_t FPort = 0;
};
