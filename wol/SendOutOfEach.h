#pragma once

#include "wol/UdpClient.h"

#include <optional>
#include <vector>

// One datagram out of each interface in turn: sendOutOf(index) gives nullopt when that interface
// took the datagram whole, or its failure. Returns when at least one interface took it, whatever
// the others did; throws the first interface's failure when none did. interfaces is not empty.
template <typename SendOutOf>
void SendOutOfEach(const std::vector<unsigned> &interfaces, SendOutOf &&sendOutOf)
{
    bool anyTook = false;
    std::optional<EIdSocketError> firstFailure;
    for (const unsigned index : interfaces) {
        std::optional<EIdSocketError> failure = sendOutOf(index);
        if (!failure)
            anyTook = true;
        else if (!firstFailure)
            firstFailure = std::move(failure);
    }
    if (!anyTook && firstFailure)
        throw *firstFailure;
}
