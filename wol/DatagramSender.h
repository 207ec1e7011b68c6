#pragma once

#include "core/Bytes.h"

#include <cstdint>
#include <string>

// Sends one datagram. Throws on failure (see EIdSocketError); returns once the system took it.
class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;
    virtual void Send(const std::string &host, std::uint16_t port, const TBytes &payload) = 0;
};
