/*
 * Converts between the six octet field texts and MAC bytes, and checks or lower-cases one octet
 * text. OctetTextsToMac reads each field through HexOctetToByte. MacToOctetTexts writes each byte
 * back as two lower-case hex digits.
 */
#include "rules/OctetFields.h"

#include "core/HexDigit.h"

#include <algorithm>

std::string LowerCaseOctetText(std::string_view text, TCharMap lower)
{
    return MapCodePoints(text, lower);
}

bool IsHexOctetText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

std::uint8_t HexOctetToByte(std::string_view text)
{
    // A byte of a multi-byte UTF-8 character is never a hex digit, so bytes stand for characters here.
    int value = 0;
    // At most two characters are read, and reading stops at a non-digit: "ab" gives 0xA*16+0xB =
    // 0xAB, and "1g" gives 1.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, text.size()); ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

TBytes OctetTextsToMac(const TOctetTexts &octets)
{
    TBytes mac;
    // TOctetTexts is a six-element array, so the loop always pushes exactly six bytes.
    mac.reserve(OctetFieldCount);
    for (const std::string &octet : octets)
        mac.push_back(HexOctetToByte(octet));
    return mac;
}

TOctetTexts MacToOctetTexts(const TBytes &mac)
{
    static constexpr char Digits[] = "0123456789abcdef";
    TOctetTexts octets;
    // The loop stops at whichever is shorter, so fields past the end of mac keep their empty
    // string. For byte 0x0A, the high nibble 0 picks '0' and the low nibble 10 picks 'a', giving
    // "0a".
    for (std::size_t i = 0; i < octets.size() && i < mac.size(); ++i)
        octets[i] = {Digits[mac[i] >> 4], Digits[mac[i] & 0x0F]};
    return octets;
}
