#pragma once

#include "core/Utf8.h"

#include <string>
#include <string_view>

// Letter case for the rules. Text reaching the rules is UTF-8 std::string, as everywhere in the core
// (core/Utf8.h reads it); the front ends convert from and to their own strings (QString, UTF-16 for
// the W functions).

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

// text with every code point passed through map.
std::string MapCodePoints(std::string_view text, TCharMap map);
