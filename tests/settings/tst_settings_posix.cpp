// What a save keeps of the file system's own: modes, symbolic links, and folder names in bytes
// that are not UTF-8; what it refuses to write through; the temporary files it leaves. POSIX only.

#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

using SettingsPosixTest = TempDirTest;

// A FIFO planted at the path neither hangs the load nor looks like an empty list.
TEST_F(SettingsPosixTest, FifoAtThePathIsReportedAtLoad)
{
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    EXPECT_EQ(ExpectReadFailure(Path(), " を読み込めません (通常のファイルではありません)"), "");
}

// A read-only settings file of the user's own fails the save on its first write, naming the file,
// and stays as it was. Root may write any file, so as root the case runs as a user of its own.
TEST_F(SettingsPosixTest, ReadOnlyFileRefusesTheSave)
{
    const std::string old = "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=old\n";
    ASSERT_TRUE(WriteFile(Path(), old));
    // The temporary folder may be private; the user must reach into it.
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    const support::TChildResult result = support::RunInChild([&]() -> support::TChildResult {
        if (::geteuid() == 0) {
            // A user id no account has: only the file's mode decides.
            constexpr uid_t User = 47011;
            if (::chown(Path().c_str(), User, User) != 0 || ::chown(FDir.Path().c_str(), User, User) != 0)
                return support::Fail(support::Errno("chown"));
            if (::setgroups(0, nullptr) != 0 || ::setgid(User) != 0 || ::setuid(User) != 0)
                return support::Skip(support::Errno("can't become an unprivileged user"));
        }
        if (::chmod(Path().c_str(), 0444) != 0)
            return support::Fail(support::Errno("chmod"));
        if (::access(Path().c_str(), W_OK) == 0)
            return support::Skip("this user may write a read-only file");
        TMemoryComputerList list;
        list.Add("NAS", TBytes(6, 0x02));
        try {
            SaveComputers(list, Path());
            return support::Fail("the save reported success");
        } catch (const EIniFileException &e) {
            if (e.Message() != PathUtf8(Path()) + " に書き込めません")
                return support::Fail("message \"" + e.Message() + "\"");
        }
        return support::Ok();
    });
    if (result.kind == support::TChildResult::Skip)
        GTEST_SKIP() << result.text;
    ASSERT_EQ(result.kind, support::TChildResult::Ok) << result.text;
    EXPECT_EQ(ReadFile(Path()), old);
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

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

// ---- The path names something else by the time the save writes ----

struct SwapCase
{
    const char *name;
    bool fileAtRead;
    std::string swap; // link, file
};

class SwappedDuringSave : public SettingsPosixTest, public ::testing::WithParamInterface<SwapCase>
{};

// Between the save's read and its replace, the path comes to name a link to another file or
// another file: neither is written, and the save fails naming the path.
TEST_P(SwappedDuringSave, RefusesAndChangesNothing)
{
    const SwapCase &c = GetParam();
    const auto victim = FDir.FilePath("victim");
    ASSERT_TRUE(WriteFile(victim, "private\n"));
    if (c.fileAtRead) {
        ASSERT_TRUE(WriteFile(Path(), "[Settings]\nComputerCount=0\n"));
    }
    TIniFile ini(Path());
    ini.WriteInteger("Settings", "ComputerCount", 1); // the save has read the file
    const auto staged = FDir.FilePath("staged");
    if (c.swap == "link") {
        ASSERT_EQ(::symlink(victim.c_str(), staged.c_str()), 0);
    } else {
        ASSERT_TRUE(WriteFile(staged, "theirs\n"));
    }
    ASSERT_EQ(::rename(staged.c_str(), Path().c_str()), 0);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "the save wrote";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません");
    }
    EXPECT_EQ(ReadFile(victim), "private\n");
    if (c.swap == "link") {
        EXPECT_EQ(std::filesystem::read_symlink(Path()), victim);
    } else {
        EXPECT_EQ(ReadFile(Path()), "theirs\n");
    }
    EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{"pellmora.INI", "victim"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SwappedDuringSave,
    ::testing::Values(SwapCase{"a link to another file over the file read", true, "link"},
                      SwapCase{"another file over the file read", true, "file"},
                      SwapCase{"a link to another file where there was none", false, "link"},
                      SwapCase{"another file where there was none", false, "file"}),
    RowName());

// ---- Temporary files of saves that were killed ----

TEST_F(SettingsPosixTest, SaveRemovesStaleTemporariesButNotLiveOnes)
{
    // The fixed names and this user's own; names at random, as no released build made, are not
    // looked for.
    const std::vector<std::string> stale = {".pellmora.INI.new-1", ".pellmora.INI.new-f",
                                            ".pellmora.INI.new-u" + std::to_string(::geteuid())};
    for (const std::string &name : stale)
        ASSERT_TRUE(WriteFile(FDir.FilePath(name), "[Settings]\nComputerCount=1\n"));
    // What is not a stale temporary of ours: one a running save holds, other names, a link and a
    // folder of the same pattern.
    std::vector<std::string> kept = {".pellmora.INI.new-2", ".pellmora.INI.new-UP",   ".pellmora.INI.bak",
                                     ".other.INI.new-abc",  ".pellmora.INI.new-link", ".pellmora.INI.new-dir",
                                     "pellmora.INI",        ".pellmora.INI.new-k2x9"};
    for (const char *name : {".pellmora.INI.new-2", ".pellmora.INI.new-UP", ".pellmora.INI.bak",
                             ".other.INI.new-abc", ".pellmora.INI.new-k2x9"})
        ASSERT_TRUE(WriteFile(FDir.FilePath(name), "x"));
    ASSERT_EQ(::symlink("pellmora.INI", FDir.FilePath(".pellmora.INI.new-link").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(FDir.FilePath(".pellmora.INI.new-dir")));
    const int live = ::open(FDir.FilePath(".pellmora.INI.new-2").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    if (::geteuid() == 0) {
        ASSERT_TRUE(WriteFile(FDir.FilePath(".pellmora.INI.new-theirs"), "x"));
        ASSERT_EQ(::chown(FDir.FilePath(".pellmora.INI.new-theirs").c_str(), 1002, 1002), 0);
        kept.push_back(".pellmora.INI.new-theirs");
    }
    std::sort(kept.begin(), kept.end());

    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());
    EXPECT_EQ(Entries(FDir.Path()), kept);
    EXPECT_EQ(ReadFile(FDir.FilePath(".pellmora.INI.new-2")), "x");
    ::close(live);

    // Once its save is gone, the next save removes it too.
    SaveComputers(list, Path());
    std::erase(kept, ".pellmora.INI.new-2");
    EXPECT_EQ(Entries(FDir.Path()), kept);
    EXPECT_EQ(LoadedRows(Path()), TRows{"NAS|020202020202"});
}

// ---- The temporary file is never more open than the file it replaces ----

struct ModeCase
{
    const char *name;
    int oldMode; // -1: no file yet
    mode_t umask;
    bool otherOwner; // the file belongs to uid 1001, group 1500 (needs root)
};

class TemporaryMode : public SettingsPosixTest, public ::testing::WithParamInterface<ModeCase>
{};

// The save runs under ptrace and the folder is looked at after every system call it makes, so any
// moment at which its temporary file is more open than the old file, or holds bytes before it has
// the old file's owner, group and mode, is seen.
TEST_P(TemporaryMode, FromItsFirstByte)
{
    const ModeCase &c = GetParam();
    if (c.otherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    struct stat old = {};
    if (c.oldMode >= 0) {
        ASSERT_TRUE(WriteFile(Path(), "; secret\n"));
        ASSERT_EQ(::chmod(Path().c_str(), static_cast<mode_t>(c.oldMode)), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(Path().c_str(), 1001, 1500), 0);
        }
        ASSERT_EQ(::stat(Path().c_str(), &old), 0);
    }
    TMemoryComputerList list;
    for (int i = 0; i < 2000; ++i)
        list.Add("secret name " + std::to_string(i), TBytes(6, 0x02));

    const pid_t pid = support::ForkTraced([&] {
        ::umask(c.umask);
        SaveComputers(list, Path());
    });
    ASSERT_GE(pid, 0);
    if (pid == 0)
        GTEST_SKIP() << "ptrace is not allowed here";
    int status = 0;
    const mode_t expectedNew = 0666 & ~c.umask;
    std::string seen;
    int stops = 0;
    int signal = 0;
    for (;;) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(signal))),
                  0);
        signal = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        ++stops;
        for (const std::string &name : Entries(FDir.Path())) {
            if (name == "pellmora.INI" || !name.starts_with(".pellmora.INI"))
                continue;
            struct stat st;
            if (::lstat(FDir.FilePath(name).c_str(), &st) != 0)
                continue;
            const mode_t mode = st.st_mode & 07777;
            if (c.oldMode >= 0) {
                if (mode & ~static_cast<mode_t>(c.oldMode))
                    seen = name + " had mode " + std::to_string(mode) + " beside a file of " +
                           std::to_string(c.oldMode);
                else if (st.st_size > 0 && (st.st_uid != old.st_uid || st.st_gid != old.st_gid ||
                                            mode != (old.st_mode & 07777)))
                    seen = name + " held bytes as " + std::to_string(st.st_uid) + ':' +
                           std::to_string(st.st_gid) + " mode " + std::to_string(mode);
            } else if (mode != expectedNew) {
                seen = name + " had mode " + std::to_string(mode) + " for a new file of " +
                       std::to_string(expectedNew);
            }
            if (!seen.empty())
                break;
        }
        if (!seen.empty()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
    }
    EXPECT_EQ(seen, "");
    if (seen.empty()) {
        ASSERT_TRUE(WIFEXITED(status)) << "the save died";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed";
        EXPECT_GT(stops, 0);
        struct stat now;
        ASSERT_EQ(::stat(Path().c_str(), &now), 0);
        EXPECT_EQ(now.st_mode & 07777, c.oldMode >= 0 ? old.st_mode & 07777 : expectedNew);
        if (c.oldMode >= 0) {
            EXPECT_EQ(now.st_uid, old.st_uid);
            EXPECT_EQ(now.st_gid, old.st_gid);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TemporaryMode,
                         ::testing::Values(ModeCase{"private file, umask 000", 0600, 0, false},
                                           ModeCase{"group-readable file, umask 022", 0640, 022, false},
                                           ModeCase{"another user's file saved by root", 0640, 022, true},
                                           ModeCase{"new file, umask 022", -1, 022, false},
                                           ModeCase{"new file, umask 077", -1, 077, false}),
                         RowName());

// ---- The working folder removed while the program runs ----

TEST_F(SettingsPosixTest, RemovedWorkingFolderStillNamesThePath)
{
    const std::filesystem::path folder = std::filesystem::canonical(FDir.Path()) / "gone";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const support::TChildResult r = support::RunInChild([&]() -> support::TChildResult {
        if (::chdir(folder.c_str()) != 0 || ::rmdir(folder.c_str()) != 0)
            return support::Fail(support::Errno("chdir and rmdir"));
        const std::filesystem::path path = CurrentSettingsFilePath();
        if (path != folder / "tst_settings_posix.INI")
            return support::Fail("path " + path.native());
        TMemoryComputerList list;
        LoadComputers(list, path);
        if (list.Count() != 0)
            return support::Fail("rows from nowhere");
        list.Add("NAS", TBytes(6, 0x02));
        try {
            SaveComputers(list, path);
        } catch (const EIniFileException &e) {
            if (e.Message() != path.native() + " に書き込めません")
                return support::Fail("message " + e.Message());
            return support::Ok();
        }
        return support::Fail("the save reported success");
    });
    EXPECT_EQ(r.kind, support::TChildResult::Ok) << r.text;
}

// ---- A working folder deeper than PATH_MAX ----

// No system call takes its whole path, yet its file loads and saves like any other.
TEST_F(SettingsPosixTest, WorkingFolderDeeperThanPathMaxLoadsAndSaves)
{
    const std::string step(200, 'd');
    constexpr int Depth = PATH_MAX / 200 + 2;
    const support::TChildResult r = support::RunInChild([&]() -> support::TChildResult {
        if (::chdir(FDir.Path().c_str()) != 0)
            return support::Fail(support::Errno("chdir"));
        for (int i = 0; i < Depth; ++i) {
            if (::mkdir(step.c_str(), 0700) != 0 || ::chdir(step.c_str()) != 0)
                return support::Fail(support::Errno("making the folders"));
        }
        const std::filesystem::path path = CurrentSettingsFilePath();
        std::string outcome;
        if (path.native().size() <= PATH_MAX)
            outcome = "path " + path.native().substr(0, 100);
        else if (!WriteFile("tst_settings_posix.INI",
                            "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=PC\n"))
            outcome = support::Errno("writing the file");
        TMemoryComputerList list;
        TSettingsStamp stamp;
        try {
            if (outcome.empty())
                stamp = LoadComputers(list, path);
            if (outcome.empty() && Rows(list) != TRows{"PC|"})
                outcome = "the load showed " + std::to_string(list.Count()) + " rows";
            list.Add("NAS", TBytes(6, 0x02));
            if (outcome.empty())
                SaveComputers(list, path, stamp);
        } catch (const Exception &e) {
            outcome = std::string(e.ClassName()) + ": " + e.Message().substr(e.Message().size() - 60);
        }
        if (outcome.empty() && LoadedRows("tst_settings_posix.INI") != TRows{"PC|", "NAS|020202020202"})
            outcome = "the save did not write the list";
        // What TTempDir can't remove by name.
        ::unlink("tst_settings_posix.INI");
        for (int i = 0; i < Depth; ++i) {
            if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0)
                return support::Fail(support::Errno("removing the folders"));
        }
        return outcome.empty() ? support::Ok() : support::Fail(outcome);
    });
    EXPECT_EQ(r.kind, support::TChildResult::Ok) << r.text;
}

} // namespace
