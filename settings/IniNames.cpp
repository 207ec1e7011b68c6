#include "settings/IniNames.h"

#include <array>
#include <random>

namespace {

constexpr std::array<std::uint8_t, 256> FoldTable = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] =
            static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return table;
}();

std::uint8_t fold(char c)
{
    return FoldTable[static_cast<std::uint8_t>(c)];
}

__extension__ typedef unsigned __int128 Wide;

std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Chosen once per process: a file made to collide for one run has no effect on the next.
struct Seeds
{
    std::uint64_t a, b, c;
};

const Seeds &seeds()
{
    static const Seeds s = [] {
        std::random_device device;
        const auto draw = [&device] { return (static_cast<std::uint64_t>(device()) << 32 | device()) | 1u; };
        return Seeds{draw(), draw(), draw()};
    }();
    return s;
}

} // namespace

std::size_t HashIniName(std::string_view name, std::uint64_t salt)
{
    const Seeds &s = seeds();
    std::uint64_t h = s.c ^ salt;
    // Eight folded bytes to a word, one multiply a word: a name's bytes are not a chain of multiplies.
    std::size_t pos = 0;
    for (; pos + 8 <= name.size(); pos += 8) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < 8; ++i)
            word |= static_cast<std::uint64_t>(fold(name[pos + i])) << (8 * i);
        h = mix(word ^ s.a, h ^ s.b);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = 0; pos + i < name.size(); ++i)
        tail |= static_cast<std::uint64_t>(fold(name[pos + i])) << (8 * i);
    h = mix(tail ^ s.a, h ^ s.b);
    return static_cast<std::size_t>(mix(h ^ name.size(), s.c));
}

bool TIniNameEqual::FoldedEqual(std::string_view a, std::string_view b) noexcept
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}
