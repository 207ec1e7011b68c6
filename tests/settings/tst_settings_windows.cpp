// What only Windows does to the settings file: files other programs hold open. Windows only.

#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using SettingsWindowsTest = TempDirTest;

// A sync client or virus scanner holding the file open without sharing: the load says so instead
// of showing an empty list, and the list is saved over it only once the other program lets go.
TEST_F(SettingsWindowsTest, FileHeldOpenIsReportedAtLoad)
{
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    HANDLE held =
        CreateFileW(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TMemoryComputerList list;
    try {
        LoadComputers(list, Path());
        ADD_FAILURE() << "the load reported no failure";
    } catch (const EIniFileUnreadable &e) {
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " を読み込めません (他のプログラムが使用中です)");
    }
    EXPECT_EQ(list.Count(), 0);
    list.Add("new", TBytes(6, 0x02));
    EXPECT_THROW(SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace), EIniFileException);
    CloseHandle(held);
    EXPECT_EQ(ReadFile(Path()), old);

    SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace);
    EXPECT_EQ(LoadedRows(Path()), TRows{"new|020202020202"});
}

} // namespace
