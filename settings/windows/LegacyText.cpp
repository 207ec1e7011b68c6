/*
 * Turns a value's bytes in the system's ANSI code page into UTF-8. It first cuts them to at most
 * maxBytes without splitting a double-byte character, then converts through UTF-16. Each
 * conversion counts before it fills, and any failure gives an empty string.
 */
#include "settings/LegacyText.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

// Example with max 3 and bytes a, lead, trail, b: a ends at 1, the pair at 3, and b would end at
// 4, so the result is 3.
std::size_t ansiCutLength(std::string_view bytes, std::size_t max)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t width = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[pos])) ? 2 : 1;
        if (pos + width > max)
            break;
        pos += width;
    }
    // A lead byte as the last byte counts as two, which can pass the end; min brings the length
    // back to the size.
    return std::min(pos, bytes.size());
}

} // namespace

// The profile functions of this system read and write values in its ANSI code page.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes)
{
    const std::string_view in = bytes.substr(0, ansiCutLength(bytes, maxBytes));
    if (in.empty())
        return {};
    const int inLength = static_cast<int>(in.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, in.data(), inLength, nullptr, 0);
    if (wideLength <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, in.data(), inLength, wide.data(), wideLength);
    const int outLength =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (outLength <= 0)
        return {};
    std::string out(static_cast<std::size_t>(outLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), outLength, nullptr, nullptr);
    return out;
}
