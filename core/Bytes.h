#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Raw bytes that carry their own length: a zero byte is an ordinary byte. MAC addresses and
// datagram payloads are these; text is UTF-8 in std::string.
using TBytes = std::vector<std::uint8_t>;

// The bytes of a string literal or any char data, e.g. ToBytes("\x00\x1b"sv).
inline TBytes ToBytes(std::string_view chars)
{
    return TBytes(chars.begin(), chars.end());
}
