// What only Windows does to the settings file: "\\" and the drive colon in paths, the read-only
// attribute, files other programs hold open, another program's write or second save while a save
// runs. Windows only.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/windows/ReplaceHook.h"

#include "SettingsTestSupport.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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
// the change writes through it. Windows tells a link by its reparse point; under Wine neither its
// own links nor a Unix link made beside the program show one (the only tell, the final path of an
// open handle, differs from the path for plain files too, on mapped or subst drives), so the test
// skips there.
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
        GTEST_SKIP() << "a symbolic link here shows no reparse point (Wine's, as a Unix link does under "
                        "Wine), so it can't be told apart";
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

// Under Wine a folder refuses new files, also to root, when it is immutable (chattr +i): its
// files stay writable. Wine starts a Unix program on its own, without a handle to wait on, so the
// shell leaves a mark beside the folder when chattr is done.
class ImmutableFolder
{
public:
    explicit ImmutableFolder(std::filesystem::path dir) : FDir(std::move(dir)) {}
    ~ImmutableFolder()
    {
        if (FSet)
            Chattr("-i");
    }
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;

    // Empty once the folder refuses new files, else why it can't here.
    std::string Set()
    {
        using UnixName = char *(CDECL *)(const wchar_t *);
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
        if (!unixName)
            return "not under Wine, which runs chattr for the test";
        if (GetFileAttributesW(L"Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES ||
            GetFileAttributesW(L"Z:\\bin\\sh") == INVALID_FILE_ATTRIBUTES)
            return "no /usr/bin/chattr or /bin/sh";
        // The mark goes beside the folder, whose parent exists, so its Unix name is known.
        char *parent = unixName(FDir.parent_path().c_str());
        if (!parent)
            return "no Unix name for the folder";
        const std::string unixParent = parent;
        HeapFree(GetProcessHeap(), 0, parent);
        const std::string name = FDir.filename().string();
        FUnixDir = unixParent + "/" + name;
        FUnixMark = FUnixDir + ".done";
        FMark = FDir.parent_path() / (name + ".done");
        if (const std::string why = Chattr("+i"); !why.empty())
            return why;
        FSet = true;
        return {};
    }

private:
    std::string Chattr(const char *flag)
    {
        DeleteFileW(FMark.c_str());
        const std::filesystem::path failed = FMark.parent_path() / (FMark.filename().string() + ".failed");
        DeleteFileW(failed.c_str());
        const std::string script = std::string("/usr/bin/chattr ") + flag + " '" + FUnixDir +
                                   "' 2>/dev/null && : >'" + FUnixMark + "' || : >'" + FUnixMark + ".failed'";
        std::wstring command = L"/bin/sh -c \"" + std::filesystem::path(script).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return "Wine could not start /bin/sh";
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 200; ++i) {
            if (GetFileAttributesW(FMark.c_str()) != INVALID_FILE_ATTRIBUTES) {
                DeleteFileW(FMark.c_str());
                return {};
            }
            if (GetFileAttributesW(failed.c_str()) != INVALID_FILE_ATTRIBUTES) {
                DeleteFileW(failed.c_str());
                return std::string("chattr ") + flag +
                       " failed (it needs root or CAP_LINUX_IMMUTABLE, and a file system that keeps the "
                       "flag)";
            }
            Sleep(50);
        }
        return std::string("chattr ") + flag + " did not finish within 10 s";
    }

    std::filesystem::path FDir;
    std::filesystem::path FMark;
    std::string FUnixDir;
    std::string FUnixMark;
    bool FSet = false;
};

std::uint64_t FileIndex(const std::filesystem::path &path)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (file != INVALID_HANDLE_VALUE) {
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
    }
    return static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// A writable settings file in a folder that refuses new files: the save can make no temporary
// file beside it, so it writes the file itself, and the next save, shorter, leaves nothing behind.
TEST_F(SettingsWindowsTest, FolderThatRefusesNewFilesIsSavedInPlace)
{
    const std::filesystem::path dir = FDir.FilePath("settings");
    const std::filesystem::path file = dir / "pellmora.INI";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(WriteFile(file, "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n"
                                "MacAddress=010101010101\r\n[Other]\r\nkeep=me\r\n"));
    const std::uint64_t index = FileIndex(file);
    ImmutableFolder refusing(dir);
    if (const std::string why = refusing.Set(); !why.empty())
        GTEST_SKIP() << "no folder that refuses new files: " << why;
    const std::filesystem::path probe = dir / "probe.tmp";
    const HANDLE made =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
        CloseHandle(made);
        DeleteFileW(probe.c_str());
        GTEST_SKIP() << "the immutable folder takes new files anyway";
    }

    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, file);
    list.Add("two", MacFor(2, 'N'));
    SaveComputers(list, file, loaded);
    EXPECT_EQ(LoadedRows(file), (TRows{"old|010101010101", "two|" + MacToHexString(MacFor(2, 'N'))}));
    EXPECT_EQ(TIniFile(file).ReadString("Other", "keep", ""), "me");
    EXPECT_EQ(FileIndex(file), index) << "the file was replaced, not written in place";
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"pellmora.INI"});

    // The next save finds its own write, not another program's change, and a shorter file leaves
    // nothing of the longer one behind it.
    TMemoryComputerList reloaded;
    const TSettingsStamp saved = LoadComputers(reloaded, file);
    TMemoryComputerList shorter;
    shorter.Add("x", MacFor(1, 'X'));
    SaveComputers(shorter, file, saved);
    EXPECT_EQ(ReadFile(file), "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=x\r\n"
                              "MacAddress=" +
                                  MacToHexString(MacFor(1, 'X')) +
                                  "\r\n[Other]\r\nkeep=me\r\n[ComputerInfo2]\r\nComputerName=two\r\n"
                                  "MacAddress=" +
                                  MacToHexString(MacFor(2, 'N')) + "\r\n");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"pellmora.INI"});
}

// ---- Another program writes the file while the save runs ----

struct InPlaceCase
{
    const char *name;
    // The other program's file: the old one with find replaced by put, or put appended.
    const char *find;
    const char *put;
    // It sets the time of the last write back, so only the bytes tell.
    bool keepsTime;
    // Fixed names that running saves hold open.
    int namesHeld;
};

class WriteInPlaceDuringTheSave : public TempDirTest, public ::testing::WithParamInterface<InPlaceCase>
{};

// Unsets the hook however the test ends.
struct HookGuard
{
    explicit HookGuard(std::function<void()> hook) { SetBeforeReplaceHook(std::move(hook)); }
    ~HookGuard() { SetBeforeReplaceHook(nullptr); }
    HookGuard(const HookGuard &) = delete;
    HookGuard &operator=(const HookGuard &) = delete;
};

// The first fixed names, held open without sharing as running saves hold their temporary files.
class HeldNames
{
public:
    HeldNames(const std::filesystem::path &dir, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = ".pellmora.INI.new-" + std::to_string(i);
            const HANDLE file = CreateFileW((dir / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                FHandles.push_back(file);
                FNames.push_back(name);
            }
        }
    }
    ~HeldNames()
    {
        for (const HANDLE file : FHandles)
            CloseHandle(file);
    }
    HeldNames(const HeldNames &) = delete;
    HeldNames &operator=(const HeldNames &) = delete;
    const std::vector<std::string> &Names() const { return FNames; }

private:
    std::vector<HANDLE> FHandles;
    std::vector<std::string> FNames;
};

// Between the save's last look at the old file and the replace, another program writes the file
// in place: its file is put back and asked about, never lost, and the save over it then keeps its
// change beside our list.
TEST_P(WriteInPlaceDuringTheSave, IsKeptAndAskedAbout)
{
    const InPlaceCase &c = GetParam();
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n"
                            "MacAddress=010101010101\r\n[Other]\r\nkeep=me\r\n";
    std::string theirs = old;
    if (*c.find)
        theirs.replace(theirs.find(c.find), std::string_view(c.find).size(), c.put);
    else
        theirs += c.put;
    ASSERT_TRUE(WriteFile(Path(), old));
    const std::uint64_t index = FileIndex(Path());
    const HeldNames held(FDir.Path(), c.namesHeld);
    ASSERT_EQ(static_cast<int>(held.Names().size()), c.namesHeld);
    std::vector<std::string> expectedNames = held.Names();
    expectedNames.push_back("pellmora.INI");
    std::sort(expectedNames.begin(), expectedNames.end());
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path());
    list.Add("two", MacFor(2, 'N'));

    std::string wrote = "the other program did not write";
    const HookGuard hook([&] {
        if (wrote.empty())
            return;
        const HANDLE file =
            CreateFileW(Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        FILETIME time{};
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &time) &&
            ::WriteFile(file, theirs.data(), static_cast<DWORD>(theirs.size()), &written, nullptr) &&
            written == theirs.size() && SetEndOfFile(file) &&
            (!c.keepsTime || SetFileTime(file, nullptr, nullptr, &time)))
            wrote.clear();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    });
    std::string outcome = "the save reported success";
    try {
        SaveComputers(list, Path(), loaded);
    } catch (const ESettingsChanged &e) {
        outcome = e.Message() == ChangedQuestion(Path()) ? "" : "message \"" + e.Message() + "\"";
    } catch (const Exception &e) {
        outcome = std::string(e.ClassName()) + ": " + e.Message();
    }
    ASSERT_EQ(wrote, "");
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(ReadFile(Path()), theirs) << "the other program's change was lost";
    EXPECT_EQ(FileIndex(Path()), index) << "the other program's file is not the one at the path";
    EXPECT_EQ(Entries(FDir.Path()), expectedNames);

    SaveComputers(list, Path(), loaded, TSaveMode::Overwrite);
    EXPECT_EQ(LoadedRows(Path()), (TRows{"old|010101010101", "two|" + MacToHexString(MacFor(2, 'N'))}));
    const std::string put = c.put;
    const TIniFile ini(Path());
    if (*c.find)
        EXPECT_EQ(ini.ReadString("Other", "keep", ""), put.substr(put.find('=') + 1));
    else
        EXPECT_EQ(ini.ReadString("Theirs", "key", ""), "value");
    EXPECT_EQ(Entries(FDir.Path()), expectedNames);
}

INSTANTIATE_TEST_SUITE_P(Table, WriteInPlaceDuringTheSave,
                         ::testing::Values(InPlaceCase{"appended", "", "[Theirs]\r\nkey=value\r\n", false, 0},
                                           InPlaceCase{"same size and time", "keep=me", "keep=us", true, 0},
                                           InPlaceCase{"two other saves running", "",
                                                       "[Theirs]\r\nkey=value\r\n", false, 2}),
                         RowName());

// A save stopped between its last look at the old file and the replace, as a kill there would stop
// it: the old file stays whole at its name, and the next save takes over the names it left.
TEST_F(SettingsWindowsTest, SaveStoppedBeforeTheReplaceLeavesTheOldFile)
{
    const std::string old = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n"
                            "MacAddress=010101010101\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    const std::uint64_t index = FileIndex(Path());
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path());
    list.Add("two", MacFor(2, 'N'));
    {
        const HookGuard hook([] { throw std::runtime_error("stopped before the replace"); });
        EXPECT_THROW(SaveComputers(list, Path(), loaded), std::runtime_error);
    }
    EXPECT_EQ(ReadFile(Path()), old);
    EXPECT_EQ(FileIndex(Path()), index);
    for (const std::string &name : Entries(FDir.Path()))
        EXPECT_TRUE(name == "pellmora.INI" || name.starts_with(".pellmora.INI.new-")) << name;

    SaveComputers(list, Path(), loaded);
    EXPECT_EQ(LoadedRows(Path()), (TRows{"old|010101010101", "two|" + MacToHexString(MacFor(2, 'N'))}));
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

// Another program renames its own file over the settings file between the save's last look and the
// replace: the old file is held then, so the rename is refused rather than its file replaced
// unseen, and the save goes on.
TEST_F(SettingsWindowsTest, RenameOverTheFileDuringTheSaveIsRefused)
{
    const std::string old = "[Settings]\r\nComputerCount=0\r\n";
    const std::string theirs = "[Theirs]\r\nkey=value\r\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    ASSERT_TRUE(WriteFile(FDir.FilePath("staged"), theirs));
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path());
    list.Add("two", MacFor(2, 'N'));
    bool renamed = false;
    {
        const HookGuard hook([&] {
            renamed = MoveFileExW(FDir.FilePath("staged").c_str(), Path().c_str(), MOVEFILE_REPLACE_EXISTING);
        });
        SaveComputers(list, Path(), loaded);
    }
    EXPECT_FALSE(renamed) << "another program's file was renamed over the one being replaced";
    EXPECT_EQ(LoadedRows(Path()), TRows{"two|" + MacToHexString(MacFor(2, 'N'))});
    EXPECT_EQ(ReadFile(FDir.FilePath("staged")), theirs);
    EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{"pellmora.INI", "staged"}));
}

// A second save of the file (another Pellmora reaching it through a link, say) in the middle of a
// first one, which holds the old file: it fails with the message instead of having its list
// replaced unseen by the first, and removes none of the first save's files.
TEST_F(SettingsWindowsTest, SecondSaveDuringTheFirstFailsAndRemovesNothingOfIt)
{
    ASSERT_TRUE(WriteFile(Path(), "[Settings]\r\nComputerCount=0\r\n"));
    TMemoryComputerList first;
    const TSettingsStamp loaded = LoadComputers(first, Path());
    TMemoryComputerList second;
    first.Add("first", MacFor(1, 'F'));
    second.Add("second", MacFor(2, 'S'));
    std::string outcome = "the second save did not run";
    bool inside = false;
    {
        const HookGuard hook([&] {
            if (std::exchange(inside, true))
                return;
            outcome = "the second save reported success";
            try {
                SaveComputers(second, Path(), loaded);
            } catch (const EIniFileException &e) {
                outcome = e.Message() == PathUtf8(Path()) + " に書き込めません"
                              ? ""
                              : "message \"" + e.Message() + "\"";
            }
        });
        SaveComputers(first, Path(), loaded);
    }
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(LoadedRows(Path()), TRows{"first|" + MacToHexString(MacFor(1, 'F'))});
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

} // namespace
