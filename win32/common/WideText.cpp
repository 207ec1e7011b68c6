/*
 * Reads and sets window text in UTF-8 by way of UTF-16, and lowercases one code point with
 * Windows' own case mapping: characters in the Basic Multilingual Plane through CharLowerW, and
 * characters above it through LCMapStringEx as a surrogate pair.
 */
#include "win32/common/WideText.h"

#include <vector>

std::wstring WindowTextWide(HWND window)
{
    // The length is only an upper bound, so the result uses the copied count instead; zero or a
    // failure gives an empty string.
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    // One extra element for the terminating null that GetWindowTextW writes.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

std::string WindowTextUtf8(HWND window)
{
    return WideToUtf8(WindowTextWide(window));
}

void SetWindowTextUtf8(HWND window, std::string_view text)
{
    SetWindowTextW(window, Utf8ToWide(text).c_str());
}

char32_t WindowsLowerCase(char32_t c)
{
    // Lone surrogate values have no case and are returned unchanged.
    if (c >= 0xD800 && c <= 0xDFFF)
        return c;
    if (c <= 0xFFFF) {
        // With a zero high word CharLowerW maps the one character in the low word and returns it there.
        const auto mapped =
            reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c))));
        return static_cast<char32_t>(mapped & 0xFFFF);
    }
    // Values beyond the Unicode range are returned unchanged.
    if (c > 0x10FFFF)
        return c;
    // Splits into a surrogate pair. For example, U+10400 gives offset 0x400, so the pair is 0xD801
    // and 0xDC00.
    const char32_t offset = c - 0x10000;
    const wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + (offset >> 10)),
                             static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
    wchar_t lower[4] = {};
    const int length =
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, pair, 2, lower, 4, nullptr, nullptr, 0);
    // Only a result that is again exactly one valid pair is reassembled; any other result keeps c.
    if (length == 2 && lower[0] >= 0xD800 && lower[0] <= 0xDBFF && lower[1] >= 0xDC00 && lower[1] <= 0xDFFF)
        return 0x10000 + ((static_cast<char32_t>(lower[0]) - 0xD800) << 10) +
               (static_cast<char32_t>(lower[1]) - 0xDC00);
    return c;
}
