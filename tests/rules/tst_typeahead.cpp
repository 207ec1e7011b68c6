/*
 * Drives TTypeAhead through timed key sequences on an in-memory list, then checks the selection,
 * the current row and the kept prefix. Type and Backspace take a text or key, a time in
 * milliseconds and the rows. Each returns an answer that TListState applies as the front end
 * would: change nothing, move only the current row, or make one row the sole selection and the
 * current row. Keys under 500 ms apart extend the prefix, and matching is a case-folded prefix
 * test counted in whole characters. StartsWithIgnoringCase and IsTypeAheadText are also tested
 * directly.
 */
#include "rules/TypeAhead.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// A list as the front end keeps it: rows, their selection and the current row, changed only as
// the answers say.
struct TListState
{
    TMemoryComputerList rows;
    // -1 means there is no current row, which stays the case on an empty list.
    int current = -1;

    void Apply(const TTypeAhead::TAnswer &answer)
    {
        switch (answer.Action) {
        case TTypeAhead::TAction::NoChange:
            break;
        // FocusFirstRow moves the current row but keeps whatever selection there was.
        case TTypeAhead::TAction::FocusFirstRow:
            current = answer.Row;
            break;
        // SelectRow clears every other row, so afterwards exactly the answer's row is selected.
        case TTypeAhead::TAction::SelectRow:
            for (int i = 0; i < rows.Count(); ++i)
                rows.SetSelected(i, i == answer.Row);
            current = answer.Row;
            break;
        }
    }
    // Gives the selected indices in ascending order, to compare with a case's expected list.
    std::vector<int> Selected() const
    {
        std::vector<int> selected;
        for (int i = 0; i < rows.Count(); ++i) {
            if (rows.Selected(i))
                selected.push_back(i);
        }
        return selected;
    }
};

// steps: blank-separated "<text>@<ms>" or "<BS>@<ms>" (Backspace); "_" in a text stands for a blank.
struct TypeAheadCase
{
    const char *name;
    std::vector<std::string> rows;
    std::vector<int> preselected; // the last one is the current row
    const char *steps;
    std::vector<int> selected;
    int current;
    std::string prefix;
};

// "NAS", "Node" and "nas2" all start with "n", and "NAS" at row 1 is the first of them, so "n"
// alone selects row 1.
const std::vector<std::string> Names{"Office PC", "NAS", "Node", "nas2"};
const std::vector<std::string> Japanese{"東京PC", "東北PC", "𠮷野家", "𠮷田"};

class TypeAheadTest : public testing::TestWithParam<TypeAheadCase>
{};

TEST_P(TypeAheadTest, SelectsByPrefix)
{
    const TypeAheadCase &c = GetParam();
    TListState list;
    for (const std::string &row : c.rows)
        list.rows.Add(row, ToBytes("\x00\x1b\x21\x3a\x4f\x5c"));
    // Rows are selected in the listed order, so the last one becomes the current row.
    for (const int row : c.preselected) {
        list.rows.SetSelected(row, true);
        list.current = row;
    }
    TTypeAhead search;
    const std::int64_t start = 10000;
    std::istringstream steps(c.steps);
    for (std::string step; steps >> step;) {
        // rfind takes the last '@', so only the text after it is read as the time.
        const std::size_t at = step.rfind('@');
        std::string text = step.substr(0, at);
        const std::int64_t now = start + std::stoll(step.substr(at + 1));
        if (text == "<BS>") {
            list.Apply(search.Backspace(now, list.rows));
        } else {
            // Steps are split on blanks by operator>>, so a typed blank has to be written as '_'
            // and restored here.
            for (char &ch : text)
                ch = ch == '_' ? ' ' : ch;
            list.Apply(search.Type(text, now, list.rows));
        }
    }
    EXPECT_EQ(list.Selected(), c.selected);
    EXPECT_EQ(list.current, c.current);
    EXPECT_EQ(search.Prefix(), c.prefix);
}

// In "a_pause_of_500_ms_starts_afresh", 500 ms is not under the limit, so "o" starts a new prefix
// and selects "Office PC". A Backspace after such a pause clears the whole prefix. When the prefix
// becomes empty, the answer only moves the current row to 0. When a prefix stops matching, as with
// "nax", the last match stays selected. "𠮷" is one character, so one Backspace removes it.
INSTANTIATE_TEST_SUITE_P(
    Steps, TypeAheadTest,
    testing::Values(
        TypeAheadCase{"first_match_becomes_the_only_selected_row", Names, {0, 2}, "n@0", {1}, 1, "n"},
        TypeAheadCase{"case_ignored", Names, {}, "NA@0 S@10 2@20", {3}, 3, "NAS2"},
        TypeAheadCase{"letters_under_500_ms_apart_extend_the_prefix", Names, {}, "n@0 o@499", {2}, 2, "no"},
        TypeAheadCase{"a_pause_of_500_ms_starts_afresh", Names, {}, "n@0 o@500", {0}, 0, "o"},
        TypeAheadCase{"backspace_shortens_the_prefix", Names, {}, "n@0 o@100 <BS>@200", {1}, 1, "n"},
        TypeAheadCase{"empty_prefix_moves_to_the_first_row_selection_kept",
                      Names,
                      {},
                      "n@0 o@100 <BS>@200 <BS>@300",
                      {1},
                      0,
                      ""},
        TypeAheadCase{
            "backspace_after_a_pause_empties_the_prefix", Names, {}, "n@0 o@100 <BS>@700", {2}, 0, ""},
        TypeAheadCase{
            "backspace_on_an_empty_prefix_moves_to_the_first_row", Names, {3}, "<BS>@0", {3}, 0, ""},
        TypeAheadCase{"no_match_changes_nothing", Names, {0, 3}, "z@0", {0, 3}, 3, "z"},
        TypeAheadCase{"a_longer_prefix_that_stops_matching_changes_nothing",
                      Names,
                      {},
                      "n@0 a@100 x@200",
                      {1},
                      1,
                      "nax"},
        TypeAheadCase{"blank_is_part_of_the_prefix", Names, {}, "office@0 _@100 p@200", {0}, 0, "office p"},
        TypeAheadCase{"a_prefix_longer_than_every_row", Names, {}, "nas2x@0", {}, -1, "nas2x"},
        TypeAheadCase{
            "double_byte_character_counts_as_one", Japanese, {}, "東@0 北@100 <BS>@200", {0}, 0, "東"},
        TypeAheadCase{"character_outside_the_bmp_counts_as_one",
                      Japanese,
                      {},
                      "𠮷@0 田@100 <BS>@200 <BS>@300",
                      {2},
                      0,
                      ""},
        TypeAheadCase{"committed_text_of_several_characters", Japanese, {}, "東北@0", {1}, 1, "東北"},
        TypeAheadCase{"empty_list_has_no_first_row", {}, {}, "a@0 <BS>@10", {}, -1, ""}),
    RowName());

TEST(TypeAhead, EmptyTextIsNoKey)
{
    TMemoryComputerList rows;
    rows.Add("Node", {});
    TTypeAhead search;
    EXPECT_EQ(search.Type("n", 0, rows).Action, TTypeAhead::TAction::SelectRow);
    // The empty text is turned away as no key at all, so its 1000 ms time does not become the time
    // of the last key.
    const TTypeAhead::TAnswer answer = search.Type("", 1000, rows);
    EXPECT_EQ(answer.Action, TTypeAhead::TAction::NoChange);
    // The empty text did not count as a key: "o" 400 ms after "n" still extends the prefix.
    search.Type("o", 400, rows);
    EXPECT_EQ(search.Prefix(), "no");
}

// The front end passes its toolkit's fold; the default knows ASCII only.
char32_t FoldUmlauts(char32_t c)
{
    // Ä and Ö lie 0x20 below ä and ö in Unicode, just as ASCII capitals lie below their small
    // letters.
    if (c == U'Ä' || c == U'Ö')
        return c + 0x20;
    return AsciiLowerCase(c);
}

struct MatchCase
{
    const char *text;
    const char *prefix;
    bool ascii;   // with the default fold
    bool umlauts; // with FoldUmlauts
};

class StartsWithTest : public testing::TestWithParam<MatchCase>
{};

// Both the text and the prefix are folded. An empty prefix matches any text, the empty one
// included, and a prefix longer than the text never matches.
TEST_P(StartsWithTest, FoldsBothSides)
{
    const MatchCase &c = GetParam();
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix), c.ascii);
    EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix, FoldUmlauts), c.umlauts);
}

// '@' and '`', like '[' and '{', differ by 0x20 just as letters do. AsciiLowerCase folds only
// letters, so these pairs do not match.
INSTANTIATE_TEST_SUITE_P(
    Texts, StartsWithTest,
    testing::Values(MatchCase{"Office", "", true, true}, MatchCase{"", "", true, true},
                    MatchCase{"", "a", false, false}, MatchCase{"Office", "OFF", true, true},
                    MatchCase{"office", "Office", true, true}, MatchCase{"Off", "Office", false, false},
                    MatchCase{"Österreich", "öst", false, true}, MatchCase{"äbc", "ÄB", false, true},
                    MatchCase{"東京PC", "東京p", true, true}, MatchCase{"東京PC", "東北", false, false},
                    MatchCase{"@Home", "`home", false, false}, MatchCase{"[lab]", "{lab}", false, false}));

struct SearchTextCase
{
    const char *text;
    bool taken;
};

class SearchTextTest : public testing::TestWithParam<SearchTextCase>
{};

// A text is taken only if it is non-empty and contains no control character. One control character
// anywhere, as in the last row, rejects the whole text.
TEST_P(SearchTextTest, ControlCharactersAreNoSearchText)
{
    EXPECT_EQ(IsTypeAheadText(GetParam().text), GetParam().taken) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Keys, SearchTextTest,
                         testing::Values(SearchTextCase{"a", true}, SearchTextCase{" ", true},
                                         SearchTextCase{"東", true}, SearchTextCase{"𠮷", true},
                                         SearchTextCase{"ab", true}, SearchTextCase{"", false},
                                         SearchTextCase{"\b", false}, SearchTextCase{"\t", false},
                                         SearchTextCase{"\r", false}, SearchTextCase{"\x1b", false},
                                         SearchTextCase{"\x7f", false}, SearchTextCase{"\xc2\x85", false},
                                         SearchTextCase{"a\x03", false}));

} // namespace
