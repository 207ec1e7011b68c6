/*
 * Pins down how error text is shown to the user. AppendPeriod adds a full stop only when the
 * message ends in a character whose code is above the full stop's, with each table row named for
 * its case. StartupErrorText puts the exception's class name and a colon before the message, and
 * gives a fixed text when it is called with no exception. ErrorMessage and ErrorClassName give
 * those two parts separately.
 */
#include "core/Errors.h"
#include "rules/Captions.h"
#include "rules/ErrorText.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct PeriodCase
{
    const char *name;
    std::string message;
    std::string shown;
};

class AppendPeriodTest : public testing::TestWithParam<PeriodCase>
{};

// "path/" ends in '/', one code above '.', so it gets a period. "a-" ends in '-', which is below
// '.', so it is left alone. Multi-byte endings, even an ideographic full stop, a cut character or
// a lone continuation byte, count as above.
TEST_P(AppendPeriodTest, OnlyAfterACharacterAboveTheFullStop)
{
    EXPECT_EQ(AppendPeriod(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, AppendPeriodTest,
    testing::Values(PeriodCase{"empty", "", ""}, PeriodCase{"letter", "Failed", "Failed."},
                    PeriodCase{"digit", "Error 5", "Error 5."}, PeriodCase{"full_stop", "Done.", "Done."},
                    PeriodCase{"closing_parenthesis", "List index out of bounds (-1)",
                               "List index out of bounds (-1)"},
                    PeriodCase{"exclamation_mark", "Stop!", "Stop!"},
                    PeriodCase{"blank", "Trailing ", "Trailing "}, PeriodCase{"slash", "path/", "path/."},
                    PeriodCase{"hyphen", "a-", "a-"},
                    PeriodCase{"japanese_letter", "書き込めません", "書き込めません."},
                    PeriodCase{"ideographic_full_stop", "失敗。", "失敗。."},
                    PeriodCase{"line_break", "Line\n", "Line\n"},
                    PeriodCase{"socket_error_with_crlf", "Socket Error # 101\r\nNetwork is unreachable.",
                               "Socket Error # 101\r\nNetwork is unreachable."},
                    PeriodCase{"two_byte_character", "caf\xc3\xa9", "caf\xc3\xa9."},
                    PeriodCase{"surrogate_pair", "𠮷", "𠮷."},
                    PeriodCase{"cut_character_counts_as_one_above", "ab\xe3\x81", "ab\xe3\x81."},
                    PeriodCase{"stray_continuation_byte", "ab\x80", "ab\x80."}),
    RowName());

// The class name, a colon and a blank go before the message, which is kept unchanged: the CR LF
// stays and no period is added.
TEST(StartupErrorText, NamesTheClassAndGivesTheMessage)
{
    EXPECT_EQ(StartupErrorText(EListError(3)), "EListError: List index out of bounds (3)");
    EXPECT_EQ(StartupErrorText(Exception("Socket Error # 24\r\nToo many open files.")),
              "Exception: Socket Error # 24\r\nToo many open files.");
    // A standard exception is named std::exception, not by its dynamic type such as
    // std::runtime_error.
    EXPECT_EQ(StartupErrorText(std::runtime_error("boom")), "std::exception: boom");
    EXPECT_EQ(StartupErrorText(), "Unknown error");
    EXPECT_STREQ(StartupErrorCaption, "アプリケーション エラー");
}

TEST(ErrorMessage, OwnErrorsGiveTheirMessage)
{
    // A default-constructed EOutOfResources carries its own message, and its class name is given
    // without any namespace.
    EXPECT_EQ(ErrorMessage(EOutOfResources()), "行を挿入できません");
    EXPECT_EQ(ErrorClassName(EOutOfResources()), "EOutOfResources");
    EXPECT_EQ(ErrorMessage(std::runtime_error("plain")), "plain");
    EXPECT_EQ(ErrorClassName(std::runtime_error("plain")), "std::exception");
}

} // namespace
