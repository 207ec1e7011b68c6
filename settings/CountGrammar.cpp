/*
 * Parses a signed decimal or hex integer in one pass. It skips spaces, takes a sign and a hex
 * marker, then accumulates digits in 64 bits while counting significant ones. Hex is narrowed as a
 * wrapped 32-bit pattern, decimal with a range check.
 */
#include "settings/CountGrammar.h"

#include "core/HexDigit.h"

#include <climits>
#include <cstdint>

std::optional<int> TryStrToInt(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        base = 16;
        pos += 1;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    // Empty text, or a sign or marker with nothing after it (such as "0x"), fails.
    if (pos >= text.size())
        return std::nullopt;

    std::uint64_t value = 0;
    int significant = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigitValue(text[pos]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        if (value == 0 && digit == 0)
            continue; // leading zeros don't count towards the limits
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Ten decimal or eight hex significant digits fit easily in 64 bits. "9999999999" passes
        // here and fails the INT_MAX check below.
        if (++significant > (base == 16 ? 8 : 10))
            return std::nullopt;
    }

    if (base == 16) {
        // A 32-bit pattern: eight digits with the top bit set are negative.
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<int>(pattern);
    }
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    // "-2147483648" is accepted, since the magnitude is negated before this check.
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return std::nullopt;
    return static_cast<int>(signedValue);
}
