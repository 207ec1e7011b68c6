#pragma once

#include <optional>
#include <string_view>

// Parses a "ComputerCount"-style number: optional leading spaces, optional sign, then decimal digits
// or hex digits after "$", "x", "X", "0x" or "0X" (at most 8 significant hex digits, read as a 32-bit
// pattern). Nothing may follow. Returns nothing for any other text or a value out of 32-bit range.
std::optional<int> TryStrToInt(std::string_view text);
