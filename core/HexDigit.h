#pragma once

// The value of one hex digit of either case, or -1 for any other character (char, char16_t or
// char32_t alike; a byte of a UTF-8 sequence is never a digit).
constexpr int HexDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f')
        return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F')
        return static_cast<int>(c - U'A') + 10;
    return -1;
}

constexpr int HexDigitValue(char c)
{
    return HexDigitValue(static_cast<char32_t>(static_cast<unsigned char>(c)));
}

constexpr int HexDigitValue(char16_t c)
{
    return HexDigitValue(static_cast<char32_t>(c));
}
