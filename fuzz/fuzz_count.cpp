// TryStrToInt against a plain reading of the count rule, written here on its own: optional
// leading spaces, an optional sign, then decimal digits in 32-bit range, or hex digits after "$",
// "x", "X", "0x" or "0X", at most 8 of them significant, taken as a 32-bit pattern; nothing after.

#include "FuzzSupport.h"
#include "settings/IniFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

bool IsDecimal(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHex(char c)
{
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<int> ReferenceCount(const std::string &text)
{
    std::size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    std::string rest = text.substr(pos);
    bool hex = false;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        hex = true;
        rest.erase(0, 2);
    } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
        hex = true;
        rest.erase(0, 1);
    }
    if (rest.empty())
        return std::nullopt;
    for (char c : rest) {
        if (hex ? !IsHex(c) : !IsDecimal(c))
            return std::nullopt;
    }
    // Compare the significant digits as text: no arithmetic that could itself overflow.
    const std::size_t first = rest.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? std::string() : rest.substr(first);
    if (hex) {
        if (digits.size() > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        for (char c : digits) {
            const unsigned v =
                IsDecimal(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
            pattern = pattern << 4 | v;
        }
        if (negative)
            pattern = ~pattern + 1;
        return static_cast<int>(pattern);
    }
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::optional<int> got = TryStrToInt(text);
    const std::optional<int> expected = ReferenceCount(text);
    FUZZ_CHECK(got == expected, "%s gave %s, expected %s", fuzz::Printable(text).c_str(),
               got ? std::to_string(*got).c_str() : "nothing",
               expected ? std::to_string(*expected).c_str() : "nothing");
    return 0;
}
