#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the names of sections and keys match: ignoring the case of ASCII letters only.
struct TIniNameEqual
{
    // Inline, as a load asks it several times a line: names of another length or spelled alike
    // are told at once.
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return a.size() == b.size() && (a == b || FoldedEqual(a, b));
    }
    // For names of one length.
    static bool FoldedEqual(std::string_view a, std::string_view b) noexcept;
};

// A hash of the name that folds letters exactly as TIniNameEqual does, mixed with salt (the key
// index salts a key's hash with its section). Seeded once per process at random, so a file made
// to collide in one run does not in the next.
std::size_t HashIniName(std::string_view name, std::uint64_t salt);
