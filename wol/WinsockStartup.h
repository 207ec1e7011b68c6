#pragma once

#include "core/Errors.h"

#include <cstdint>

// The Windows Sockets 1.1 service the program starts before its main window and releases when it
// ends; nothing else uses it. Does nothing on other systems.
class TWinsockStartup
{
public:
    // Throws Exception "WSAStartup" when the service doesn't start at version major.minor.
    explicit TWinsockStartup(std::uint8_t major = 1, std::uint8_t minor = 1);
    ~TWinsockStartup();
    TWinsockStartup(const TWinsockStartup &) = delete;
    TWinsockStartup &operator=(const TWinsockStartup &) = delete;
};
