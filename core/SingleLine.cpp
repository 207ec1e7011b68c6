#include "core/SingleLine.h"

#include <algorithm>

bool IsSingleLine(std::string_view text)
{
    // One comparison a byte for nearly every byte: the three lie at or below CR.
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n' || c == '\0');
    });
}

std::string SingleLine(std::string_view text)
{
    // Nearly every name and value is on one line already: one copy, no byte-by-byte append.
    if (IsSingleLine(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\0') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}
