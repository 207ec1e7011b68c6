#pragma once

#include <string>
#include <string_view>

// text on one line: each CR LF pair, lone CR, LF and NUL becomes one blank, every other byte stays.
// A name or value so made can't add lines to a file it is written to, nor end early where a NUL ends
// a C string. Empty text stays empty.
std::string SingleLine(std::string_view text);
// Whether SingleLine(text) is text itself: no CR, LF or NUL in it.
bool IsSingleLine(std::string_view text);
