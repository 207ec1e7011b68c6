#pragma once

#include "core/Bytes.h"

#include <cstdint>
#include <optional>

// A UDP socket for tests to catch what a client sends. It never waits longer than it is told.
// On POSIX it reports the interface each datagram came in on.
class TDatagramReceiver
{
public:
    struct Datagram
    {
        TBytes Payload;
        // The receiving interface's index; 0 on Windows, where it isn't asked for.
        int InterfaceIndex = 0;
    };

    // Binds to address:port (host byte order; port 0 picks a free one). Valid() says whether it worked.
    TDatagramReceiver(std::uint32_t address, std::uint16_t port);
    ~TDatagramReceiver();
    TDatagramReceiver(const TDatagramReceiver &) = delete;
    TDatagramReceiver &operator=(const TDatagramReceiver &) = delete;

    bool Valid() const { return FBound; }
    std::uint16_t Port() const { return FPort; }

    // The next datagram, whole (larger than any UDP payload can be), or nullopt after timeoutMs.
    std::optional<Datagram> Receive(int timeoutMs);

private:
    // A file descriptor on POSIX, a SOCKET on Windows; all ones when none could be made.
    std::uintptr_t FSocket;
    bool FBound = false;
    std::uint16_t FPort = 0;
};
