// What a save keeps of the file system's own: modes, symbolic links, and folder names in bytes
// that are not UTF-8. POSIX only.

#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsPosixTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.IsValid()); }
    std::filesystem::path Path() const { return FDir.FilePath("pellmora.INI"); }
    TTempDir FDir;
};

TEST_F(SettingsPosixTest, NewFileTakesTheUmask)
{
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());
    struct stat st;
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(SettingsPosixTest, SaveKeepsModeLinkAndLeavesNoTempFile)
{
    std::filesystem::create_directory(FDir.FilePath("real"));
    const auto target = FDir.FilePath("real/settings.ini");
    ASSERT_TRUE(WriteFile(target, "; mine\n"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real/settings.ini", Path().c_str()), 0);

    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());

    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(std::filesystem::read_symlink(Path()), "real/settings.ini");
    EXPECT_TRUE(ReadFile(target).starts_with("; mine\n[Settings]\nComputerCount=1\n"));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(FDir.FilePath("real")), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{"pellmora.INI", "real"}));
}

// A working folder named in bytes that are not UTF-8 ("Büro" in Latin-1) is used as the system
// names it; only the message shows the bad byte as U+FFFD.
TEST_F(SettingsPosixTest, WorkingFolderNameIsNotUtf8)
{
    const std::filesystem::path folder = FDir.Path() / std::filesystem::path("B\xfcro");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::filesystem::path path = CurrentSettingsFilePath();
    std::filesystem::current_path(before);
    ASSERT_EQ(path, std::filesystem::canonical(folder) / "tst_settings_posix.INI");

    ASSERT_TRUE(WriteFile(path, "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=PC\n"));
    TMemoryComputerList list;
    LoadComputers(list, path);
    EXPECT_EQ(Rows(list), TRows{"PC|"});
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, path);
    EXPECT_EQ(LoadedRows(path), (TRows{"PC|", "NAS|020202020202"}));

    const std::filesystem::path blocked = folder / "blocked.INI";
    ASSERT_TRUE(std::filesystem::create_directory(blocked));
    try {
        SaveComputers(list, blocked);
        ADD_FAILURE() << "the save reported success";
    } catch (const EIniFileException &e) {
        std::string shown = blocked.native();
        shown.replace(shown.find("B\xfcro"), 4, "B\xEF\xBF\xBDro");
        EXPECT_EQ(e.Message(), shown + " に書き込めません");
    }
}

} // namespace
