#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the bytes of one name or value of an INI line become text.

// Blanks around names and values: space, tab, vertical tab, form feed and ^Z (0x1A, the old
// end-of-file mark), as Windows' profile functions skip them.
constexpr bool IsIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// The text before the first NUL byte, blanks taken off at both ends.
std::string_view IniText(std::string_view bytes);

// A value's text: IniText, then one pair of matching double or single quotes taken off.
std::string_view IniValueText(std::string_view bytes);

// Length of the well-formed UTF-8 character at bytes[pos], or 0 when none starts there.
std::size_t Utf8CharLength(std::string_view bytes, std::size_t pos);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Largest prefix of at most max bytes of UTF-8 that ends on a character boundary.
std::size_t Utf8CutLength(std::string_view bytes, std::size_t max);

// UTF-8 where the bytes are valid UTF-8, else the system's legacy encoding; cut to at most max
// bytes without splitting a character of whichever encoding applies.
std::string DecodeIniValue(std::string_view bytes, std::size_t max);

// Bytes as UTF-8 text for showing: every byte that is not part of a well-formed UTF-8 character
// becomes U+FFFD.
std::string ToValidUtf8(std::string_view bytes);
