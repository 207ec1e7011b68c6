#pragma once

#include "wol/UdpClient.h"

#include <cstdint>

// Windows Sockets at one version, started for as long as the object lives (WSAStartup, then
// WSACleanup). Throws EIdSocketError "Error on loading Winsock2 library (WS2_32.DLL)", with the
// WSAStartup error, when the library doesn't start or can't give exactly that version.
class TWindowsSockets2
{
public:
    explicit TWindowsSockets2(std::uint8_t major = 2, std::uint8_t minor = 2);
    ~TWindowsSockets2();
    TWindowsSockets2(const TWindowsSockets2 &) = delete;
    TWindowsSockets2 &operator=(const TWindowsSockets2 &) = delete;
};

// WSAStartup at major.minor: 0 when it started with exactly that version (and then needs one
// WSACleanup), the error otherwise (and then needs none).
int StartWindowsSockets(std::uint8_t major, std::uint8_t minor);
