#include "settings/MacText.h"

#include "core/HexDigit.h"
#include "core/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The text as the UTF-16 units a Windows string holds: a character past U+FFFF counts twice (as
// a pair of surrogates, neither of them a hex digit). A byte that is not part of a well-formed
// UTF-8 character counts once, as U+FFFD.
std::u32string utf16Units(std::string_view text)
{
    std::u32string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = NextCodePoint(text, i);
        if (c > 0xFFFF) {
            units.push_back(0xD800);
            units.push_back(0xDC00);
        } else {
            units.push_back(c);
        }
    }
    return units;
}

// HexDigitValue of each byte, looked up: a stored MAC address is read at every load.
constexpr std::array<signed char, 256> HexByteValues = [] {
    std::array<signed char, 256> values{};
    for (std::size_t b = 0; b < values.size(); ++b)
        values[b] = static_cast<signed char>(HexDigitValue(static_cast<char32_t>(b)));
    return values;
}();

bool isHex(char32_t c)
{
    return HexDigitValue(c) >= 0;
}

// The forms people write by hand: six pairs split by ":" or "-", or three groups of four split by ".".
bool isHandWritten(const std::u32string &t)
{
    if (t.size() == 17 && (t[2] == U':' || t[2] == U'-')) {
        for (std::size_t i = 0; i < 17; ++i) {
            if (i % 3 == 2 ? t[i] != t[2] : !isHex(t[i]))
                return false;
        }
        return true;
    }
    if (t.size() == 14) {
        for (std::size_t i = 0; i < 14; ++i) {
            if (i == 4 || i == 9 ? t[i] != U'.' : !isHex(t[i]))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

std::string MacToHexString(std::span<const std::uint8_t> mac)
{
    std::string hex;
    MacToHexString(mac, hex);
    return hex;
}

std::string_view MacToHexString(std::span<const std::uint8_t> mac, std::string &buffer)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    buffer.resize(2 * mac.size());
    char *out = buffer.data();
    for (const std::uint8_t b : mac) {
        *out++ = Digits[b >> 4];
        *out++ = Digits[b & 0x0F];
    }
    return buffer;
}

TBytes HexStringToMac(std::string_view text)
{
    // Stored text is hex digits alone: each byte is one unit, so no copy is needed to read it.
    TBytes mac(text.size() / 2);
    int bad = text.size() % 2 != 0 ? HexByteValues[static_cast<unsigned char>(text.back())] : 0;
    std::uint8_t *const out = mac.data();
    for (std::size_t k = 0; k < mac.size(); ++k) {
        const int high = HexByteValues[static_cast<unsigned char>(text[2 * k])];
        const int low = HexByteValues[static_cast<unsigned char>(text[2 * k + 1])];
        bad |= high | low;
        out[k] = static_cast<std::uint8_t>((high & 0x0F) << 4 | (low & 0x0F));
    }
    if (bad >= 0)
        return mac;
    std::u32string digits = utf16Units(text);
    // Every hand-written form has a separator; stored text (plain hex) needs no pattern match.
    if (isHandWritten(digits))
        std::erase_if(digits, [](char32_t c) { return c == U':' || c == U'-' || c == U'.'; });

    mac.assign(digits.size() / 2, 0);
    for (std::size_t k = 0; k < mac.size(); ++k) {
        const int high = HexDigitValue(digits[2 * k]);
        const int low = HexDigitValue(digits[2 * k + 1]);
        if (high >= 0 && low >= 0)
            mac[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return mac;
}
