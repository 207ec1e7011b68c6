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

// A read gives at most this many bytes of a value: the buffer Windows' profile functions read
// into held 2,048 bytes with the terminator.
inline constexpr std::size_t MaxIniValueBytes = 2047;

// The bytes with blanks taken off at both ends. Inline: every value a load reads comes through.
constexpr std::string_view TrimIniBlanks(std::string_view bytes)
{
    std::size_t from = 0;
    std::size_t to = bytes.size();
    while (from < to && IsIniBlank(bytes[from]))
        ++from;
    while (to > from && IsIniBlank(bytes[to - 1]))
        --to;
    return bytes.substr(from, to - from);
}

// The text with blanks taken off at both ends, then cut before its first NUL byte.
std::string_view IniText(std::string_view bytes);

// Whether the text stands in one pair of matching double or single quotes, which a read takes off.
constexpr bool IsQuotedIniText(std::string_view text)
{
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front();
}

// A value's text: IniText, then one pair of matching double or single quotes taken off.
std::string_view IniValueText(std::string_view bytes);

// UTF-8 where the bytes are valid UTF-8, else the system's legacy encoding; cut to at most max
// bytes without splitting a character of whichever encoding applies.
std::string DecodeIniValue(std::string_view bytes, std::size_t max);
