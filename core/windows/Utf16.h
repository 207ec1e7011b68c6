#pragma once

#include <string>
#include <string_view>

// The edge between the core's UTF-8 and the UTF-16 of Windows' W functions, for every part of the
// Windows program that calls them. A byte sequence that is not UTF-8 becomes U+FFFD, and so does a
// lone surrogate on the way back; an embedded NUL is an ordinary character. Empty text, or text
// longer than the functions take (INT_MAX units), gives empty text.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
