#pragma once

#include "core/windows/Utf16.h"
#include "win32/common/Windows.h"

#include <string>
#include <string_view>

// A window's text (a control's contents or a window's caption), as UTF-8 or as UTF-16.
std::wstring WindowTextWide(HWND window);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, std::string_view text);

// The system's lower case of one code point (CharLowerW; LCMapStringEx outside the BMP), so the
// list's search ignores case as Windows does.
char32_t WindowsLowerCase(char32_t c);
