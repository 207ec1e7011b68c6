#pragma once

#include "wol/UdpClient.h"

#include <optional>
#include <string>

// Shared by the portable cases and each system's own.

// This system's number for a datagram that is too long: EMSGSIZE or WSAEMSGSIZE.
extern const int MessageTooLongError;

// Runs a send (or anything that throws EIdSocketError) and gives back the message it failed with,
// or nullopt when it went through.
template <typename F> std::optional<std::string> FailureOf(F &&send)
{
    try {
        send();
    } catch (const EIdSocketError &e) {
        return e.Message();
    }
    return std::nullopt;
}
