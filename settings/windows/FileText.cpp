#include "settings/FileText.h"

#include "core/Utf8.h"
#include "core/windows/Utf16.h"

#include <windows.h>

#include <algorithm>

namespace {

bool isAnsiLead(unsigned char b)
{
    return IsDBCSLeadByteEx(CP_ACP, b);
}

std::wstring wideFrom(UINT codePage, std::string_view bytes, DWORD flags)
{
    const int inLength = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, flags, bytes.data(), inLength, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), inLength, wide.data(), length);
    return wide;
}

} // namespace

// The profile functions of this system read and write values in its ANSI code page.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes)
{
    const std::string_view in = bytes.substr(0, DoubleByteCutLength(bytes, maxBytes, isAnsiLead));
    return WideToUtf8(wideFrom(CP_ACP, in, 0));
}

// Text every code page holds alike, or that no conversion would change.
bool StoredAsUtf8(std::string_view utf8)
{
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const UINT ansi = GetACP();
    return ascii || ansi == CP_UTF8 || ansi == CP_UTF7 || !IsValidUtf8(utf8);
}

// As the profile functions write it, so older tools of this system read the file, as long as
// nothing is lost and the value reads back as written.
std::string Utf8ToStored(std::string_view utf8)
{
    if (StoredAsUtf8(utf8))
        return std::string(utf8);
    const UINT ansi = GetACP();
    // Valid UTF-8, so every character converts.
    const std::wstring wide = Utf8ToWide(utf8);
    const int wideLength = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(ansi, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0,
                                           nullptr, &usedDefault);
    if (wide.empty() || length <= 0 || usedDefault)
        return std::string(utf8);
    std::string stored(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(ansi, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, stored.data(), length, nullptr,
                        &usedDefault);
    if (usedDefault || IsValidUtf8(stored) || wideFrom(ansi, stored, MB_ERR_INVALID_CHARS) != wide)
        return std::string(utf8);
    return stored;
}

bool IsLegacyLeadByte(unsigned char b)
{
    return isAnsiLead(b);
}

bool NewFilesEndWithCrLf()
{
    return true;
}
