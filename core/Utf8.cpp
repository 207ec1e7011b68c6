#include "core/Utf8.h"

#include <utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

TUtf8Char DecodeUtf8Char(std::string_view text, std::size_t pos)
{
    constexpr TUtf8Char None{Replacement, 0};
    const auto at = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = at(pos);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return None;
    }
    if (text.size() - pos < length || at(pos + 1) < low || at(pos + 1) > high)
        return None;
    char32_t c = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t byte = at(pos + i);
        if (!isContinuation(byte))
            return None;
        c = c << 6 | (byte & 0x3Fu);
    }
    return {c, length};
}

std::size_t Utf8CharStart(std::string_view text, std::size_t pos)
{
    while (pos > 0 && isContinuation(static_cast<std::uint8_t>(text[pos])))
        --pos;
    return pos;
}

void AppendUtf8(std::string &out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = Replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t CodePointCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        NextCodePoint(text, pos);
    return count;
}

std::size_t AsciiPrefixLength(std::string_view text)
{
    // Nearly all of a settings file, and every name and value a load reads passes here: eight
    // bytes at a time.
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (word & 0x8080808080808080u)
            break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

bool IsValidUtf8(std::string_view text)
{
    // The runs of ASCII skipped, what lies between them goes to utfcpp's rule. No character's
    // sequence holds an ASCII byte, so each run of other bytes is valid on its own or not at all.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    while (!text.empty()) {
        text.remove_prefix(AsciiPrefixLength(text));
        const auto run =
            static_cast<std::size_t>(std::find_if(text.begin(), text.end(), ascii) - text.begin());
        if (!utf8::is_valid(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(run)))
            return false;
        text.remove_prefix(run);
    }
    return true;
}

std::string ToValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::size_t Utf8CutLength(std::string_view text, std::size_t max)
{
    if (text.size() <= max)
        return text.size();
    // text[max] is the first byte left out; a character it continues is left out whole.
    return Utf8CharStart(text, max);
}
