/*
 * Rebuilds UTF-8 text with each code point passed through a caller's map.
 */
#include "rules/Text.h"

std::string MapCodePoints(std::string_view text, TCharMap map)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        AppendUtf8(out, map(NextCodePoint(text, pos)));
    return out;
}
