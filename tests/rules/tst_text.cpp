#include "rules/Text.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct DecodeCase
{
    const char *name;
    std::string bytes;
    std::vector<char32_t> codePoints;
};

class DecodeTest : public testing::TestWithParam<DecodeCase>
{};

TEST_P(DecodeTest, ReadsCodePointsAndAlwaysMovesOn)
{
    const DecodeCase &c = GetParam();
    std::vector<char32_t> read;
    for (std::size_t pos = 0; pos < c.bytes.size();) {
        const std::size_t before = pos;
        read.push_back(NextCodePoint(c.bytes, pos));
        ASSERT_GT(pos, before);
    }
    EXPECT_EQ(read, c.codePoints);
    EXPECT_EQ(CodePointCount(c.bytes), c.codePoints.size());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeTest,
    testing::Values(DecodeCase{"empty", "", {}}, DecodeCase{"ascii", "aZ0", {U'a', U'Z', U'0'}},
                    DecodeCase{"two_bytes", "\xc3\xa9", {0xE9}}, DecodeCase{"three_bytes", "東", {0x6771}},
                    DecodeCase{"four_bytes", "𠮷", {0x20BB7}},
                    DecodeCase{"nul_is_a_character", std::string(1, '\0'), {0}},
                    DecodeCase{"stray_continuation",
                               "\x80"
                               "a",
                               {0xFFFD, U'a'}},
                    DecodeCase{"overlong_slash", "\xc0\xaf", {0xFFFD, 0xFFFD}},
                    DecodeCase{"surrogate", "\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeCase{"above_unicode", "\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
                    DecodeCase{"cut_at_the_end", "a\xe6\x9d", {U'a', 0xFFFD, 0xFFFD}},
                    DecodeCase{"lead_then_ascii",
                               "\xe6"
                               "ab",
                               {0xFFFD, U'a', U'b'}},
                    DecodeCase{"invalid_lead", "\xff\xfe", {0xFFFD, 0xFFFD}}),
    RowName());

TEST(AppendUtf8, EncodesEveryRangeAndReplacesWhatIsNoCharacter)
{
    for (const char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                             char32_t{0xFFFD}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        std::size_t pos = 0;
        EXPECT_EQ(NextCodePoint(bytes, pos), c);
        EXPECT_EQ(pos, bytes.size());
    }
    std::string bad;
    AppendUtf8(bad, 0xD800);
    AppendUtf8(bad, 0x110000);
    EXPECT_EQ(bad, "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(MapCodePoints, MapsEachCharacter)
{
    EXPECT_EQ(MapCodePoints("AbC東Z", AsciiLowerCase), "abc東z");
    EXPECT_EQ(MapCodePoints("", AsciiLowerCase), "");
}

} // namespace
