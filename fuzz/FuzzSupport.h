#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// A failed check prints what it saw and aborts, so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);              \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fputc('\n', stderr);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

// Blanks around names and values, as Windows skips them.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// How WriteString stores a value: one line (CR LF, CR, LF and NUL each become a blank), and a value
// in matching quotes guarded by another pair. Byte by byte, without a compare call per byte: the
// fuzzer records each memcmp for its mutations, and these would fill its table with line ends.
inline std::string StoredBytes(std::string_view value)
{
    std::string oneLine;
    oneLine.reserve(value.size() + 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
            ++i;
        oneLine += c == '\r' || c == '\n' || c == '\0' ? ' ' : c;
    }
    if (oneLine.size() >= 2 && (oneLine.front() == '"' || oneLine.front() == '\'') &&
        oneLine.back() == oneLine.front())
        oneLine = '"' + oneLine + '"';
    return oneLine;
}

// What ReadString gives back for a value WriteString stored (see StoredBytes, which holds no NUL):
// blanks off both ends, then one pair of matching quotes. At most 2,047 bytes of UTF-8
// come back, cut on a character boundary.
inline std::string ReadBack(std::string_view written)
{
    const std::string stored = StoredBytes(written);
    std::string_view value(stored);
    value = value.substr(0, value.find('\0'));
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back()))
        value.remove_suffix(1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > 2047) {
        std::size_t cut = 2047;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
            --cut;
        value = value.substr(0, cut);
    }
    return std::string(value);
}

// At most 200 bytes, with everything but printable ASCII as %XX.
inline std::string Printable(std::string_view bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes.substr(0, 200)) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '%') {
            out += c;
        } else {
            out += '%';
            out += Hex[b >> 4];
            out += Hex[b & 15];
        }
    }
    return out;
}

inline std::string HexOf(const std::basic_string_view<unsigned char> bytes)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes.substr(0, 100)) {
        out += Hex[b >> 4];
        out += Hex[b & 15];
    }
    return out;
}

} // namespace fuzz
