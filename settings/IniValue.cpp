#include "settings/IniValue.h"

#include "core/Utf8.h"
#include "settings/FileText.h"

std::string_view IniText(std::string_view bytes)
{
    bytes = TrimIniBlanks(bytes);
    // Windows takes the blanks off the whole line first, then reads it as a C string: what follows
    // a NUL is never seen, and blanks just before it stay ("1 \0" reads as "1 ").
    return bytes.substr(0, bytes.find('\0'));
}

std::string_view IniValueText(std::string_view bytes)
{
    const std::string_view value = IniText(bytes);
    return IsQuotedIniText(value) ? value.substr(1, value.size() - 2) : value;
}

std::string DecodeIniValue(std::string_view bytes, std::size_t max)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes.substr(0, Utf8CutLength(bytes, max)));
    return LegacyToUtf8(bytes, max);
}
