#pragma once

#include <string>
#include <string_view>

// A table row's description as a GoogleTest name: letters and digits kept, every run of anything
// else one "_".
inline std::string TestName(std::string_view description)
{
    std::string name;
    for (const char c : description) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep)
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "_" : name;
}
