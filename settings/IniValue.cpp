#include "settings/IniValue.h"

#include "settings/LegacyText.h"

#include <cstdint>

std::string_view IniText(std::string_view bytes)
{
    // What follows a NUL was never seen by readers that take the line as a C string.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::size_t from = 0;
    std::size_t to = bytes.size();
    while (from < to && IsIniBlank(bytes[from]))
        ++from;
    while (to > from && IsIniBlank(bytes[to - 1]))
        --to;
    return bytes.substr(from, to - from);
}

std::string_view IniValueText(std::string_view bytes)
{
    std::string_view value = IniText(bytes);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::size_t Utf8CharLength(std::string_view bytes, std::size_t pos)
{
    const auto at = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t b = at(pos);
    if (b < 0x80)
        return 1;
    std::size_t length;
    std::uint8_t low = 0x80; // range of the second byte
    std::uint8_t high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // overlong
        else if (b == 0xED)
            high = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    if (at(pos + 1) < low || at(pos + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((at(pos + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Runs of ASCII, nearly all of a settings file, eight bytes at a time.
        while (pos + 8 <= bytes.size()) {
            std::uint64_t word = 0;
            for (std::size_t i = 0; i < 8; ++i)
                word |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[pos + i])) << (8 * i);
            if (word & 0x8080808080808080u)
                break;
            pos += 8;
        }
        if (pos >= bytes.size())
            break;
        const std::size_t length = Utf8CharLength(bytes, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::size_t Utf8CutLength(std::string_view bytes, std::size_t max)
{
    if (bytes.size() <= max)
        return bytes.size();
    std::size_t cut = max;
    // bytes[cut] is the first byte left out; back off while it continues a character.
    while (cut > 0 && (static_cast<std::uint8_t>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::string DecodeIniValue(std::string_view bytes, std::size_t max)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes.substr(0, Utf8CutLength(bytes, max)));
    return LegacyToUtf8(bytes, max);
}

std::string ToValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Utf8CharLength(bytes, pos);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(bytes.substr(pos, length));
            pos += length;
        }
    }
    return out;
}
