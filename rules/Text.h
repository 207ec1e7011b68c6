#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 helpers for the rules. Text reaching the rules is UTF-8 std::string, as everywhere in the core;
// the front ends convert from and to their own strings (QString, UTF-16 for the W functions).

// Maps one code point to another: a case fold or a lower-casing. The rules that ignore or force letter
// case take one of these, so each front end can pass its toolkit's own Unicode tables (Qt:
// QChar::toCaseFolded / QChar::toLower; Win32: CharLowerW on one code point) and every window of one
// system agrees with the rest of that system. A capture-less lambda converts to it.
using TCharMap = char32_t (*)(char32_t);

// The neutral default: "A".."Z" become "a".."z", every other code point stays. Enough for host names;
// a front end that passes nothing matches non-ASCII letters only in the case they were typed.
constexpr char32_t AsciiLowerCase(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// The code point starting at text[pos], and pos moved past it. A byte that does not start a valid
// UTF-8 sequence (a stray continuation byte, an overlong form, a surrogate, a cut sequence) reads as
// U+FFFD and moves pos by one byte only, so decoding always ends. pos must be below text.size().
char32_t NextCodePoint(std::string_view text, std::size_t &pos);

// Appends the UTF-8 form of a code point; anything above U+10FFFF or a surrogate appends U+FFFD.
void AppendUtf8(std::string &out, char32_t c);

// How many code points text holds, counted as NextCodePoint reads them.
std::size_t CodePointCount(std::string_view text);

// text with every code point passed through map.
std::string MapCodePoints(std::string_view text, TCharMap map);
