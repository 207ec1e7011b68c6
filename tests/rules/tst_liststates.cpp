/*
 * Checks the rules that turn the list's selection into command states. CommandStatesFor gives
 * three flags from a count of selected rows, and from a list by counting its selected rows.
 * FirstSelectedRow gives the lowest selected index, or -1 when no row is selected. The caption
 * table must be ordered by TCommand value.
 */
#include "rules/Captions.h"
#include "rules/CommandStates.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct StatesCase
{
    int selected;
    TCommandStates states;
};

class CommandStatesTest : public testing::TestWithParam<StatesCase>
{};

TEST_P(CommandStatesTest, FollowTheNumberOfSelectedRows)
{
    const StatesCase &c = GetParam();
    EXPECT_EQ(CommandStatesFor(c.selected), c.states);
}

// With no rows selected, all three flags are off. With exactly one row selected, all three are on.
// With any larger count, however large, the third flag is off.
INSTANTIATE_TEST_SUITE_P(Selections, CommandStatesTest,
                         testing::Values(StatesCase{0, {false, false, false}},
                                         StatesCase{1, {true, true, true}},
                                         StatesCase{2, {true, true, false}},
                                         StatesCase{3, {true, true, false}},
                                         StatesCase{100000, {true, true, false}}));

struct ListCase
{
    const char *name;
    std::vector<bool> selected;
    int count;
    int first;
};

class SelectedRowsTest : public testing::TestWithParam<ListCase>
{};

TEST_P(SelectedRowsTest, CountAndFirstRow)
{
    const ListCase &c = GetParam();
    // Rows are named pc0, pc1 and so on, all with one fixed MAC address, so only their selection
    // differs.
    TMemoryComputerList list;
    for (std::size_t i = 0; i < c.selected.size(); ++i)
        list.Add("pc" + std::to_string(i), ToBytes("\x00\x1b\x21\x3a\x4f\x5c"), c.selected[i]);
    EXPECT_EQ(CountSelectedRows(list), c.count);
    EXPECT_EQ(FirstSelectedRow(list), c.first);
    // The overload that takes a list must agree with the one that takes a count for the same
    // selection.
    EXPECT_EQ(CommandStatesFor(list), CommandStatesFor(c.count));
}

// Unselected rows give -1 from FirstSelectedRow just as an empty list does. With "first and third"
// selected, the result is 0, the lower index.
INSTANTIATE_TEST_SUITE_P(Lists, SelectedRowsTest,
                         testing::Values(ListCase{"empty", {}, 0, -1},
                                         ListCase{"none selected", {false, false, false}, 0, -1},
                                         ListCase{"last only", {false, false, true}, 1, 2},
                                         ListCase{"first and third", {true, false, true, false}, 2, 0},
                                         ListCase{"all", {true, true, true}, 3, 0}),
                         RowName());

TEST(Captions, CommandTableIsInActionListOrder)
{
    // Entry i must hold command i, and the row's Name is printed so that a misplaced entry is easy
    // to find.
    for (int i = 0; i < CommandCount; ++i)
        EXPECT_EQ(static_cast<int>(CommandTexts[i].Command), i) << CommandTexts[i].Name;
    EXPECT_STREQ(CommandText(TCommand::ListEdit).Caption, "変更");
    EXPECT_STREQ(CommandText(TCommand::WakeOnLan).Category, "操作");
}

} // namespace
