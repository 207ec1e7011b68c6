/*
 * Converts settings text between the system's ANSI code page and UTF-8, and tells the settings
 * code that new files hold ANSI text with CR LF line ends. Reading first cuts the bytes so no
 * double-byte character is split, then goes through UTF-16. Writing goes through UTF-16 too, and
 * refuses any text that would not read back exactly as given.
 */
#include "settings/FileText.h"

#include "core/windows/Utf16.h"

#include <windows.h>

namespace {

bool isAnsiLead(unsigned char b)
{
    return IsDBCSLeadByteEx(CP_ACP, b);
}

// Counts first, then fills; a count of zero or less gives an empty string, which is also what
// empty input gives. With MB_ERR_INVALID_CHARS, bytes not valid in the code page fail the count.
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

// As the profile functions write it, so older tools of this system read the file.
std::optional<std::string> ConvertUtf8ToLegacy(std::string_view utf8)
{
    const UINT ansi = GetACP();
    // A system whose ANSI code page is UTF-8 or UTF-7 gets no legacy bytes at all.
    if (ansi == CP_UTF8 || ansi == CP_UTF7)
        return std::nullopt;
    const std::wstring wide = Utf8ToWide(utf8);
    const int wideLength = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(ansi, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0,
                                           nullptr, &usedDefault);
    // Empty text is refused too, as is any character the code page lacks: best fit is off, so such
    // a character sets usedDefault.
    if (wide.empty() || length <= 0 || usedDefault)
        return std::nullopt;
    std::string stored(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(ansi, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, stored.data(), length, nullptr,
                        &usedDefault);
    // The stored bytes must decode back to the same UTF-16.
    if (usedDefault || wideFrom(ansi, stored, MB_ERR_INVALID_CHARS) != wide)
        return std::nullopt;
    return stored;
}

bool NewFilesHoldLegacyText()
{
    return true;
}

bool IsLegacyLeadByte(unsigned char b)
{
    return isAnsiLead(b);
}

bool NewFilesEndWithCrLf()
{
    return true;
}
