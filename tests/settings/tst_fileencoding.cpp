// A save keeps each settings file in its encoding: the names it does not change keep their bytes,
// and new ones go on in the file's own encoding where it holds them.

#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "tests/support/LegacyCodePage.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// 会議室のPC, 東京 and Café in UTF-8 and, where it holds them, Shift-JIS.
const std::string MeetingRoomUtf8 = "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4\xE3\x81\xAEPC";
const std::string MeetingRoomSjis = "\x89\xEF\x8B\x63\x8E\xBA\x82\xCCPC";
const std::string TokyoUtf8 = "\xE6\x9D\xB1\xE4\xBA\xAC";
const std::string TokyoSjis = "\x93\x8C\x8B\x9E";
const std::string CafeUtf8 = "Caf\xC3\xA9";
// ﾂｱ: its Shift-JIS bytes C2 B1 are UTF-8 for "±", so stored so it would read back as another name.
const std::string TsuAUtf8 = "\xEF\xBE\x82\xEF\xBD\xB1";

std::string Entry(int i, const std::string &storedName)
{
    return "[ComputerInfo" + std::to_string(i) + "]\nComputerName=" + storedName +
           "\nMacAddress=001B213A4F5C\n";
}

std::string File(const std::string &entries, int count)
{
    return "[Settings]\nComputerCount=" + std::to_string(count) + "\n" + entries;
}

} // namespace

// A file's rows, one row added, saved: the whole file afterwards, on each system.
struct AddedRowCase
{
    const char *name;
    std::string file;  // two entries
    std::string added; // the name of the row added, as UTF-8
    std::string posix; // the file after the save
    std::string windows;
};

using TableRows::PrintTo;

class AddedRow : public TempDirTest, public ::testing::WithParamInterface<AddedRowCase>
{};

TEST_P(AddedRow, KeepsTheFilesEncoding)
{
    const AddedRowCase &c = GetParam();
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    ASSERT_TRUE(WriteFile(Path(), c.file));
    TMemoryComputerList list;
    LoadComputers(list, Path());
    const TRows before = Rows(list);
    ASSERT_EQ(before.size(), 2u);
    list.Add(c.added, ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()), StoresAnsi ? c.windows : c.posix);
    // Whatever the bytes, every name reads back as it was.
    TRows after = before;
    after.push_back(c.added + "|001B213A4F5C");
    EXPECT_EQ(LoadedRows(Path()), after);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddedRow,
    ::testing::Values(
        AddedRowCase{"Shift-JIS file, a Japanese name added",
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS"), 2), TokyoUtf8,
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, TokyoSjis), 3),
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, TokyoSjis), 3)},
        AddedRowCase{"Shift-JIS file, a name Shift-JIS cannot hold added",
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS"), 2), CafeUtf8,
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, CafeUtf8), 3),
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, CafeUtf8), 3)},
        AddedRowCase{"Shift-JIS file, a name whose Shift-JIS reads as other UTF-8 added",
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS"), 2), TsuAUtf8,
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, TsuAUtf8), 3),
                     File(Entry(1, MeetingRoomSjis) + Entry(2, "NAS") + Entry(3, TsuAUtf8), 3)},
        // A name a save once wrote as UTF-8 (before files kept their encoding) goes back to Shift-JIS.
        AddedRowCase{"Shift-JIS file with UTF-8 names",
                     File(Entry(1, MeetingRoomSjis) + Entry(2, TokyoUtf8), 2), CafeUtf8,
                     File(Entry(1, MeetingRoomSjis) + Entry(2, TokyoSjis) + Entry(3, CafeUtf8), 3),
                     File(Entry(1, MeetingRoomSjis) + Entry(2, TokyoSjis) + Entry(3, CafeUtf8), 3)},
        AddedRowCase{"UTF-8 file, a Japanese name added",
                     File(Entry(1, MeetingRoomUtf8) + Entry(2, "NAS"), 2), TokyoUtf8,
                     File(Entry(1, MeetingRoomUtf8) + Entry(2, "NAS") + Entry(3, TokyoUtf8), 3),
                     File(Entry(1, MeetingRoomUtf8) + Entry(2, "NAS") + Entry(3, TokyoUtf8), 3)},
        AddedRowCase{"UTF-8 file with a byte order mark",
                     "\xEF\xBB\xBF" + File(Entry(1, "A") + Entry(2, "B"), 2), TokyoUtf8,
                     "\xEF\xBB\xBF" + File(Entry(1, "A") + Entry(2, "B") + Entry(3, TokyoUtf8), 3),
                     "\xEF\xBB\xBF" + File(Entry(1, "A") + Entry(2, "B") + Entry(3, TokyoUtf8), 3)},
        // Nothing tells: as a new file is written on each system.
        AddedRowCase{"ASCII file, a Japanese name added", File(Entry(1, "Office PC") + Entry(2, "NAS"), 2),
                     TokyoUtf8, File(Entry(1, "Office PC") + Entry(2, "NAS") + Entry(3, TokyoUtf8), 3),
                     File(Entry(1, "Office PC") + Entry(2, "NAS") + Entry(3, TokyoSjis), 3)}),
    RowName());

// The list of a Japanese Windows system: a row changed and one added, saved; every other line keeps
// its bytes, and the new name is in Shift-JIS, on both systems.
TEST_F(TempDirTest, WindowsFileKeepsItsShiftJis)
{
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    const std::string original = ReadFile(DataFile("windows-shift-jis.INI"));
    ASSERT_TRUE(WriteFile(Path(), original));
    TMemoryComputerList list;
    LoadComputers(list, Path());
    ASSERT_EQ(list.Count(), 3);
    list.SetRowText(2, "Office PC 2");
    list.Record(2)->ComputerName = "Office PC 2";
    list.Add(TokyoUtf8, ToBytes("\x00\x11\x22\x33\x44\x55"s));
    SaveComputers(list, Path());

    std::string expected = original;
    expected.replace(expected.find("ComputerCount=3"), 15, "ComputerCount=4");
    expected.replace(expected.find("Office PC"), 9, "Office PC 2");
    expected += "[ComputerInfo4]\r\nComputerName=" + TokyoSjis + "\r\nMacAddress=001122334455\r\n";
    EXPECT_EQ(ReadFile(Path()), expected);
}

// A name longer than a read takes stays UTF-8 even in a Shift-JIS file, so it reads back as its
// first 2,047 bytes of UTF-8, as it would from any file.
TEST_F(TempDirTest, LongNameStaysUtf8)
{
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    ASSERT_TRUE(WriteFile(Path(), File(Entry(1, MeetingRoomSjis), 1)));
    std::string longName;
    while (longName.size() < 2100)
        longName += TokyoUtf8;
    TMemoryComputerList list;
    LoadComputers(list, Path());
    list.Add(longName, ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()), File(Entry(1, MeetingRoomSjis) + Entry(2, longName), 2));
    EXPECT_EQ(LoadedRows(Path()),
              (TRows{MeetingRoomUtf8 + "|001B213A4F5C", longName.substr(0, 2046) + "|001B213A4F5C"}));
}
