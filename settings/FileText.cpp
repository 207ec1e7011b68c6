#include "settings/FileText.h"

#include "core/Utf8.h"

#include <algorithm>

std::size_t DoubleByteCutLength(std::string_view bytes, std::size_t max, bool (*isLead)(unsigned char))
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t width = isLead(static_cast<unsigned char>(bytes[pos])) ? 2 : 1;
        if (pos + width > max)
            break;
        pos += width;
    }
    return std::min(pos, bytes.size());
}

std::optional<std::string> Utf8ToLegacy(std::string_view utf8)
{
    // ASCII is the same bytes in either; text that is not UTF-8 was never typed or read as text.
    if (IsAscii(utf8) || !IsValidUtf8(utf8))
        return std::nullopt;
    std::optional<std::string> bytes = ConvertUtf8ToLegacy(utf8);
    // A read takes valid UTF-8 as UTF-8, and the code page's bytes must give this text back.
    if (!bytes || IsValidUtf8(*bytes) || LegacyToUtf8(*bytes, bytes->size()) != utf8)
        return std::nullopt;
    return bytes;
}
