#include "wol/windows/WindowsSockets.h"

#include "wol/WinsockStartup.h"

#include <winsock2.h>

// Starts Windows Sockets at one requested version and ties it to object lifetimes. Each class
// constructor calls StartWindowsSockets and throws on failure. Each destructor then makes the one
// matching WSACleanup.
int StartWindowsSockets(std::uint8_t major, std::uint8_t minor)
{
    WSADATA data{};
    const WORD version = MAKEWORD(major, minor);
    if (const int error = ::WSAStartup(version, &data))
        return error;
    // WSAStartup can succeed at a lower version than asked for, so the startup is undone before
    // reporting the mismatch.
    if (data.wVersion != version) {
        ::WSACleanup();
        return WSAVERNOTSUPPORTED;
    }
    return 0;
}

TWindowsSockets2::TWindowsSockets2(std::uint8_t major, std::uint8_t minor)
{
    if (const int error = StartWindowsSockets(major, minor))
        throw EIdSocketError("Error on loading Winsock2 library (WS2_32.DLL)", error);
}

TWindowsSockets2::~TWindowsSockets2()
{
    ::WSACleanup();
}

TWinsockStartup::TWinsockStartup(std::uint8_t major, std::uint8_t minor)
{
    // Unlike TWindowsSockets2, the error code is dropped.
    if (StartWindowsSockets(major, minor) != 0)
        throw Exception("WSAStartup");
}

TWinsockStartup::~TWinsockStartup()
{
    ::WSACleanup();
}
