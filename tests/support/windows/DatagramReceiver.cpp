/*
 * Binds a UDP socket to the given IPv4 address and port, and each Receive call returns at most one
 * datagram within a timeout. If any setup step fails, the object stays unbound and Receive returns
 * nothing.
 */
#include "tests/support/DatagramReceiver.h"

#include <winsock2.h>

TDatagramReceiver::TDatagramReceiver(std::uint32_t address, std::uint16_t port) : FSocket(INVALID_SOCKET)
{
    // Balanced by the destructor's WSACleanup; Windows Sockets counts the starts.
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_DGRAM, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        ::WSACleanup();
        return;
    }
    FSocket = s;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    // With port 0 the system picks a free port, and getsockname reads it back into local so FPort
    // reports it.
    int length = sizeof local;
    FBound = ::bind(s, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0 &&
             ::getsockname(s, reinterpret_cast<sockaddr *>(&local), &length) == 0;
    FPort = ntohs(local.sin_port);
}

TDatagramReceiver::~TDatagramReceiver()
{
    if (FSocket != INVALID_SOCKET) {
        ::closesocket(FSocket);
        ::WSACleanup();
    }
}

std::optional<TDatagramReceiver::Datagram> TDatagramReceiver::Receive(int timeoutMs)
{
    if (!FBound)
        return std::nullopt;
    WSAPOLLFD p{FSocket, POLLRDNORM, 0};
    // A timeout (0) and a poll error (SOCKET_ERROR) both give no datagram.
    if (::WSAPoll(&p, 1, timeoutMs) != 1)
        return std::nullopt;
    // The buffer is larger than any UDP datagram can be, so recv never cuts one short.
    TBytes buffer(70000);
    const int size =
        ::recv(FSocket, reinterpret_cast<char *>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (size == SOCKET_ERROR)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(size));
    Datagram result;
    result.Payload = std::move(buffer);
    return result;
}
