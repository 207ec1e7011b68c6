#pragma once

#include "core/Bytes.h"

#include <cstdint>
#include <string>

// Sends one datagram. Throws on failure (see EIdSocketError); returns once the system took it.
class IDatagramSender
{
public:
    virtual ~IDatagramSender() = default;

    // Called once per wake, before its first datagram: a sender that looks at the system's
    // networks takes them afresh here. Does nothing unless the sender needs it.
    virtual void StartWake() {}

    virtual void Send(const std::string &host, std::uint16_t port, const TBytes &payload) = 0;
};
