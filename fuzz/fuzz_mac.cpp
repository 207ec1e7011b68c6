// MacToHexString and HexStringToMac: bytes survive the trip through their text, and any text
// gives as many bytes as a plain pairwise reading of its UTF-16 units says.

#include "FuzzSupport.h"
#include "core/Utf8.h"
#include "settings/MacText.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// Written out here, not taken from core/HexDigit.h: the reference shares no code with what it checks.
int HexValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

// The UTF-16 units of well-formed UTF-8; a character past U+FFFF is two units that are no digits.
std::u32string Units(const std::string &utf8)
{
    std::u32string units;
    units.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (c > 0xFFFF)
            units += U"\xD800\xDC00";
        else
            units += c;
        i += length;
    }
    return units;
}

// The reading the header promises for text made well-formed UTF-8 (bytes that are not UTF-8 read
// as U+FFFD): the hand-written forms of six bytes, else one byte per pair of units, 0 for a pair
// that isn't two hex digits, an odd last unit ignored.
TBytes ReferenceMac(const std::string &validUtf8)
{
    const std::u32string text = Units(validUtf8);
    std::u32string digits = text;
    const auto count = [&text](char32_t c) { return std::count(text.begin(), text.end(), c); };
    const bool colons = text.size() == 17 && count(U':') == 5;
    const bool dashes = text.size() == 17 && count(U'-') == 5;
    const bool dots = text.size() == 14 && count(U'.') == 2;
    bool handWritten = false;
    if (colons || dashes) {
        handWritten = true;
        for (std::size_t k = 0; k < 6; ++k) {
            if (HexValue(text[3 * k]) < 0 || HexValue(text[3 * k + 1]) < 0 ||
                (k < 5 && text[3 * k + 2] != (colons ? U':' : U'-')))
                handWritten = false;
        }
    } else if (dots) {
        handWritten = true;
        for (std::size_t k = 0; k < 14; ++k) {
            const bool separator = k == 4 || k == 9;
            if (separator ? text[k] != U'.' : HexValue(text[k]) < 0)
                handWritten = false;
        }
    }
    if (handWritten)
        std::erase_if(digits, [](char32_t c) { return c == U':' || c == U'-' || c == U'.'; });

    TBytes mac;
    mac.reserve(digits.size() / 2);
    for (std::size_t k = 0; k + 1 < digits.size(); k += 2) {
        const int high = HexValue(digits[k]);
        const int low = HexValue(digits[k + 1]);
        mac.push_back(high < 0 || low < 0 ? 0 : static_cast<std::uint8_t>(high * 16 + low));
    }
    return mac;
}

// The bytes as the reader takes text that is not well-formed: a well-formed character where one
// starts, else one U+FFFD for the byte alone. (ToValidUtf8 gives one U+FFFD for a cut-short
// sequence as a whole, so its text may count fewer units.)
std::string StrayBytesReplaced(std::string_view bytes)
{
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto within = [](unsigned char b, unsigned char low, unsigned char high) {
        return b >= low && b <= high;
    };
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = at(i);
        std::size_t length = 0;
        if (b < 0x80) {
            length = 1;
        } else if (within(b, 0xC2, 0xDF)) {
            length = 2;
        } else if (within(b, 0xE0, 0xEF)) {
            length = 3;
        } else if (within(b, 0xF0, 0xF4)) {
            length = 4;
        }
        bool whole = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = within(at(i + k), 0x80, 0xBF);
        // The second byte's narrower ranges: no overlong form, no surrogate, nothing past U+10FFFF.
        if (whole && length > 1) {
            const unsigned char second = at(i + 1);
            whole = !(b == 0xE0 && second < 0xA0) && !(b == 0xED && second > 0x9F) &&
                    !(b == 0xF0 && second < 0x90) && !(b == 0xF4 && second > 0x8F);
        }
        if (whole) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string Hex(const TBytes &bytes)
{
    return fuzz::HexOf({bytes.data(), bytes.size()});
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const TBytes bytes(data, data + size);

    // Bytes -> text -> bytes.
    const std::string hex = MacToHexString(bytes);
    FUZZ_CHECK(hex.size() == 2 * bytes.size(), "%zu bytes gave %zu digits", bytes.size(), hex.size());
    FUZZ_CHECK(hex.find_first_not_of("0123456789ABCDEF") == std::string::npos, "not upper-case hex: %s",
               hex.substr(0, 100).c_str());
    FUZZ_CHECK(HexStringToMac(hex) == bytes, "%s read back differently", hex.substr(0, 100).c_str());
    FUZZ_CHECK(MacToHexString(HexStringToMac(hex)) == hex, "%s written back differently",
               hex.substr(0, 100).c_str());
    FUZZ_CHECK(HexStringToMac(Lower(hex)) == bytes, "lower-case %s read differently",
               hex.substr(0, 100).c_str());

    // The same bytes as text: as they are (each stray byte one character), and made well-formed
    // UTF-8.
    const std::string_view raw(reinterpret_cast<const char *>(data), size);
    const std::string valid = ToValidUtf8(raw);
    const std::pair<std::string_view, TBytes> readings[] = {{raw, ReferenceMac(StrayBytesReplaced(raw))},
                                                            {valid, ReferenceMac(valid)}};
    for (const auto &[text, expected] : readings) {
        const TBytes mac = HexStringToMac(text);
        FUZZ_CHECK(mac == expected, "%s gave %s, expected %s", fuzz::Printable(text).c_str(),
                   Hex(mac).c_str(), Hex(expected).c_str());
    }
    return 0;
}
