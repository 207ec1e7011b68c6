#include "settings/FileText.h"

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
