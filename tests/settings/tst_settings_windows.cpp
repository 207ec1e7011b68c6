// What only Windows does to the settings file: "\\" and the drive colon in paths, the read-only
// attribute, files other programs hold open. Windows only.

#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using TableRows::PrintTo;

using SettingsWindowsTest = TempDirTest;

class WindowsPathRule : public ::testing::TestWithParam<PathCase>
{};

TEST_P(WindowsPathRule, NamesTheFile)
{
    ExpectPathRule(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsPathRule,
    ::testing::Values(PathCase{"backslash", "C:\\Users\\u", "C:\\Program Files\\v1.2\\netwake.exe",
                               "C:\\Users\\u\\netwake.INI"},
                      PathCase{"drive colon", "C:\\w", "D:net.wake.exe", "C:\\w\\net.wake.INI"},
                      PathCase{"drive root", "C:\\", "C:\\pellmora.exe", "C:\\pellmora.INI"}),
    RowName());

// A read-only settings file fails the save on its first write, naming the file, and stays as it
// was: the attribute refuses the save for every user, as the profile functions' write does.
TEST_F(SettingsWindowsTest, ReadOnlyFileRefusesTheSave)
{
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    ASSERT_TRUE(SetFileAttributesW(Path().c_str(), FILE_ATTRIBUTE_READONLY));
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    try {
        SaveComputers(list, Path());
        ADD_FAILURE() << "the save reported success";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません");
    }
    EXPECT_EQ(ReadFile(Path()), old);
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
    SetFileAttributesW(Path().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A symbolic link to another file put at the path after the load: no answer to the question of
// the change writes through it.
TEST_F(SettingsWindowsTest, LinkPutThereAfterTheLoadIsNeverWrittenThrough)
{
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n";
    const std::string other = "[Other]\r\nkeep=me\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    ASSERT_TRUE(WriteFile(FDir.FilePath("other.INI"), other));
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path());
    ASSERT_TRUE(DeleteFileW(Path().c_str()));
    if (!CreateSymbolicLinkW(Path().c_str(), FDir.FilePath("other.INI").c_str(), 0))
        GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
    const DWORD attributes = GetFileAttributesW(Path().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "a symbolic link here shows no reparse point (Wine's), so it can't be told apart";
    list.Add("NAS", TBytes(6, 0x02));
    for (const TSaveMode mode : {TSaveMode::IfUnchanged, TSaveMode::Overwrite}) {
        try {
            SaveComputers(list, Path(), loaded, mode);
            ADD_FAILURE() << "the save reported success";
        } catch (const EIniFileException &e) {
            EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません");
        }
    }
    EXPECT_EQ(ReadFile(FDir.FilePath("other.INI")), other);
}

// A sync client or virus scanner holding the file open without sharing: the load says so instead
// of showing an empty list, and the list is saved over it only once the other program lets go.
TEST_F(SettingsWindowsTest, FileHeldOpenIsReportedAtLoad)
{
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    HANDLE held =
        CreateFileW(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExpectReadFailure(Path(), " を読み込めません (他のプログラムが使用中です)"), "");
    TMemoryComputerList list;
    list.Add("new", TBytes(6, 0x02));
    EXPECT_THROW(SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace), EIniFileException);
    CloseHandle(held);
    EXPECT_EQ(ReadFile(Path()), old);

    SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace);
    EXPECT_EQ(LoadedRows(Path()), TRows{"new|020202020202"});
}

} // namespace
