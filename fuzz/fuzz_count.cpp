// TryStrToInt against a plain reading of the count rule, written here on its own: optional
// leading spaces, an optional sign, then decimal digits in 32-bit range, or hex digits after "$",
// "x", "X", "0x" or "0X", at most 8 of them significant, taken as a 32-bit pattern; nothing after.

#include "FuzzSupport.h"
#include "settings/IniFile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace {

bool IsDecimal(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHex(char16_t c)
{
    return IsDecimal(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::optional<int> ReferenceCount(const std::u16string &text)
{
    std::size_t pos = text.find_first_not_of(u' ');
    if (pos == std::u16string::npos)
        return std::nullopt;
    bool negative = false;
    if (text[pos] == u'+' || text[pos] == u'-') {
        negative = text[pos] == u'-';
        ++pos;
    }
    std::u16string rest = text.substr(pos);
    bool hex = false;
    if (rest.starts_with(u"0x") || rest.starts_with(u"0X")) {
        hex = true;
        rest.erase(0, 2);
    } else if (rest.starts_with(u"$") || rest.starts_with(u"x") || rest.starts_with(u"X")) {
        hex = true;
        rest.erase(0, 1);
    }
    if (rest.empty())
        return std::nullopt;
    for (char16_t c : rest) {
        if (hex ? !IsHex(c) : !IsDecimal(c))
            return std::nullopt;
    }
    // Compare the significant digits as text: no arithmetic that could itself overflow.
    const std::size_t first = rest.find_first_not_of(u'0');
    const std::u16string digits = first == std::u16string::npos ? std::u16string() : rest.substr(first);
    if (hex) {
        if (digits.size() > 8)
            return std::nullopt;
        std::uint32_t pattern = 0;
        for (char16_t c : digits) {
            const unsigned v = IsDecimal(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
            pattern = pattern << 4 | v;
        }
        if (negative)
            pattern = ~pattern + 1;
        return static_cast<int>(pattern);
    }
    const std::u16string limit = negative ? u"2147483648" : u"2147483647";
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return std::nullopt;
    std::int64_t value = 0;
    for (char16_t c : digits)
        value = value * 10 + (c - u'0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const std::optional<int> got = TryStrToInt(text);
        const std::optional<int> expected = ReferenceCount(text.toStdU16String());
        FUZZ_CHECK(got == expected, "%s gave %s, expected %s", fuzz::Printable(text.toUtf8()).constData(),
                   got ? std::to_string(*got).c_str() : "nothing",
                   expected ? std::to_string(*expected).c_str() : "nothing");
    }
    return 0;
}
