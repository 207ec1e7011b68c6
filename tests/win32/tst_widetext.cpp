/*
 * Checks WindowsLowerCase one code point at a time. Capitals in ASCII, Latin-1, Cyrillic and full
 * width map to their lower-case forms. Letters already in lower case, digits, a CJK ideograph, a
 * lone surrogate and a code point beyond the BMP come back unchanged.
 */
#include "tests/support/TestNames.h"
#include "win32/common/WideText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct LowerCase
{
    char32_t upper;
    char32_t lower;
};

class WindowsLowerCaseTest : public testing::TestWithParam<LowerCase>
{};

TEST_P(WindowsLowerCaseTest, MapsOneCodePoint)
{
    const LowerCase &c = GetParam();
    // Both sides are cast to integers so that gtest prints a mismatch as plain numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(WindowsLowerCase(c.upper)), static_cast<std::uint32_t>(c.lower));
}

INSTANTIATE_TEST_SUITE_P(Letters, WindowsLowerCaseTest,
                         testing::Values(LowerCase{U'A', U'a'}, LowerCase{U'Z', U'z'}, LowerCase{U'a', U'a'},
                                         LowerCase{U'0', U'0'}, LowerCase{U'\u00C4', U'\u00E4'}, // Ä
                                         LowerCase{U'\u0416', U'\u0436'},                        // Ж
                                         LowerCase{U'\uFF21', U'\uFF41'}, // full-width A
                                         LowerCase{U'\u4F1A', U'\u4F1A'}, // 会: no case
                                         LowerCase{char32_t{0xD800},
                                                   char32_t{0xD800}}, // a lone surrogate stays
                                         LowerCase{U'\U0001F5A5', U'\U0001F5A5'}));

} // namespace
