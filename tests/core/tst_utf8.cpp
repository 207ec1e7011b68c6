/*
 * Checks the UTF-8 helpers against fixed tables and against each other. The character decoder is
 * the rule: DecodeUtf8Char, Utf8CharLength, NextCodePoint and CodePointCount must agree step by
 * step, and a stray byte reads as U+FFFD of length 0 while the position still moves on by one.
 * AppendUtf8 is checked by decoding what it writes, IsValidUtf8 by an exhaustive comparison with
 * the decoder, and ToValidUtf8, Utf8CharStart, Utf8CutLength and AsciiPrefixLength by tables of
 * texts and results.
 */
#include "core/Utf8.h"

#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// --- Decoding ----------------------------------------------------------------------------------------

struct DecodeCase
{
    const char *name;
    std::string bytes;
    // One entry per step, so every stray byte gives its own U+FFFD.
    std::vector<char32_t> codePoints;
    std::vector<std::size_t> lengths; // DecodeUtf8Char's length at each step; 0 for a stray byte
};

class DecodeTest : public testing::TestWithParam<DecodeCase>
{};

TEST_P(DecodeTest, ReadsCodePointsAndAlwaysMovesOn)
{
    const DecodeCase &c = GetParam();
    std::vector<char32_t> read;
    std::vector<std::size_t> lengths;
    // Only NextCodePoint moves pos; if it ever failed to, the ASSERT below ends the test rather
    // than looping forever.
    for (std::size_t pos = 0; pos < c.bytes.size();) {
        const TUtf8Char decoded = DecodeUtf8Char(c.bytes, pos);
        // Utf8CharLength must give the same length as the full decode, stray bytes included.
        EXPECT_EQ(Utf8CharLength(c.bytes, pos), decoded.Length);
        lengths.push_back(decoded.Length);
        const std::size_t before = pos;
        read.push_back(NextCodePoint(c.bytes, pos));
        ASSERT_GT(pos, before);
        EXPECT_EQ(read.back(), decoded.CodePoint);
        // A character is skipped whole, a stray byte by exactly one.
        EXPECT_EQ(pos - before, decoded.Length > 0 ? decoded.Length : 1);
    }
    EXPECT_EQ(read, c.codePoints);
    EXPECT_EQ(lengths, c.lengths);
    // CodePointCount counts each stray byte as one code point, like the loop.
    EXPECT_EQ(CodePointCount(c.bytes), c.codePoints.size());
}

// Traced example, cut_at_the_end "a\xe6\x9d": 'a' reads with length 1; E6 lacks its third byte, so
// it is stray with length 0; 9D is then a continuation with no lead, stray again: lengths {1, 0,
// 0}. Overlong and surrogate forms fail at their second byte, so every one of their bytes is
// stray.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeTest,
    testing::Values(
        DecodeCase{"empty", "", {}, {}}, DecodeCase{"ascii", "aZ0", {U'a', U'Z', U'0'}, {1, 1, 1}},
        DecodeCase{"two_bytes", "\xc3\xa9", {0xE9}, {2}}, DecodeCase{"three_bytes", "東", {0x6771}, {3}},
        DecodeCase{"four_bytes", "𠮷", {0x20BB7}, {4}},
        DecodeCase{"nul_is_a_character", std::string(1, '\0'), {0}, {1}},
        // The ends of each length's range.
        DecodeCase{"smallest_of_two", "\xc2\x80", {0x80}, {2}},
        DecodeCase{"largest_of_two", "\xdf\xbf", {0x7FF}, {2}},
        DecodeCase{"smallest_of_three", "\xe0\xa0\x80", {0x800}, {3}},
        DecodeCase{"below_the_surrogates", "\xed\x9f\xbf", {0xD7FF}, {3}},
        DecodeCase{"above_the_surrogates", "\xee\x80\x80", {0xE000}, {3}},
        DecodeCase{"smallest_of_four", "\xf0\x90\x80\x80", {0x10000}, {4}},
        DecodeCase{"largest_code_point", "\xf4\x8f\xbf\xbf", {0x10FFFF}, {4}},
        // A real U+FFFD is a character of three bytes, not a stray byte.
        DecodeCase{"replacement_character", "\xef\xbf\xbd", {0xFFFD}, {3}},
        DecodeCase{"stray_continuation",
                   "\x80"
                   "a",
                   {0xFFFD, U'a'},
                   {0, 1}},
        DecodeCase{"overlong_slash", "\xc0\xaf", {0xFFFD, 0xFFFD}, {0, 0}},
        DecodeCase{"overlong_c1", "\xc1\xbf", {0xFFFD, 0xFFFD}, {0, 0}},
        DecodeCase{"overlong_three", "\xe0\x9f\xbf", {0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0}},
        DecodeCase{"overlong_four", "\xf0\x8f\xbf\xbf", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0, 0}},
        DecodeCase{"surrogate", "\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0}},
        DecodeCase{"last_surrogate", "\xed\xbf\xbf", {0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0}},
        DecodeCase{"above_unicode", "\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0, 0}},
        DecodeCase{"lead_f5", "\xf5\x80\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0, 0}},
        DecodeCase{"cut_at_the_end", "a\xe6\x9d", {U'a', 0xFFFD, 0xFFFD}, {1, 0, 0}},
        DecodeCase{"four_cut_at_the_end", "\xf0\x9f\x96", {0xFFFD, 0xFFFD, 0xFFFD}, {0, 0, 0}},
        DecodeCase{"lead_then_ascii",
                   "\xe6"
                   "ab",
                   {0xFFFD, U'a', U'b'},
                   {0, 1, 1}},
        // The third byte breaks the sequence: the lead is stray, the ASCII reads, the rest is stray.
        DecodeCase{"broken_in_the_middle",
                   "\xe6\x9d"
                   "A\x9d",
                   {0xFFFD, 0xFFFD, U'A', 0xFFFD},
                   {0, 0, 1, 0}},
        DecodeCase{"invalid_lead", "\xff\xfe", {0xFFFD, 0xFFFD}, {0, 0}}),
    RowName());

TEST(AppendUtf8, EncodesEveryRangeAndReplacesWhatIsNoCharacter)
{
    // Both ends of each encoded length, from one byte to four, plus U+FFFD and U+FFFF. pos must
    // end at the size, so each encoding decodes as exactly one character.
    for (const char32_t c : {char32_t{0}, char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800},
                             char32_t{0xFFFD}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string bytes;
        AppendUtf8(bytes, c);
        std::size_t pos = 0;
        EXPECT_EQ(NextCodePoint(bytes, pos), c);
        EXPECT_EQ(pos, bytes.size());
    }
    // A surrogate and a value past U+10FFFF each become the three bytes of U+FFFD.
    std::string bad;
    AppendUtf8(bad, 0xD800);
    AppendUtf8(bad, 0x110000);
    EXPECT_EQ(bad, "\xef\xbf\xbd\xef\xbf\xbd");
}

// --- Back over continuation bytes --------------------------------------------------------------------

// A position in a text and the position a function gives for it.
struct OffsetCase
{
    const char *name;
    std::string text;
    // The meaning of given and expected depends on the test that uses the row.
    std::size_t given;
    std::size_t expected;
};

// Gives each row's name as its test name; these names hold only letters, digits and underscores,
// as parameter names must.
std::string OffsetCaseName(const testing::TestParamInfo<OffsetCase> &p)
{
    return p.param.name;
}

class CharStartTest : public testing::TestWithParam<OffsetCase>
{};

TEST_P(CharStartTest, FindsWhereTheCharacterStarts)
{
    // Traced example, "a東" is a E6 9D B1; given 3 (B1) goes back over B1 and 9D to the lead E6 at
    // 1. With no lead before the run, it stops at 0.
    EXPECT_EQ(Utf8CharStart(GetParam().text, GetParam().given), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CharStartTest,
    testing::Values(OffsetCase{"ascii", "abc", 2, 2}, OffsetCase{"first_byte", "abc", 0, 0},
                    OffsetCase{"last_byte_of_three", "a東", 3, 1}, OffsetCase{"middle_of_three", "a東", 2, 1},
                    OffsetCase{"lead_byte", "a東", 1, 1}, OffsetCase{"four_bytes", "𠮷b", 3, 0},
                    // Only the bytes' form counts: a run of stray continuation bytes goes back to
                    // whatever precedes it, however long the run.
                    OffsetCase{"stray_run", "a\x80\x80\x80\x80\x80", 5, 0},
                    OffsetCase{"only_continuations", "\x80\x80", 1, 0},
                    OffsetCase{"after_a_cut_sequence", "\xe6\x9d\x80\x80", 3, 0}),
    OffsetCaseName);

// --- Whole texts -------------------------------------------------------------------------------------

struct ValidityCase
{
    const char *name;
    std::string bytes;
    bool valid;
    // The text after each bad sequence becomes one U+FFFD.
    std::string shown; // ToValidUtf8
};

class ValidityTest : public testing::TestWithParam<ValidityCase>
{};

TEST_P(ValidityTest, TellsAndReplacesStrayBytes)
{
    const ValidityCase &c = GetParam();
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    EXPECT_EQ(ToValidUtf8(c.bytes), c.shown);
    // Whatever the input, the repaired text must pass the check.
    EXPECT_TRUE(IsValidUtf8(ToValidUtf8(c.bytes)));
}

// The decoder gives one U+FFFD per stray byte, but ToValidUtf8 gives one per bad sequence: the
// surrogate ED A0 80 is three replacement characters there and one here, while the stray
// continuations 80 80, having no lead, stay two.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValidityTest,
    testing::Values(ValidityCase{"empty", "", true, ""},
                    ValidityCase{"ascii", "Office PC", true, "Office PC"},
                    ValidityCase{"japanese", "会議室のNAS", true, "会議室のNAS"},
                    ValidityCase{"nul", std::string("a\0b", 3), true, std::string("a\0b", 3)},
                    // The ASCII runs are read eight bytes at a time: a bad byte right after one.
                    ValidityCase{"eight_ascii", "abcdefgh", true, "abcdefgh"},
                    ValidityCase{"bad_after_eight",
                                 "abcdefgh\xff"
                                 "ij",
                                 false,
                                 "abcdefgh\xef\xbf\xbd"
                                 "ij"},
                    ValidityCase{"high_bit_in_a_run",
                                 "abcdefg\xe6\x9d\xb1"
                                 "hijklmnop",
                                 true,
                                 "abcdefg\xe6\x9d\xb1"
                                 "hijklmnop"},
                    ValidityCase{"shift_jis", "\x93\x8c\x8b\x9e", false,
                                 "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
                    // A bad sequence is one U+FFFD with the continuation bytes that follow its lead.
                    ValidityCase{"surrogate", "\xed\xa0\x80", false, "\xef\xbf\xbd"},
                    ValidityCase{"cut_at_the_end", "a\xe6\x9d", false, "a\xef\xbf\xbd"},
                    ValidityCase{"cut_by_ascii",
                                 "\xe6\x9d"
                                 "A\xe6\x9d\xb1",
                                 false,
                                 "\xef\xbf\xbd"
                                 "A\xe6\x9d\xb1"},
                    ValidityCase{"overlong", "\xc0\x80z", false, "\xef\xbf\xbdz"},
                    ValidityCase{"past_U_10FFFF", "\xf4\x90\x80\x80", false, "\xef\xbf\xbd"},
                    ValidityCase{"stray_continuations", "\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd"},
                    ValidityCase{"lead_before_a_lead", "\xe6\xe6\x9d\xb1", false,
                                 "\xef\xbf\xbd\xe6\x9d\xb1"}),
    RowName());

// IsValidUtf8 reads whole characters at once; DecodeUtf8Char is the rule. Every sequence of up to
// four bytes from the edges of each byte range, at each offset from an eight-byte run of ASCII.
TEST(ValidityRuleTest, AgreesWithTheCharacterDecoder)
{
    // Ends of each byte class: ASCII, the continuation sub-ranges that E0, ED, F0 and F4 narrow,
    // C0 and C1, the two-, three- and four-byte leads, and F5 and FF, which never start a
    // character. 25 bytes in all.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                   0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                   0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    // A text is valid by this rule when every step has a nonzero length; the first stray byte
    // decides.
    const auto byDecoder = [](std::string_view text) {
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t length = Utf8CharLength(text, pos);
            if (length == 0)
                return false;
            pos += length;
        }
        return true;
    };
    std::string bytes;
    // A prefix of 5 places the sequence inside the first eight-byte block, one of 8 right after a
    // full block.
    for (const std::size_t ascii : {std::size_t{0}, std::size_t{5}, std::size_t{8}}) {
        for (std::size_t length = 1; length <= 4; ++length) {
            // 25 to the power of length: 406900 texts per prefix over the four lengths.
            std::size_t combinations = 1;
            for (std::size_t i = 0; i < length; ++i)
                combinations *= std::size(edges);
            for (std::size_t n = 0; n < combinations; ++n) {
                bytes.assign(ascii, 'a');
                // n is read as a base-25 number whose digits pick the bytes: length 2, n = 26
                // gives edges[1] twice, 0x41 0x41.
                for (std::size_t i = 0, rest = n; i < length; ++i, rest /= std::size(edges))
                    bytes += static_cast<char>(edges[rest % std::size(edges)]);
                // ASSERT stops at the first disagreement instead of reporting hundreds of
                // thousands of failures.
                ASSERT_EQ(IsValidUtf8(bytes), byDecoder(bytes)) << testing::PrintToString(bytes);
            }
        }
    }
}

// The run of ASCII ends at the first byte of 0x80 or more wherever it stands against the eight
// bytes read at a time, and ASCII text of any length is all of it.
TEST(AsciiPrefixTest, EndsAtTheFirstByteAboveAscii)
{
    // Lengths up to 20 cross the eight-byte boundaries at 8 and 16.
    for (std::size_t length = 0; length <= 20; ++length) {
        // 0x7F is the highest ASCII byte and 0x80 the lowest above it, so each text sits right at
        // the boundary.
        const std::string ascii(length, '\x7f');
        EXPECT_EQ(AsciiPrefixLength(ascii), length);
        EXPECT_TRUE(IsAscii(ascii));
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = ascii;
            text[at] = '\x80';
            EXPECT_EQ(AsciiPrefixLength(text), at) << length;
            EXPECT_FALSE(IsAscii(text));
        }
    }
}

// given is the most bytes allowed, expected the length kept.
class CutLengthTest : public testing::TestWithParam<OffsetCase>
{};

TEST_P(CutLengthTest, KeepsWholeCharacters)
{
    // Gives the longest prefix of at most given bytes that ends between characters.
    EXPECT_EQ(Utf8CutLength(GetParam().text, GetParam().given), GetParam().expected);
}

// Traced example, before_its_last_byte: "a東" allowed 3 bytes; 東 spans bytes 1 to 3 and would need
// 4, so only 'a' is kept: 1. A first character longer than the limit keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, CutLengthTest,
    testing::Values(OffsetCase{"shorter", "abc", 5, 3}, OffsetCase{"exactly", "abc", 3, 3},
                    OffsetCase{"ascii_cut", "abc", 2, 2}, OffsetCase{"empty", "", 0, 0},
                    OffsetCase{"inside_a_character", "a東", 2, 1},
                    OffsetCase{"before_its_last_byte", "a東", 3, 1}, OffsetCase{"after_it", "a東b", 4, 4},
                    OffsetCase{"first_character_too_long", "東", 2, 0},
                    OffsetCase{"nothing_allowed", "東", 0, 0}, OffsetCase{"four_bytes", "a𠮷", 4, 1}),
    OffsetCaseName);

} // namespace
