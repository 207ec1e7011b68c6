#pragma once

#include "core/Bytes.h"

#include <cstdint>
#include <span>

#include <string>
#include <string_view>

// A MAC address as text: the form the settings file stores, and how stored or hand-written text
// reads back as bytes.

// Two upper-case hex digits per byte, no separators; empty for no bytes.
std::string MacToHexString(std::span<const std::uint8_t> mac);
// The same text made in buffer, whose room a caller of many keeps from one address to the next.
std::string_view MacToHexString(std::span<const std::uint8_t> mac, std::string &buffer);
// (length / 2) bytes, length counted in characters, from pairs of hex digits of either case; an
// odd last character is ignored.
// "00:1B:21:3A:4F:5C", "00-1B-21-3A-4F-5C" and "001B.213A.4F5C" read as the six bytes they spell.
// A pair that is not two hex digits gives the byte 0.
TBytes HexStringToMac(std::string_view text);
