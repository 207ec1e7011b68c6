#include "settings/IniValue.h"

#include "core/Utf8.h"
#include "settings/FileText.h"

std::string_view IniText(std::string_view bytes)
{
    std::size_t from = 0;
    std::size_t to = bytes.size();
    while (from < to && IsIniBlank(bytes[from]))
        ++from;
    while (to > from && IsIniBlank(bytes[to - 1]))
        --to;
    bytes = bytes.substr(from, to - from);
    // Windows takes the blanks off the whole line first, then reads it as a C string: what follows
    // a NUL is never seen, and blanks just before it stay ("1 \0" reads as "1 ").
    return bytes.substr(0, bytes.find('\0'));
}

std::string_view IniValueText(std::string_view bytes)
{
    std::string_view value = IniText(bytes);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string DecodeIniValue(std::string_view bytes, std::size_t max)
{
    if (IsValidUtf8(bytes))
        return std::string(bytes.substr(0, Utf8CutLength(bytes, max)));
    return LegacyToUtf8(bytes, max);
}
