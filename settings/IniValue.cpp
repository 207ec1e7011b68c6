#include "settings/IniValue.h"

#include "core/Utf8.h"
#include "settings/FileText.h"

std::string_view IniText(std::string_view bytes)
{
    // What follows a NUL was never seen by readers that take the line as a C string.
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::size_t from = 0;
    std::size_t to = bytes.size();
    while (from < to && IsIniBlank(bytes[from]))
        ++from;
    while (to > from && IsIniBlank(bytes[to - 1]))
        --to;
    return bytes.substr(from, to - from);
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
