/*
 * Checks that SingleLine turns a text into one line. Each CRLF pair, lone CR, lone LF and NUL
 * becomes one blank, while tabs, other control characters, Unicode separators and bytes that are
 * not UTF-8 stay as they are.
 */
#include "core/SingleLine.h"

#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct LineCase
{
    const char *name;
    std::string text;
    std::string line;
};

class SingleLineTest : public testing::TestWithParam<LineCase>
{};

TEST_P(SingleLineTest, LineBreaksAndNulsBecomeOneBlankEach)
{
    EXPECT_EQ(SingleLine(GetParam().text), GetParam().line);
}

// lf_cr_is_two shows that only CR followed by LF pairs up: LF then CR is two breaks, so two
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Texts, SingleLineTest,
    testing::Values(LineCase{"empty", "", ""}, LineCase{"one_line", "PC-01 東京", "PC-01 東京"},
                    LineCase{"crlf_is_one_break", "a\r\nb", "a b"}, LineCase{"lone_cr", "\ra", " a"},
                    LineCase{"lf", "a\n", "a "}, LineCase{"lf_cr_is_two", "a\n\rb", "a  b"},
                    LineCase{"cr_cr_lf_lf", "\r\r\n\n", "   "},
                    LineCase{"nuls", std::string("\0a\0\0", 4), " a  "},
                    // Other control and separator characters are no line break of the file.
                    LineCase{"others_stay", "\t\v\f\x1a\xc2\x85\xe2\x80\xa8",
                             "\t\v\f\x1a\xc2\x85\xe2\x80\xa8"},
                    LineCase{"bytes_that_are_no_utf8_stay", "\x93\x8c\r\n\x8b\x9e", "\x93\x8c \x8b\x9e"}),
    RowName());

} // namespace
