// Which question a save puts to the user, in which order, and that none comes where its Yes could
// not write the file. The files are held in memory, so the rights are the store's to refuse.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/MemoryFileStore.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TableRows::PrintTo;

// The path lives only in the memory store; nothing is written to disk.
const std::filesystem::path Path = "/nowhere/pellmora.INI";
// The loaded file with one entry, A. Theirs stands in for another program's write, after which the
// file has changed since the load.
const std::string Ours = "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=A\nMacAddress=0A0B\n";
const std::string Theirs = "[Settings]\nComputerCount=0\n";

struct QuestionCase
{
    const char *name;
    TSaveMode mode;
    bool changedSince;   // another program wrote the file after the load
    bool readOnly;       // this user may not write it
    std::string outcome; // "saved", or the class of what the save threw
};

class SaveQuestion : public testing::TestWithParam<QuestionCase>
{};

// The test loads Ours, adds B, then may change the file or mark it read-only before saving in the
// row's mode. A thrown exception's class name becomes the outcome.
TEST_P(SaveQuestion, ComesOnlyWhereYesCanWriteTheFile)
{
    const QuestionCase &c = GetParam();
    TMemoryFileStore store;
    store.Put(Path, Ours);
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path, store);
    list.Add("B", TBytes(2, 0x01));
    if (c.changedSince)
        store.Put(Path, Theirs);
    if (c.readOnly)
        store.ReadOnly.insert(Path);
    // Taken after the change and the read-only mark, so a refused save must leave exactly these
    // bytes.
    const std::string before = *store.Get(Path);

    std::string outcome = "saved";
    std::string message;
    try {
        SaveComputers(list, Path, store, loaded, c.mode);
    } catch (const Exception &e) {
        outcome = e.ClassName();
        message = e.Message();
    }
    EXPECT_EQ(outcome, c.outcome);
    if (outcome == "saved") {
        // A save that succeeds must hold the added entry B.
        EXPECT_NE(store.Get(Path)->find("ComputerName=B"), std::string::npos);
        return;
    }
    EXPECT_EQ(*store.Get(Path), before);
    // Only ESettingsChanged and EReplaceUnread carry a question. The empty string picks the other
    // branch, where the message must end with the file name and the write failure.
    const std::string expected = outcome == "ESettingsChanged" ? ChangedQuestion(Path)
                                 : outcome == "EReplaceUnread" ? ReplaceUnreadQuestion(Path)
                                                               : std::string();
    if (expected.empty()) {
        EXPECT_TRUE(message.ends_with("pellmora.INI に書き込めません")) << message;
    } else {
        EXPECT_EQ(message, expected);
    }
}

// A read-only file gets no question, since Yes could not write it, only the write failure. In
// AskReplace the replace question comes first even if the file changed. Replace still asks about a
// change, and only ReplaceChanged, after Yes to both, writes a changed file.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveQuestion,
    testing::Values(
        QuestionCase{"unchanged", TSaveMode::IfUnchanged, false, false, "saved"},
        QuestionCase{"changed", TSaveMode::IfUnchanged, true, false, "ESettingsChanged"},
        QuestionCase{"changed_read_only", TSaveMode::IfUnchanged, true, true, "EIniFileException"},
        QuestionCase{"overwrite_after_yes", TSaveMode::Overwrite, true, false, "saved"},
        QuestionCase{"unread", TSaveMode::AskReplace, false, false, "EReplaceUnread"},
        QuestionCase{"unread_read_only", TSaveMode::AskReplace, false, true, "EIniFileException"},
        QuestionCase{"unread_changed_asks_first_whether_to_replace", TSaveMode::AskReplace, true, false,
                     "EReplaceUnread"},
        QuestionCase{"replace_after_yes", TSaveMode::Replace, false, false, "saved"},
        QuestionCase{"replace_changed_since", TSaveMode::Replace, true, false, "ESettingsChanged"},
        QuestionCase{"replace_changed_since_read_only", TSaveMode::Replace, true, true, "EIniFileException"},
        QuestionCase{"replace_after_yes_to_both", TSaveMode::ReplaceChanged, true, false, "saved"}),
    RowName());

} // namespace
