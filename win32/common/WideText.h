#pragma once

#include "win32/common/Windows.h"

#include <string>
#include <string_view>

// The edge between the core's UTF-8 and the W functions' UTF-16. A byte sequence that is not
// UTF-8 becomes U+FFFD, and so does a lone surrogate on the way back.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// A window's text (a control's contents or a window's caption), as UTF-8 or as UTF-16.
std::wstring WindowTextWide(HWND window);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, std::string_view text);

// The system's lower case of one code point (CharLowerW; LCMapStringEx outside the BMP), so the
// list's search ignores case as Windows does.
char32_t WindowsLowerCase(char32_t c);
