#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, the one way the core reads and writes its text. Well-formed is as Unicode has it: no
// overlong form, no surrogate (U+D800..U+DFFF), nothing past U+10FFFF. What is not well-formed is
// never an error here: each byte that starts no well-formed character counts as one character on
// its own, U+FFFD, so every reader moves on, ends, and counts such bytes alike.

// A decoded character: its code point and how many bytes it takes (1 to 4).
struct TUtf8Char
{
    char32_t CodePoint;
    std::size_t Length;
};

// The well-formed character starting at text[pos]; {U+FFFD, 0} when none starts there: a stray
// continuation byte, a lead byte C0, C1 or F5..FF, an overlong form, a surrogate, a code point past
// U+10FFFF, or a sequence that the end of text or a byte that does not continue it cuts short.
// A NUL byte is the character U+0000. pos must be below text.size().
TUtf8Char DecodeUtf8Char(std::string_view text, std::size_t pos);

// Length of the well-formed character at text[pos], or 0 when none starts there (DecodeUtf8Char).
inline std::size_t Utf8CharLength(std::string_view text, std::size_t pos)
{
    return DecodeUtf8Char(text, pos).Length;
}

// The code point starting at text[pos], and pos moved past it. A byte that starts no well-formed
// character reads as U+FFFD and moves pos by that one byte only. pos must be below text.size().
inline char32_t NextCodePoint(std::string_view text, std::size_t &pos)
{
    const TUtf8Char c = DecodeUtf8Char(text, pos);
    pos += c.Length > 0 ? c.Length : 1;
    return c.CodePoint;
}

// Where the character that holds text[pos] starts: pos moved back over continuation bytes
// (10xxxxxx) to the first byte before them, or to 0 when only continuation bytes precede. Only the
// bytes' form counts, so in text that is not well-formed the byte found may start no character.
// pos must be below text.size().
std::size_t Utf8CharStart(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a code point; a surrogate or anything past U+10FFFF appends U+FFFD.
void AppendUtf8(std::string &out, char32_t c);

// How many code points text holds, counted as NextCodePoint reads them (each stray byte is one).
std::size_t CodePointCount(std::string_view text);

// The length of text's leading run of ASCII bytes (below 0x80): text.size() when every byte is.
std::size_t AsciiPrefixLength(std::string_view text);
inline bool IsAscii(std::string_view text)
{
    return AsciiPrefixLength(text) == text.size();
}

// Whether text is well-formed UTF-8 throughout; true for empty text.
bool IsValidUtf8(std::string_view text);

// text with what is not well-formed replaced by U+FFFD, as utfcpp's replace_invalid does: one for
// each stray byte, and one for a lead byte with the continuation bytes that follow it (a sequence
// cut short, overlong, a surrogate or past U+10FFFF); well-formed text comes back as it was.
std::string ToValidUtf8(std::string_view text);

// The largest prefix of text of at most max bytes that does not end inside a character: text's
// whole length when it is no longer than max, else Utf8CharStart(text, max). Meant for well-formed
// text, where every character is kept whole or left out; 0 when text's first character is longer
// than max.
std::size_t Utf8CutLength(std::string_view text, std::size_t max);
