#include "core/windows/Utf16.h"

#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct RoundTripCase
{
    const char *name;
    std::string utf8;
    std::wstring wide;
};

class Utf16EdgeTest : public testing::TestWithParam<RoundTripCase>
{};

TEST_P(Utf16EdgeTest, ConvertsBothWays)
{
    const RoundTripCase &c = GetParam();
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16EdgeTest,
    testing::Values(RoundTripCase{"Empty", "", L""}, RoundTripCase{"Ascii", "Office PC", L"Office PC"},
                    RoundTripCase{"Japanese", "会議室のNAS", L"\u4f1a\u8b70\u5ba4\u306eNAS"},
                    // Outside the BMP: one code point, two UTF-16 units.
                    RoundTripCase{"Surrogates", "\xF0\x9F\x96\xA5", L"\xD83D\xDDA5"},
                    // An embedded NUL is an ordinary character of the text.
                    RoundTripCase{"EmbeddedNul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)}),
    RowName());

TEST(Utf16EdgeTest, BrokenInputBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              L"a\xFFFD"
              L"b");
    EXPECT_EQ(WideToUtf8(std::wstring(L"a\xD800"
                                      L"b")),
              "a\xEF\xBF\xBD"
              "b");
}

} // namespace
