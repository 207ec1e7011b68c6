/*
 * Tests the main window's command logic over fake parts: a fake window that records states,
 * errors, questions and dialogs, an in-memory list, and a sender that records datagrams. Each test
 * drives the commands the way the form's events would. FormShow loads the settings file into the
 * list. Selection clicks set which commands are enabled, and Execute runs a command only when it
 * is enabled. FormClose saves a modified list, asking first when the file changed or could not be
 * read. The settings path is read through a callback at each use, so a test can move or replace
 * the file while the window stays open.
 */
#include "commands/MainWindowCommands.h"

#include "core/Errors.h"
#include "rules/OctetFields.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/commands/CommandFakes.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"
#include "wol/WakeOnLan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

using TableRows::PrintTo;

// The same bytes as alpha's hex text in ThreeComputers, so a record loaded or entered for alpha
// can be compared to it.
const TBytes MacA{0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
// The same bytes as beta's hex text in the stored lists.
const TBytes MacB{0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

// A list that can't take a row past a limit, as a full list control refuses it.
class TLimitedList : public TMemoryComputerList
{
public:
    // Throws once Count reaches Limit, so with Limit 2 the first two rows are kept and the third
    // is refused in the middle of a load.
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override
    {
        if (Count() >= Limit)
            throw EOutOfResources();
        TMemoryComputerList::Append(text, std::move(record));
    }
    // 1 << 30 is 1073741824 rows, which no test reaches, so the list refuses nothing unless a test
    // lowers the limit.
    int Limit = 1 << 30;
};

const std::string ThreeComputers =
    Ini({{"alpha", "001B2C3D4E5F"}, {"beta", "101112131415"}, {"gamma", "AABBCCDDEEFF"}});
const std::string FourComputers = Ini({{"alpha", "001B2C3D4E5F"},
                                       {"beta", "101112131415"},
                                       {"gamma", "AABBCCDDEEFF"},
                                       {"delta", "A0A1A2A3A4A5"}});

// Holds one temporary folder per test, with the settings path inside it and the fakes the commands
// work over.
class CommandsTest : public testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.IsValid());
        Path = Folder.FilePath("pellmora.INI");
    }

    // The commands over the fakes, made on first use so a test can prepare the list and file first.
    TMainWindowCommands &Commands()
    {
        // The callback captures this and returns Path at each call, so a test that reassigns Path
        // moves where later loads and saves go.
        if (!FCommands)
            FCommands = std::make_unique<TMainWindowCommands>(Window, List, Sender, [this] { return Path; });
        return *FCommands;
    }

    // The first show over a settings file with these bytes (none written for empty).
    void ShowWith(const std::string &file)
    {
        // An empty argument leaves no file at Path, so the load meets a missing file.
        if (!file.empty()) {
            ASSERT_TRUE(WriteFile(Path, file));
        }
        ASSERT_TRUE(Commands().FormShow());
    }

    bool Enabled(TCommand command) { return Commands().Enabled(command); }

    // A fresh window, list and folder, for the next row of a table.
    void Reset()
    {
        // The old commands are dropped first, so the next Commands() builds new ones over the
        // replaced window and list.
        FCommands.reset();
        Window = TFakeWindow();
        List = TLimitedList();
        // remove_all also clears a folder left at the path by an earlier row.
        std::filesystem::remove_all(Path);
    }

    // The three states the selection decides, as the window was told them.
    std::vector<bool> ShownStates()
    {
        // at() throws if the window was never told a state, so a state the commands never set
        // fails the test instead of reading as false.
        return {Window.States.at(TCommand::WakeOnLan), Window.States.at(TCommand::ListDelete),
                Window.States.at(TCommand::ListEdit)};
    }

    TTempDir Folder;
    std::filesystem::path Path;
    TFakeWindow Window;
    TLimitedList List;
    TRecordingSender Sender;

private:
    std::unique_ptr<TMainWindowCommands> FCommands;
};

TEST_F(CommandsTest, FirstShowWithoutAFileGreysTheSelectionCommandsAndACloseWritesNothing)
{
    ShowWith("");
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(ShownStates(), (std::vector<bool>{false, false, false}));
    for (const TCommand always : {TCommand::ApplicationClose, TCommand::ListAdd, TCommand::SaveSetting})
        EXPECT_TRUE(Enabled(always));
    EXPECT_FALSE(Commands().Modified());
    EXPECT_TRUE(Commands().FormClose());
    // A close with nothing modified does not create the file.
    EXPECT_FALSE(std::filesystem::exists(Path));
    EXPECT_TRUE(Window.Errors.empty());
}

TEST_F(CommandsTest, FirstShowLoadsTheRowsInStoredOrderNoneSelectedAndAnUnchangedListIsNotWritten)
{
    ShowWith(ThreeComputers);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_TRUE(SelectedRows(List).empty());
    EXPECT_EQ(ShownStates(), (std::vector<bool>{false, false, false}));

    // A wake changes nothing that would make the close write.
    List.SetSelected(1, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::WakeOnLan);
    // The write time is taken now so that a rewrite with identical bytes still shows.
    const auto before = std::filesystem::last_write_time(Path);
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_EQ(ReadFile(Path), ThreeComputers);
    EXPECT_EQ(std::filesystem::last_write_time(Path), before);
}

// The states follow the list after a load that failed too: the rows it appended stay, none
// selected, so nothing is offered that needs a selection.
TEST_F(CommandsTest, AFailedLoadKeepsItsRowsShowsTheErrorAndComputesTheCommandStates)
{
    const struct
    {
        const char *name;
        std::function<void(CommandsTest &)> make;
        std::vector<std::string> rows;
        std::string error;
    } cases[] = {
        {"the list refuses a row",
         [](CommandsTest &t) {
             ASSERT_TRUE(WriteFile(t.Path, ThreeComputers));
             // With three stored rows, alpha and beta are appended and gamma is refused, so the
             // failed load leaves two rows.
             t.List.Limit = 2;
         },
         {"alpha", "beta"},
         "行を挿入できません."},
        {"a folder at the path",
         [](CommandsTest &t) { ASSERT_TRUE(std::filesystem::create_directories(t.Path / "inside")); },
         {},
         " を読み込めません (通常のファイルではありません)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.make(*this);
        EXPECT_FALSE(Commands().FormShow());
        EXPECT_EQ(Names(List), c.rows);
        ASSERT_EQ(Window.Errors.size(), 1u);
        // Only the end is compared, because the folder case's message starts with the path.
        EXPECT_TRUE(Window.Errors[0].ends_with(c.error)) << Window.Errors[0];
        EXPECT_EQ(ShownStates(), (std::vector<bool>{false, false, false}));
        for (const TCommand selectionCommand :
             {TCommand::WakeOnLan, TCommand::ListDelete, TCommand::ListEdit})
            EXPECT_FALSE(Enabled(selectionCommand));
        for (const TCommand always : {TCommand::ApplicationClose, TCommand::ListAdd, TCommand::SaveSetting})
            EXPECT_TRUE(Enabled(always));
        EXPECT_FALSE(Commands().Modified());

        // None of them runs from its controls: no dialog, no index error, nothing marked.
        Commands().Execute(TCommand::ListEdit);
        Commands().Execute(TCommand::ListDelete);
        Commands().Execute(TCommand::WakeOnLan);
        EXPECT_EQ(Window.DialogsMade, 0);
        EXPECT_EQ(Window.Errors.size(), 1u);
        EXPECT_EQ(Sender.Attempts(), 0);
        EXPECT_FALSE(Commands().Modified());
    }
}

TEST_F(CommandsTest, SelectionChangesSetTheCommandStates)
{
    ShowWith(ThreeComputers);
    const struct
    {
        std::vector<int> selected;
        std::vector<bool> states; // WakeOnLan, ListDelete, ListEdit
    } cases[] = {{{0}, {true, true, true}}, {{0, 2}, {true, true, false}}, {{}, {false, false, false}}};
    for (const auto &c : cases) {
        // Every row's selection is set from the case, so rows selected by the previous case do not
        // carry over.
        for (int i = 0; i < List.Count(); ++i)
            List.SetSelected(i, std::find(c.selected.begin(), c.selected.end(), i) != c.selected.end());
        Commands().ListBox1Click();
        EXPECT_EQ(ShownStates(), c.states);
        EXPECT_EQ(Enabled(TCommand::ListEdit), c.states[2]);
        EXPECT_TRUE(Enabled(TCommand::ListAdd));
    }
}

TEST_F(CommandsTest, ADisabledCommandRunsFromNoControl)
{
    // After the first show no row is selected, so all three selection commands are disabled.
    ShowWith(ThreeComputers);
    Commands().Execute(TCommand::WakeOnLan);
    Commands().Execute(TCommand::ListEdit);
    Commands().Execute(TCommand::ListDelete);
    EXPECT_EQ(Sender.Attempts(), 0);
    EXPECT_EQ(Window.DialogsMade, 0);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_FALSE(Commands().Modified());
}

TEST_F(CommandsTest, AddWithOkAppendsAnUnselectedRowAndMarksTheList)
{
    ShowWith(ThreeComputers);
    List.SetSelected(1, true);
    Commands().ListBox1Click();
    // The add dialog opens with an empty name and no octets, and the user fills both and presses
    // OK.
    Window.User = [](TFakeDialog &dialog) {
        EXPECT_EQ(dialog.Name, "");
        EXPECT_EQ(dialog.Octets, TOctetTexts{});
        dialog.Name = "N";
        dialog.Octets = {"00", "1b", "2c", "3d", "4e", "5f"};
        return true;
    };
    // Two identical adds show that duplicates are not merged.
    for (int round = 0; round < 2; ++round)
        Commands().Execute(TCommand::ListAdd);

    // The same name and address twice give two rows.
    EXPECT_EQ(Names(List), (std::vector<std::string>{"alpha", "beta", "gamma", "N", "N"}));
    EXPECT_EQ(List.Record(3)->ComputerName, "N");
    EXPECT_EQ(List.Record(3)->MacAddress, MacA);
    // The row selected before the adds stays selected, and the new rows come in unselected.
    EXPECT_EQ(SelectedRows(List), std::vector<int>{1});
    EXPECT_EQ(ShownStates(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Window.ShownCaptions, (std::vector<std::string>{"追加", "追加"}));
    // Each dialog is destroyed once its run ends, so none is left alive.
    EXPECT_EQ(Window.DialogsAlive, 0);
    EXPECT_TRUE(Commands().Modified());
}

TEST_F(CommandsTest, AddWithCancelChangesNothing)
{
    ShowWith(ThreeComputers);
    Window.User = [](TFakeDialog &dialog) {
        dialog.Name = "N";
        return false;
    };
    Commands().Execute(TCommand::ListAdd);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_FALSE(Commands().Modified());
    EXPECT_EQ(Window.DialogsShown, 1);
    EXPECT_EQ(Window.DialogsAlive, 0);
    EXPECT_TRUE(Commands().FormClose());
    // Cancel leaves the list unmarked, so the close writes nothing and the file keeps its bytes.
    EXPECT_EQ(ReadFile(Path), ThreeComputers);
}

// One row of the edit table: the stored MAC, the octets the dialog should open with, the user's
// answer, and the MAC expected afterwards.
struct EditCase
{
    const char *name;
    TBytes stored;
    TOctetTexts shown; // what the dialog opens with
    bool ok;
    TBytes after; // the record's MAC once the dialog closed
};

class EditTest : public CommandsTest, public testing::WithParamInterface<EditCase>
{};

TEST_P(EditTest, ChangesTheFirstSelectedRowInPlaceAndMarksTheListOkOrCancel)
{
    const EditCase &c = GetParam();
    // The rows go straight into the list. With no settings file, the show keeps them as they are.
    List.Add("alpha", MacB);
    List.Add("beta", c.stored);
    List.Add("gamma", MacB);
    ShowWith("");
    List.SetSelected(1, true);
    Commands().ListBox1Click();
    // The pointer is kept to prove at the end that the edit changed the same record object in
    // place.
    TComputerInfo *const record = List.Record(1);

    Window.User = [&c](TFakeDialog &dialog) {
        EXPECT_EQ(dialog.Name, "beta");
        EXPECT_EQ(dialog.Octets, c.shown);
        for (std::string &octet : dialog.Octets) {
            // Empty octet boxes are filled with 99, standing for what the user types where the
            // record had no byte.
            if (octet.empty())
                octet = "99"; // the user fills what the record lacked
        }
        dialog.Name = "renamed";
        return c.ok;
    };
    Commands().Execute(TCommand::ListEdit);

    EXPECT_EQ(Window.ShownCaptions, std::vector<std::string>{"変更"});
    EXPECT_EQ(Window.DialogsAlive, 0);
    // The list is marked on Cancel as well as on OK.
    EXPECT_TRUE(Commands().Modified());
    EXPECT_EQ(List.Record(1), record);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"alpha", c.ok ? "renamed" : "beta", "gamma"}));
    EXPECT_EQ(record->ComputerName, c.ok ? "renamed" : "beta");
    EXPECT_EQ(record->MacAddress, c.after);
    EXPECT_EQ(SelectedRows(List), std::vector<int>{1});
    EXPECT_EQ(ShownStates(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(List.Record(0)->MacAddress, MacB);
    EXPECT_EQ(List.Text(2), "gamma");
}

// The dialog shows at most six octets. An eight-byte record is cut to six only on OK. A four-byte
// record opens with two empty boxes, and the user's 99 fills them to 0x99 0x99.
INSTANTIATE_TEST_SUITE_P(
    Records, EditTest,
    testing::Values(
        EditCase{"six bytes ok", MacA, {"00", "1b", "2c", "3d", "4e", "5f"}, true, MacA},
        EditCase{"six bytes cancel", MacA, {"00", "1b", "2c", "3d", "4e", "5f"}, false, MacA},
        EditCase{"eight bytes ok keeps six",
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 {"01", "02", "03", "04", "05", "06"},
                 true,
                 {1, 2, 3, 4, 5, 6}},
        EditCase{"eight bytes cancel keeps eight",
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 {"01", "02", "03", "04", "05", "06"},
                 false,
                 {1, 2, 3, 4, 5, 6, 7, 8}},
        EditCase{
            "four bytes ok", {1, 2, 3, 4}, {"01", "02", "03", "04", "", ""}, true, {1, 2, 3, 4, 0x99, 0x99}}),
    RowName());

TEST_F(CommandsTest, ChangeWithNoRowSelectedFailsBeforeTheDialogShowsAndChangesNothing)
{
    ShowWith(ThreeComputers);
    // No control runs it so; the handler itself still fails as the list does.
    try {
        // Calling the handler directly skips Execute's enabled check, so the handler meets index
        // -1 from the empty selection.
        Commands().ListEditActionExecute();
        ADD_FAILURE() << "no error";
    } catch (const EListError &error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
    }
    // The dialog is made before the index is read, then destroyed without being shown.
    EXPECT_EQ(Window.DialogsMade, 1);
    EXPECT_EQ(Window.DialogsShown, 0);
    EXPECT_EQ(Window.DialogsAlive, 0);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_FALSE(Commands().Modified());
}

TEST_F(CommandsTest, DeleteRemovesTheSelectedRowsKeepingTheOthersInOrderAndTheCloseWritesThem)
{
    // Four rows are loaded, and rows 0 and 2 (alpha and gamma) are deleted, which leaves beta and
    // delta.
    ShowWith(FourComputers);
    List.SetSelected(0, true);
    List.SetSelected(2, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::ListDelete);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"beta", "delta"}));
    EXPECT_TRUE(SelectedRows(List).empty());
    EXPECT_EQ(ShownStates(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(Commands().Modified());

    EXPECT_TRUE(Commands().FormClose());
    // A successful save clears the modified mark.
    EXPECT_FALSE(Commands().Modified());
    EXPECT_EQ(StoredNames(Path), (std::vector<std::string>{"beta", "delta"}));
}

TEST_F(CommandsTest, DeletingEveryRowWritesAnEmptyList)
{
    ShowWith(ThreeComputers);
    for (int i = 0; i < 3; ++i)
        List.SetSelected(i, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::ListDelete);
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_TRUE(StoredNames(Path).empty());
    // An empty list still writes its count key, set to zero.
    EXPECT_NE(ReadFile(Path).find("ComputerCount=0"), std::string::npos);
}

TEST_F(CommandsTest, ExitAsksTheWindowToCloseAsItsCloseBoxDoes)
{
    ShowWith(ThreeComputers);
    Commands().Execute(TCommand::ApplicationClose);
    EXPECT_EQ(Window.Closes, 1);
}

TEST_F(CommandsTest, AFailedSaveKeepsTheWindowOpenAndEveryCloseTriesAgain)
{
    // The parent folder does not exist, so any save to this path fails.
    const std::filesystem::path missing = Folder.FilePath("gone") / "pellmora.INI";
    Path = missing;
    ShowWith("");
    Window.User = [](TFakeDialog &) { return false; };
    List.Add("alpha", MacA, true);
    Commands().ListBox1Click();
    // The dialog answers Cancel, and that is enough to mark the list.
    Commands().Execute(TCommand::ListEdit); // Cancel marks the list too

    const std::string message = PathUtf8(missing) + " に書き込めません.";
    EXPECT_FALSE(Commands().FormClose());
    EXPECT_FALSE(Commands().FormClose());
    // Each failed close shows the write error again and returns false, so the window stays open.
    EXPECT_EQ(Window.Errors, (std::vector<std::string>{message, message}));
    EXPECT_TRUE(Commands().Modified());
    EXPECT_EQ(List.Count(), 1);

    // Once the folder is there, the next close saves and may close.
    std::filesystem::create_directory(missing.parent_path());
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_FALSE(Commands().Modified());
    EXPECT_EQ(StoredNames(missing), std::vector<std::string>{"alpha"});
}

TEST_F(CommandsTest, AFileAnotherProgramChangedIsOverwrittenOnlyAfterYes)
{
    ShowWith(ThreeComputers);
    const std::string theirs = Ini({{"theirs", "101112131415"}});
    // The file is rewritten after the load, standing for another program's change.
    ASSERT_TRUE(WriteFile(Path, theirs));
    List.SetSelected(0, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::ListDelete);

    // Cancel at the question leaves the other program's bytes untouched and keeps the list marked.
    Window.Answer = TAnswer::Cancel;
    EXPECT_FALSE(Commands().FormClose());
    ASSERT_EQ(Window.Questions.size(), 1u);
    EXPECT_EQ(Window.Questions[0], ChangedQuestion(Path));
    EXPECT_EQ(ReadFile(Path), theirs);
    EXPECT_TRUE(Commands().Modified());
    EXPECT_TRUE(Window.Errors.empty());

    // Asked again at the next close; Yes writes our list over theirs.
    Window.Answer = TAnswer::Yes;
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_EQ(Window.Questions.size(), 2u);
    EXPECT_EQ(StoredNames(Path), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_FALSE(Commands().Modified());

    // Our own save is no other program's change.
    List.SetSelected(0, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::ListDelete);
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_EQ(Window.Questions.size(), 2u);
    EXPECT_EQ(StoredNames(Path), std::vector<std::string>{"gamma"});
}

// ---- Every question at close has a way out ----

enum class TQuestion
{
    // Another program wrote the file after the load.
    Changed, // another program wrote the file since the load
    // The load refused the file because it was too large.
    Unread   // the load could not read the file (too large)
};

struct AnswerCase
{
    const char *name;
    TQuestion question;
    TAnswer answer;
};

class CloseQuestion : public CommandsTest, public testing::WithParamInterface<AnswerCase>
{};

// Yes writes the list, No closes without writing (the file stays as it is), Cancel keeps the
// window open with the change, and the next close asks again.
TEST_P(CloseQuestion, YesWritesNoClosesWithoutWritingCancelKeepsTheWindow)
{
    const AnswerCase &c = GetParam();
    std::string asked;
    if (c.question == TQuestion::Changed) {
        ShowWith(ThreeComputers);
        ASSERT_TRUE(WriteFile(Path, Ini({{"theirs", "101112131415"}})));
        asked = ChangedQuestion(Path);
    } else {
        ASSERT_TRUE(WriteFile(Path, ThreeComputers));
        // The file is made 64 MiB plus one byte (67108865), one byte over the load's limit.
        std::filesystem::resize_file(Path, (std::uintmax_t{64} << 20) + 1);
        EXPECT_FALSE(Commands().FormShow());
        // The load's error is cleared so that only errors raised by the close are checked.
        Window.Errors.clear();
        asked = ReplaceUnreadQuestion(Path);
    }
    List.Add("ours", MacA);
    // A delete with no row selected removes nothing but still marks the list.
    Commands().ListDeleteActionExecute(); // nothing selected: marks the list
    ASSERT_TRUE(Commands().Modified());
    // Size and time are kept to prove that No and Cancel leave the file as it was.
    const auto size = std::filesystem::file_size(Path);
    const auto time = std::filesystem::last_write_time(Path);

    Window.Answer = c.answer;
    // Yes and No let the window close, and only Cancel keeps it open.
    EXPECT_EQ(Commands().FormClose(), c.answer != TAnswer::Cancel);
    EXPECT_EQ(Window.Questions, std::vector<std::string>{asked});
    EXPECT_TRUE(Window.Errors.empty());
    if (c.answer == TAnswer::Yes) {
        EXPECT_FALSE(Commands().Modified());
        EXPECT_EQ(StoredNames(Path).back(), "ours");
        return;
    }
    EXPECT_TRUE(Commands().Modified());
    EXPECT_EQ(std::filesystem::file_size(Path), size);
    EXPECT_EQ(std::filesystem::last_write_time(Path), time);
    if (c.answer == TAnswer::Cancel) {
        EXPECT_FALSE(Commands().FormClose());
        EXPECT_EQ(Window.Questions, (std::vector<std::string>{asked, asked}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseQuestion,
                         testing::Values(AnswerCase{"changed_yes", TQuestion::Changed, TAnswer::Yes},
                                         AnswerCase{"changed_no", TQuestion::Changed, TAnswer::No},
                                         AnswerCase{"changed_cancel", TQuestion::Changed, TAnswer::Cancel},
                                         AnswerCase{"unread_yes", TQuestion::Unread, TAnswer::Yes},
                                         AnswerCase{"unread_no", TQuestion::Unread, TAnswer::No},
                                         AnswerCase{"unread_cancel", TQuestion::Unread, TAnswer::Cancel}),
                         RowName());

// The questions end as Japanese Windows writes a question after Japanese text.
TEST_F(CommandsTest, TheQuestionsEndInAFullWidthQuestionMark)
{
    for (const std::string &question : {ChangedQuestion(Path), ReplaceUnreadQuestion(Path)}) {
        // The question must end with the full-width mark and contain no ASCII question mark
        // anywhere.
        EXPECT_TRUE(question.ends_with("か？")) << question;
        EXPECT_EQ(question.find('?'), std::string::npos) << question;
    }
}

// ---- A file the load could not read ----

struct UnreadCase
{
    const char *name;
    std::function<void(const std::filesystem::path &)> make;
    std::string reason; // the first show's message after the path
    bool replaceable;   // whether a regular file this user may write is there to replace
};

class UnreadFile : public CommandsTest, public testing::WithParamInterface<UnreadCase>
{};

// The list is reported, not shown as empty; a change is saved over it only after the question
// that says so, and the question is asked only where its Yes can replace the file: a folder at
// the path gets the save's own failure at once, and the window stays open.
TEST_P(UnreadFile, IsReportedAtFirstShowAndReplacedOnlyAfterYes)
{
    const UnreadCase &c = GetParam();
    c.make(Path);
    EXPECT_FALSE(Commands().FormShow());
    EXPECT_EQ(Window.Errors, std::vector<std::string>{PathUtf8(Path) + c.reason});
    EXPECT_EQ(List.Count(), 0);

    Window.User = [](TFakeDialog &dialog) {
        dialog.Name = "new";
        dialog.Octets = MacToOctetTexts(MacA);
        return true;
    };
    Commands().Execute(TCommand::ListAdd);
    ASSERT_TRUE(Commands().Modified());

    Window.Answer = TAnswer::Yes;
    if (!c.replaceable) {
        // Two closes in turn each add one write error after the load's error, hence 1 + close
        // errors in all.
        for (int close = 1; close <= 2; ++close) {
            EXPECT_FALSE(Commands().FormClose());
            EXPECT_TRUE(Window.Questions.empty());
            EXPECT_EQ(Window.Errors.size(), 1u + close);
            EXPECT_EQ(Window.Errors.back(), PathUtf8(Path) + " に書き込めません.");
        }
        EXPECT_TRUE(Commands().Modified());
        // The folder and its child are left untouched by the failed saves.
        EXPECT_TRUE(std::filesystem::is_directory(Path / "inside"));
        return;
    }
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_EQ(Window.Questions, std::vector<std::string>{ReplaceUnreadQuestion(Path)});
    EXPECT_EQ(Window.Errors.size(), 1u);
    EXPECT_FALSE(Commands().Modified());
    // Replaced whole: nothing of the unread content is left.
    EXPECT_EQ(StoredNames(Path), std::vector<std::string>{"new"});
    // Only the settings section and the one computer section remain, so none of the unread
    // sections survived the replace.
    EXPECT_EQ(TIniFile(Path).ReadSections(), (std::vector<std::string>{"Settings", "ComputerInfo1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadFile,
    testing::Values(UnreadCase{"larger than 64 MiB",
                               [](const std::filesystem::path &path) {
                                   ASSERT_TRUE(WriteFile(path, ThreeComputers));
                                   std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1);
                               },
                               " は大きすぎます (64 MiB まで)", true},
                    UnreadCase{"a folder at the path",
                               [](const std::filesystem::path &path) {
                                   ASSERT_TRUE(std::filesystem::create_directories(path / "inside"));
                               },
                               " を読み込めません (通常のファイルではありません)", false}),
    RowName());

TEST_F(CommandsTest, TheLoadsStampTellsOnlyOfItsOwnPath)
{
    ShowWith(ThreeComputers);
    // The settings path now names another file, one another program has: saved over without asking.
    Path = Folder.FilePath("other.INI");
    ASSERT_TRUE(WriteFile(Path, Ini({{"theirs", "101112131415"}})));
    // A delete with nothing selected marks the list so the close saves.
    Commands().ListDeleteActionExecute();
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_TRUE(Window.Questions.empty());
    EXPECT_EQ(StoredNames(Path), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

// The working folder renamed while the window is open: the path follows its new name and a change
// another program made there since the load is still asked about; a folder made at the old name
// since is another folder and is never written, whatever the answer.
TEST_F(CommandsTest, ARenamedWorkingFolderKeepsTheLoadsStamp)
{
    const std::filesystem::path before = Folder.FilePath("work");
    const std::filesystem::path after = Folder.FilePath("renamed");
    ASSERT_TRUE(std::filesystem::create_directory(before));
    Path = before / "pellmora.INI";
    ShowWith(ThreeComputers);
    // The folder is renamed while the window stays open, and the path then follows the new name.
    std::filesystem::rename(before, after);
    Path = after / "pellmora.INI";
    const std::string theirs = Ini({{"theirs", "101112131415"}});
    // The write under the new name counts as a change since the load and is asked about.
    ASSERT_TRUE(WriteFile(Path, theirs));
    Commands().ListDeleteActionExecute();

    Window.Answer = TAnswer::Cancel;
    EXPECT_FALSE(Commands().FormClose());
    EXPECT_EQ(Window.Questions, std::vector<std::string>{ChangedQuestion(Path)});
    EXPECT_EQ(ReadFile(Path), theirs);

    // A new folder is made at the old name and the path points there. Even on Yes, no file is made
    // in it, and the close fails.
    ASSERT_TRUE(std::filesystem::create_directory(before));
    Path = before / "pellmora.INI";
    Window.Answer = TAnswer::Yes;
    EXPECT_FALSE(Commands().FormClose());
    EXPECT_EQ(Window.Errors, std::vector<std::string>{PathUtf8(Path) + " に書き込めません."});
    EXPECT_FALSE(std::filesystem::exists(Path));
    EXPECT_TRUE(Commands().Modified());
}

// A file refused as too large at the load that another program has since made small is not
// replaced on the answer to the first question alone: its change is asked about too.
TEST_F(CommandsTest, AFileTooLargeAtTheLoadThatChangedSinceIsAskedAbout)
{
    // The file is over the limit at the load, so the show fails and the list stays empty.
    ASSERT_TRUE(WriteFile(Path, ThreeComputers));
    std::filesystem::resize_file(Path, (std::uintmax_t{64} << 20) + 1);
    EXPECT_FALSE(Commands().FormShow());
    Commands().ListDeleteActionExecute();
    const std::string theirs = Ini({{"theirs", "101112131415"}});
    // The file is rewritten small after the load, so both questions are due, one after the other.
    ASSERT_TRUE(WriteFile(Path, theirs));

    Window.Answer = TAnswer::Yes;
    Window.Questions.clear();
    EXPECT_TRUE(Commands().FormClose());
    EXPECT_EQ(Window.Questions,
              (std::vector<std::string>{ReplaceUnreadQuestion(Path), ChangedQuestion(Path)}));
}

TEST_F(CommandsTest, WakeSendsForTheSelectedRowsInListOrderAndChangesNothing)
{
    ShowWith(ThreeComputers);
    List.SetSelected(0, true);
    List.SetSelected(2, true);
    Commands().ListBox1Click();
    Commands().Execute(TCommand::WakeOnLan);
    // Two selected rows give six packets: the first three for row 0 and the next three for row 2.
    ASSERT_EQ(Sender.Sent().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Sender.Sent()[i].Payload, BuildMagicPacket(List.Record(i < 3 ? 0 : 2)->MacAddress)) << i;
    EXPECT_EQ(SelectedRows(List), (std::vector<int>{0, 2}));
    EXPECT_FALSE(Commands().Modified());
    EXPECT_TRUE(Window.Errors.empty());
}

TEST_F(CommandsTest, AFailedSendShowsTheSocketErrorAndTheNextWakeSendsAgain)
{
    // With this sender, the first wake records one send and then shows one socket error. The next
    // wake records three more sends, for four in all.
    TRecordingSender failing(2);
    TMainWindowCommands commands(Window, List, failing, [this] { return Path; });
    List.Add("alpha", MacA, true);
    ASSERT_TRUE(commands.FormShow());
    commands.Execute(TCommand::WakeOnLan);
    EXPECT_EQ(Window.Errors, std::vector<std::string>{"Socket Error # 101\r\nNetwork is unreachable."});
    EXPECT_EQ(failing.Sent().size(), 1u);
    commands.Execute(TCommand::WakeOnLan);
    EXPECT_EQ(failing.Sent().size(), 4u);
    EXPECT_EQ(Window.Errors.size(), 1u);
    EXPECT_FALSE(commands.Modified());
}

// A list whose every read fails once broken, so each event meets an error in its own work.
class TBrokenList : public TMemoryComputerList
{
public:
    // Every count read throws once Broken is set, so any event that looks at the list fails inside
    // its own work.
    int Count() const override
    {
        if (Broken)
            throw Exception("broken list");
        return TMemoryComputerList::Count();
    }
    bool Broken = false;
};

// Each event runs over new fakes with a broken list, and each must end with the error text plus a
// trailing period in the window.
TEST(CommandsGuardTest, AnErrorInAnyEventEndsItsWorkInTheDefaultErrorBox)
{
    const auto none = [](TMainWindowCommands &) {};
    const struct
    {
        const char *event;
        std::function<void(TMainWindowCommands &)> prepare; // before the list breaks
        std::function<void(TMainWindowCommands &)> run;
    } events[] = {
        {"first show", none, [](TMainWindowCommands &c) { EXPECT_FALSE(c.FormShow()); }},
        {"selection change", none, [](TMainWindowCommands &c) { c.ListBox1Click(); }},
        {"wake", none, [](TMainWindowCommands &c) { c.Execute(TCommand::WakeOnLan); }},
        {"add", none, [](TMainWindowCommands &c) { c.Execute(TCommand::ListAdd); }},
        {"change", none, [](TMainWindowCommands &c) { c.Execute(TCommand::ListEdit); }},
        {"delete", none, [](TMainWindowCommands &c) { c.Execute(TCommand::ListDelete); }},
        {"close after a change", [](TMainWindowCommands &c) { c.ListDeleteActionExecute(); },
         [](TMainWindowCommands &c) {
             EXPECT_FALSE(c.FormClose());
             EXPECT_TRUE(c.Modified());
         }},
    };
    for (const auto &event : events) {
        SCOPED_TRACE(event.event);
        TTempDir folder;
        TFakeWindow window;
        // Every dialog answers OK, so the add and change events go on far enough to reach the
        // list.
        window.User = [](TFakeDialog &) { return true; };
        TBrokenList list;
        TRecordingSender sender;
        TMainWindowCommands commands(window, list, sender, [&folder] { return folder.FilePath("p.INI"); });
        list.Add("beta", MacB);
        // Prepare runs before the break, for example to mark the list so the close tries a save.
        event.prepare(commands);
        list.Broken = true;
        event.run(commands);
        ASSERT_FALSE(window.Errors.empty());
        EXPECT_EQ(window.Errors.back(), "broken list.");
        EXPECT_EQ(window.DialogsAlive, 0);
        // No event sends a packet once the list has failed.
        EXPECT_EQ(sender.Attempts(), 0);
    }
}

TEST(CommandsGuardTest, AnErrorOfUnknownTypeShowsAsUnknown)
{
    class TThrowingSender : public IDatagramSender
    {
    public:
        // Throws an int, a type that is not an exception class.
        void Send(const std::string &, std::uint16_t, const TBytes &) override { throw 42; }
    } sender;
    TFakeWindow window;
    TMemoryComputerList list;
    list.Add("alpha", MacA, true);
    TMainWindowCommands commands(window, list, sender, [] { return std::filesystem::path("unused.INI"); });
    commands.Execute(TCommand::WakeOnLan);
    // An error of unknown type still ends in the error box, showing only the fixed unknown-error
    // text.
    EXPECT_EQ(window.Errors, std::vector<std::string>{"Unknown error."});
}

} // namespace
