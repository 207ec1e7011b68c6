/*
 * MapCodePoints applies the fold to every code point; AsciiLowerCase leaves 東 unchanged.
 */
#include "rules/Text.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace {

TEST(MapCodePoints, MapsEachCharacter)
{
    EXPECT_EQ(MapCodePoints("AbC東Z", AsciiLowerCase), "abc東z");
    EXPECT_EQ(MapCodePoints("", AsciiLowerCase), "");
}

} // namespace
