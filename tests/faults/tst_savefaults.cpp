// Saves that meet faults. Each case ends with the old file intact or the new file whole, and the
// list that was being saved unchanged.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <random>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>

using namespace support;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

const std::string FileName = "pellmora.INI";
const std::string Unknown = "[Other]\nkeep=me\n";

// A file of three computers beside a section the program doesn't know.
std::string OriginalFile()
{
    return "[Settings]\nComputerCount=3\n" + Unknown +
           "[ComputerInfo1]\nComputerName=one\nMacAddress=0A0000000001\n"
           "[ComputerInfo2]\nComputerName=two\nMacAddress=0A0000000002\n"
           "[ComputerInfo3]\nComputerName=three\nMacAddress=0A0000000003\n";
}

TMemoryComputerList Loaded(const std::filesystem::path &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    return list;
}

// Empty when the save fails with the message naming the file, else what happened instead.
std::string ExpectWriteFailure(const IComputerList &list, const std::filesystem::path &path)
{
    try {
        SaveComputers(list, path);
    } catch (const EIniFileException &e) {
        if (e.Message() != PathUtf8(path) + " に書き込めません")
            return "message \"" + e.Message() + "\"";
        return {};
    } catch (const Exception &e) {
        return std::string("threw ") + e.ClassName() + ": " + e.Message();
    }
    return "the save reported success";
}

// Names in dir other than the given ones.
std::vector<std::string> Others(const std::filesystem::path &dir, const std::vector<std::string> &known)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const std::vector<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

std::vector<std::string> Rows(const IComputerList &list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.Text(i) + '|' + MacToHexString(list.Record(i)->MacAddress));
    return rows;
}

#define CHILD_CHECK(condition, message)                                                                      \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            return Fail(message);                                                                            \
    } while (false)

#define EXPECT_CHILD(result)                                                                                 \
    do {                                                                                                     \
        const TChildResult r = (result);                                                                     \
        if (r.kind == TChildResult::Skip)                                                                    \
            GTEST_SKIP() << r.text;                                                                          \
        ASSERT_EQ(r.kind, TChildResult::Ok) << r.text;                                                       \
        if (!r.text.empty())                                                                                 \
            std::cout << r.text << '\n';                                                                     \
    } while (false)

// Gives up root for nobody, so the permission bits decide.
std::string DropToNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return Errno("can't drop privileges");
    return {};
}

class SaveFaults : public TempDirTest
{
protected:
    const std::filesystem::path FPath = FDir.FilePath(FileName);
};

TEST_F(SaveFaults, KilledDuringSaves)
{
    constexpr int Entries = 100000;
    constexpr int Kills = 20;
    TMemoryComputerList a;
    TMemoryComputerList b;
    Fill(a, "alpha ", Entries, 'A');
    Fill(b, "beta ", Entries, 'B');

    // The only files a save may leave: the original, or either list whole. Saving A over the
    // original, B over that and A over that again shows what each looks like on disk, and that
    // saving the same list always gives the same bytes.
    const std::string original = OriginalFile();
    ASSERT_TRUE(WriteFile(FPath, original));
    SaveComputers(a, FPath);
    const std::string fileA = ReadFile(FPath);
    SaveComputers(b, FPath);
    const std::string fileB = ReadFile(FPath);
    EXPECT_EQ(Difference(Loaded(FPath), b), "");
    SaveComputers(a, FPath);
    EXPECT_TRUE(ReadFile(FPath) == fileA);
    EXPECT_EQ(Difference(Loaded(FPath), a), "");
    ASSERT_TRUE(WriteFile(FPath, original));

    // How long a save takes in a forked child (longer than here: its first writes copy pages),
    // so the kills land anywhere from early in the first save to just after it.
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const pid_t trial = ::fork();
    ASSERT_GE(trial, 0);
    if (trial == 0) {
        SaveComputers(b, FPath);
        ::_exit(0);
    }
    int trialStatus = 0;
    ASSERT_EQ(::waitpid(trial, &trialStatus, 0), trial);
    const long long saveMs = std::max<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count(), 10);
    ASSERT_TRUE(WIFEXITED(trialStatus) && WEXITSTATUS(trialStatus) == 0);
    ASSERT_TRUE(ReadFile(FPath) == fileB);

    std::mt19937 random(std::random_device{}());
    int asA = 0;
    int asB = 0;
    int asOriginal = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const IComputerList &first = kill % 2 ? static_cast<const IComputerList &>(b) : a;
            const IComputerList &second = kill % 2 ? static_cast<const IComputerList &>(a) : b;
            for (;;) {
                SaveComputers(first, FPath);
                SaveComputers(second, FPath);
            }
        }
        const long long delay =
            saveMs / 5 + std::uniform_int_distribution<long long>(0, 11 * saveMs / 10)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended before it was killed";

        const std::string now = ReadFile(FPath);
        if (now == fileA)
            ++asA;
        else if (now == fileB)
            ++asB;
        else if (now == original)
            ++asOriginal;
        else
            FAIL() << "after a kill at " << delay << " ms the file (" << now.size()
                   << " bytes) holds no whole list";
    }

    // A kill can leave the save's own temporary file beside the settings file, never in its place.
    const std::vector<std::string> strays = Others(FDir.Path(), {FileName});
    for (const std::string &stray : strays)
        EXPECT_TRUE(stray.starts_with('.') && stray != FileName) << stray;
    EXPECT_TRUE(std::filesystem::is_regular_file(FPath));
    std::cout << "one save of " << Entries << " entries: " << saveMs << " ms; after " << Kills
              << " kills the file held list A " << asA << " times, list B " << asB << " times, the original "
              << asOriginal << " times; " << strays.size() << " temporary files left\n";

    TMemoryComputerList small;
    Fill(small, "after ", 2, 'C');
    SaveComputers(small, FPath);
    EXPECT_EQ(Difference(Loaded(FPath), small), "");
    EXPECT_EQ(TIniFile(FPath).ReadString("Other", "keep", ""), "me");
    // The next save takes away what the killed ones left.
    EXPECT_EQ(Joined(Others(FDir.Path(), {FileName})), "");
}

// Another Pellmora saving the same file, stopped while it writes its temporary file: a save of
// ours leaves that file alone, and the stopped save, resumed, finds the file is no longer the one
// it read and fails instead of dropping what we saved.
TEST_F(SaveFaults, SaveWhileAnotherSaveWrites)
{
    ASSERT_TRUE(WriteFile(FPath, OriginalFile()));
    TMemoryComputerList big;
    Fill(big, "big ", 100000, 'B');
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        char result = 'S';
        try {
            SaveComputers(big, FPath);
        } catch (const EIniFileException &e) {
            result = e.Message() == PathUtf8(FPath) + " に書き込めません" ? 'F' : 'M';
        }
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &result, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    // Stop it once its temporary file holds bytes; on a busy machine the list takes long to build.
    std::string temp;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (temp.empty() && std::chrono::steady_clock::now() < giveUp) {
        for (const std::string &name : Others(FDir.Path(), {FileName})) {
            std::error_code error;
            if (std::filesystem::file_size(FDir.FilePath(name), error) > 0 && !error)
                temp = name;
        }
        if (temp.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    if (temp.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(fds[0]);
        FAIL() << "the other save never showed its temporary file";
    }

    TMemoryComputerList small;
    Fill(small, "small ", 2, 'S');
    SaveComputers(small, FPath);
    EXPECT_TRUE(std::filesystem::exists(FDir.FilePath(temp)))
        << "our save removed the file of a running save";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    char result = 0;
    EXPECT_EQ(::read(fds[0], &result, 1), 1);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(result, 'F') << "the resumed save: S succeeded over our save, M failed with another message";
    EXPECT_EQ(Difference(Loaded(FPath), small), "");
    EXPECT_EQ(Joined(Others(FDir.Path(), {FileName})), "");
}

// Another save of the same file stopped right after it swapped its file in, before it removed the
// file it swapped out: a save of ours meanwhile removes nothing of the stopped save's, and both
// report success, ours last on disk, with no file of either left beside it.
TEST_F(SaveFaults, SaveDuringAnotherSavesSwapLeavesItsFilesAlone)
{
    ASSERT_TRUE(WriteFile(FPath, OriginalFile()));
    TMemoryComputerList first;
    Fill(first, "first ", 3, 'F');
    const pid_t pid = support::ForkTraced([&] { SaveComputers(first, FPath); });
    ASSERT_GE(pid, 0);
    if (pid == 0)
        GTEST_SKIP() << "ptrace is not allowed here";
    int status = 0;
    // To the return of the swap: the renameat2 with RENAME_EXCHANGE.
    bool swapping = false;
    bool swapped = false;
    int signal = 0;
    while (!swapped) {
        ASSERT_EQ(::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(signal))),
                  0);
        signal = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFEXITED(status) || WIFSIGNALED(status)) << "the other save ended before its swap";
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        ASSERT_GT(::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof info), &info), 0);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY)
            swapping = info.entry.nr == SYS_renameat2 && (info.entry.args[4] & RENAME_EXCHANGE);
        else if (info.op == PTRACE_SYSCALL_INFO_EXIT && swapping)
            swapped = true;
    }

    TMemoryComputerList ours;
    Fill(ours, "ours ", 2, 'O');
    std::string outcome;
    try {
        SaveComputers(ours, FPath);
    } catch (const Exception &e) {
        outcome = std::string(e.ClassName()) + ": " + e.Message();
    }
    EXPECT_EQ(outcome, "") << "our save";

    ASSERT_EQ(::ptrace(PTRACE_CONT, pid, nullptr, nullptr), 0);
    for (;;) {
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(WSTOPSIG(status))));
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the other save died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other save reported a failure, its bytes in place";
    EXPECT_EQ(Difference(Loaded(FPath), ours), "");
    EXPECT_EQ(Joined(Others(FDir.Path(), {FileName})), "");
}

// ---- Saves that can't be written: one table for every way ----

enum class Failure
{
    DirectoryAtPath,
    ReadOnlyMount,
    ReadOnlyMountNoFile,
    FullNoRoom,
    FullSomeRoom,
    FileNotWritable,
    FileNotReadable
};

struct FailureCase
{
    const char *name;
    Failure failure;
};

class FailedSave : public SaveFaults, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(FailedSave, ChangesNothing)
{
    const Failure failure = GetParam().failure;
    const std::filesystem::path dir = FDir.FilePath("settings");
    const std::filesystem::path file = dir / FileName;
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    const std::string old = OriginalFile();
    const bool full = failure == Failure::FullNoRoom || failure == Failure::FullSomeRoom;
    const bool oldFile = failure != Failure::DirectoryAtPath && failure != Failure::ReadOnlyMountNoFile;
    if (oldFile && !full) {
        ASSERT_TRUE(WriteFile(file, old));
    }
    if (failure == Failure::DirectoryAtPath) {
        ASSERT_TRUE(std::filesystem::create_directories(file / "inside"));
        ASSERT_TRUE(WriteFile(file / "inside/file", "kept"));
    }
    // The temporary directory may be private; a dropped privilege must still reach into it.
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);

    TMemoryComputerList list;
    for (int i = 0; i < 200; ++i) // larger than the room a full device leaves
        list.Add(std::string(1000, static_cast<char>('a' + i % 26)), TBytes(6, static_cast<std::uint8_t>(i)));

    EXPECT_CHILD(RunInChild([&]() -> TChildResult {
        const std::string d = dir.native();
        switch (failure) {
        case Failure::DirectoryAtPath:
            if (const std::string why =
                    ExpectReadFailure(file, " を読み込めません (通常のファイルではありません)");
                !why.empty())
                return Fail(why);
            break;
        case Failure::ReadOnlyMount:
        case Failure::ReadOnlyMountNoFile:
            if (const std::string why = EnterMountNamespace(); !why.empty())
                return Skip("no mount namespace: " + why);
            if (::mount(d.c_str(), d.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return Skip("no read-only bind mount: " + Errno("mount"));
            break;
        case Failure::FullNoRoom:
        case Failure::FullSomeRoom: {
            if (const std::string why = EnterMountNamespace(); !why.empty())
                return Skip("no mount namespace: " + why);
            if (::mount("tmpfs", d.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
                return Skip("no small tmpfs: " + Errno("mount"));
            CHILD_CHECK(WriteFile(file, old), "writing the original file");
            // Fill the file system, then give back what the case leaves room for.
            const std::filesystem::path filler = dir / "filler";
            {
                std::ofstream fill(filler, std::ios::binary);
                CHILD_CHECK(static_cast<bool>(fill), "opening the filler");
                const std::string block(4096, 'f');
                while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
                }
            }
            const auto room = static_cast<std::uintmax_t>(failure == Failure::FullSomeRoom ? 8192 : 0);
            const std::uintmax_t size = std::filesystem::file_size(filler);
            CHILD_CHECK(::truncate(filler.c_str(), static_cast<off_t>(size > room ? size - room : 0)) == 0,
                        Errno("truncate"));
            break;
        }
        case Failure::FileNotWritable:
            if (::chmod(d.c_str(), 0777) != 0 || ::chmod(file.c_str(), 0644) != 0)
                return Fail(Errno("chmod"));
            if (::geteuid() != 0)
                return Skip("needs root to become a user who may not write the file");
            if (const std::string why = DropToNobody(); !why.empty())
                return Skip(why);
            break;
        case Failure::FileNotReadable: // what a load could not see, a save must not replace
            if (::chmod(d.c_str(), 0777) != 0 || ::chmod(file.c_str(), 0622) != 0)
                return Fail(Errno("chmod"));
            if (::geteuid() != 0)
                return Skip("needs root to become a user who may not read the file");
            if (const std::string why = DropToNobody(); !why.empty())
                return Skip(why);
            // The load says why the list isn't there instead of showing none.
            if (const std::string why =
                    ExpectReadFailure(file, " を読み込めません (アクセスが拒否されました)");
                !why.empty())
                return Fail(why);
            break;
        }

        const std::vector<std::string> entriesBefore = Others(dir, {});
        const std::vector<std::string> rowsBefore = Rows(list);
        if (const std::string why = ExpectWriteFailure(list, file); !why.empty())
            return Fail(why);
        CHILD_CHECK(Rows(list) == rowsBefore && list.Count() == 200, "the list changed");
        CHILD_CHECK(Others(dir, {}) == entriesBefore,
                    "left behind: " + Joined(Others(dir, {FileName, "filler"})));
        if (failure == Failure::DirectoryAtPath) {
            CHILD_CHECK(std::filesystem::is_directory(file), "the directory is gone");
            CHILD_CHECK(ReadFile(file / "inside/file") == "kept", "the directory's content changed");
            // With the directory gone the same list saves whole.
            std::filesystem::remove_all(file);
            SaveComputers(list, file);
            const std::string difference = Difference(Loaded(file), list);
            CHILD_CHECK(difference.empty(), "saved without the directory: " + difference);
        } else if (failure != Failure::FileNotReadable) { // the child can't read it back; the parent can
            CHILD_CHECK(std::filesystem::exists(file) == oldFile, "the file appeared or went");
            CHILD_CHECK(ReadFile(file) == (oldFile ? old : ""), "the old file changed");
        }
        if (full) {
            // With room again the same list saves whole.
            CHILD_CHECK(std::filesystem::remove(dir / "filler"), "removing the filler");
            SaveComputers(list, file);
            const std::string difference = Difference(Loaded(file), list);
            CHILD_CHECK(difference.empty(), "saved with room again: " + difference);
            CHILD_CHECK(TIniFile(file).ReadString("Other", "keep", "") == "me",
                        "the unknown section was lost");
        }
        return Ok();
    }));
    if (failure == Failure::FileNotReadable) {
        EXPECT_EQ(ReadFile(file), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedSave,
    ::testing::Values(FailureCase{"directory at the settings path", Failure::DirectoryAtPath},
                      FailureCase{"read-only bind mount, file present", Failure::ReadOnlyMount},
                      FailureCase{"read-only bind mount, no file yet", Failure::ReadOnlyMountNoFile},
                      FailureCase{"full file system, no room at all", Failure::FullNoRoom},
                      FailureCase{"full file system, room for part of the file", Failure::FullSomeRoom},
                      FailureCase{"file this user may not write", Failure::FileNotWritable},
                      FailureCase{"file this user may write but not read", Failure::FileNotReadable}),
    RowName());

// A folder that refuses new files, with a file in it this user may write: the save can't make its
// temporary file, so it writes the file in place, as the system's own profile functions would.
TEST_F(SaveFaults, FolderThatRefusesNewFilesIsSavedInPlace)
{
    const std::filesystem::path dir = FDir.FilePath("settings");
    const std::filesystem::path file = dir / FileName;
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    ASSERT_TRUE(WriteFile(file, OriginalFile()));
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    EXPECT_CHILD(RunInChild([&]() -> TChildResult {
        if (::geteuid() == 0) {
            if (const std::string why = DropToNobody(); !why.empty())
                return Skip(why);
        }
        if (::access(dir.c_str(), W_OK) == 0)
            return Skip("this user can write the directory anyway");
        TMemoryComputerList list;
        const TSettingsStamp loaded = LoadComputers(list, file);
        list.Delete(0);
        list.Add("four", MacFor(4, 'N'));
        SaveComputers(list, file, loaded);
        std::string difference = Difference(Loaded(file), list);
        CHILD_CHECK(difference.empty(), "saved in place: " + difference);
        CHILD_CHECK(TIniFile(file).ReadString("Other", "keep", "") == "me", "the unknown section was lost");
        CHILD_CHECK(Others(dir, {}) == std::vector<std::string>{FileName},
                    "left behind: " + Joined(Others(dir, {FileName})));
        // The next save finds its own write, not another program's change, and a shorter file
        // leaves nothing of the longer one behind it.
        const std::string longer = ReadFile(file);
        TMemoryComputerList shorter;
        shorter.Add("x", MacFor(1, 'X'));
        TMemoryComputerList reloaded;
        const TSettingsStamp saved = LoadComputers(reloaded, file);
        try {
            SaveComputers(shorter, file, saved);
        } catch (const Exception &e) {
            return Fail(std::string("the second save threw ") + e.ClassName() + ": " + e.Message());
        }
        difference = Difference(Loaded(file), shorter);
        CHILD_CHECK(difference.empty(), "saved shorter in place: " + difference);
        const std::string now = ReadFile(file);
        CHILD_CHECK(now.size() + 2 == longer.size() &&
                        now.ends_with("MacAddress=" + MacToHexString(MacFor(4, 'N')) + "\n"),
                    "the file holds " + now);
        return Ok();
    }));
}

// ---- Another program's file ----

struct ReplacedCase
{
    const char *name;
    std::string how;
};

class FileReplacedBetweenLoadAndSave : public SaveFaults, public ::testing::WithParamInterface<ReplacedCase>
{};

TEST_P(FileReplacedBetweenLoadAndSave, KeepsTheirs)
{
    const std::string how = GetParam().how;
    ASSERT_TRUE(WriteFile(FPath, OriginalFile()));
    TMemoryComputerList list = Loaded(FPath);
    ASSERT_EQ(list.Count(), 3);
    list.Delete(1);
    list.Add("four", MacFor(4, 'N'));

    // The other program keeps its own keys in our sections, a section of its own and a longer list.
    const std::string theirs = "; written by another program\n[Settings]\nComputerCount=5\nTheirKey=1\n"
                               "[ComputerInfo1]\nComputerName=theirs 1\nComment=first\n"
                               "[ComputerInfo4]\nComputerName=theirs 4\nMacAddress=0B0000000004\n"
                               "[ComputerInfo5]\nComputerName=theirs 5\nMacAddress=0B0000000005\n"
                               "[Theirs]\nsetting=on\n";
    if (how == "rename") {
        const auto staged = FDir.FilePath("staged");
        ASSERT_TRUE(WriteFile(staged, theirs));
        ASSERT_EQ(::rename(staged.c_str(), FPath.c_str()), 0);
    } else if (how == "rewrite") {
        ASSERT_TRUE(WriteFile(FPath, theirs));
    } else {
        ASSERT_TRUE(std::filesystem::remove(FPath));
    }

    SaveComputers(list, FPath);
    EXPECT_EQ(Difference(Loaded(FPath), list), "");
    const TIniFile ini(FPath);
    if (how == "remove") {
        EXPECT_EQ(ini.ReadSections(),
                  (std::vector<std::string>{"Settings", "ComputerInfo1", "ComputerInfo2", "ComputerInfo3"}));
        return;
    }
    EXPECT_EQ(ini.ReadString("Settings", "TheirKey", ""), "1");
    EXPECT_EQ(ini.ReadString("ComputerInfo1", "Comment", ""), "first");
    EXPECT_EQ(ini.ReadString("ComputerInfo5", "ComputerName", ""), "theirs 5");
    EXPECT_EQ(ini.ReadString("Theirs", "setting", ""), "on");
    EXPECT_TRUE(ReadFile(FPath).starts_with(
        "; written by another program\n[Settings]\nComputerCount=3\nTheirKey=1\n"));
    EXPECT_NE(ReadFile(FPath).find("[ComputerInfo5]\nComputerName=theirs 5\nMacAddress=0B0000000005\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, FileReplacedBetweenLoadAndSave,
                         ::testing::Values(ReplacedCase{"replaced by a rename", "rename"},
                                           ReplacedCase{"rewritten in place", "rewrite"},
                                           ReplacedCase{"removed", "remove"}),
                         RowName());

// ---- Another program writes the file while the save runs ----

// Another program appends to the file in place as soon as our save's temporary file appears: its
// change is kept and asked about, never lost; the save over it then keeps it beside our list.
TEST_F(SaveFaults, WriteInPlaceDuringTheSaveIsKeptAndAskedAbout)
{
    const std::string theirs = "[Theirs]\nkey=value\n";
    ASSERT_TRUE(WriteFile(FPath, OriginalFile()));
    TMemoryComputerList loaded;
    const TSettingsStamp stamp = LoadComputers(loaded, FPath);
    TMemoryComputerList big;
    Fill(big, "big ", 20000, 'B');
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0) << Errno("inotify_init1");
    ASSERT_GE(::inotify_add_watch(watch, FDir.Path().c_str(), IN_CREATE), 0) << Errno("inotify_add_watch");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(watch, events, sizeof events);
            if (n <= 0)
                ::_exit(1);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0 || !std::string_view(event->name).starts_with("." + FileName + ".new-"))
                    continue;
                const int fd = ::open(FPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                const bool ok = fd >= 0 && ::write(fd, theirs.data(), theirs.size()) ==
                                               static_cast<ssize_t>(theirs.size());
                ::_exit(ok && ::close(fd) == 0 ? 0 : 1);
            }
        }
    }
    ::close(watch);
    std::string outcome = "the save reported success";
    try {
        SaveComputers(big, FPath, stamp);
    } catch (const ESettingsChanged &e) {
        outcome = e.Message() == ChangedQuestion(FPath) ? "" : "message \"" + e.Message() + "\"";
    } catch (const Exception &e) {
        outcome = std::string(e.ClassName()) + ": " + e.Message();
    }
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program did not write";
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(ReadFile(FPath), OriginalFile() + theirs) << "the other program's change was lost";
    EXPECT_EQ(Joined(Others(FDir.Path(), {FileName})), "");

    SaveComputers(big, FPath, stamp, TSaveMode::Overwrite);
    EXPECT_EQ(Difference(Loaded(FPath), big), "");
    EXPECT_EQ(TIniFile(FPath).ReadString("Theirs", "key", ""), "value");
}

// ---- The working folder removed and made again by name ----

enum class Remade
{
    ByAnotherUser,
    ByAnotherUserNoFileAtLoad,
    ByTheUser
};

struct RemadeCase
{
    const char *name;
    Remade kind;
};

class RemadeFolder : public SaveFaults, public ::testing::WithParamInterface<RemadeCase>
{};

std::string BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups);

// The working folder of user 1001, in a folder everyone may write, is removed while the window is
// open and a folder made again at its name: it is not the folder the load looked in, so the save
// at close writes nothing into it, whatever the answer to a question.
TEST_P(RemadeFolder, GetsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const Remade kind = GetParam().kind;
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 01777), 0);
    const std::filesystem::path work = FDir.FilePath("work");
    const std::filesystem::path file = work / FileName;
    ASSERT_TRUE(std::filesystem::create_directory(work));
    ASSERT_EQ(::chown(work.c_str(), 1001, 1001), 0);
    if (kind != Remade::ByAnotherUserNoFileAtLoad) {
        ASSERT_TRUE(WriteFile(file, OriginalFile()));
        ASSERT_EQ(::chown(file.c_str(), 1001, 1001), 0);
    }
    TMemoryComputerList list;
    list.Add("mine", MacFor(1, 'M'));
    EXPECT_CHILD(RunInChild([&]() -> TChildResult {
        if (const std::string why = BecomeUser(1001, 1001, {1001}); !why.empty())
            return Skip(why);
        TMemoryComputerList loaded;
        const TSettingsStamp stamp = LoadComputers(loaded, file);
        if ((kind != Remade::ByAnotherUserNoFileAtLoad && ::unlink(file.c_str()) != 0) ||
            ::rmdir(work.c_str()) != 0)
            return Fail(Errno("removing the folder"));
        const uid_t maker = kind == Remade::ByTheUser ? 1001 : 1002;
        if (::seteuid(0) != 0 || ::mkdir(work.c_str(), 0777) != 0 ||
            ::chown(work.c_str(), maker, maker) != 0 || ::chmod(work.c_str(), 0777) != 0 ||
            ::seteuid(1001) != 0)
            return Fail(Errno("making the folder again"));
        for (const TSaveMode mode : {TSaveMode::IfUnchanged, TSaveMode::Overwrite}) {
            try {
                SaveComputers(list, file, stamp, mode);
                return Fail("the save reported success");
            } catch (const EIniFileException &e) {
                if (e.Message() != PathUtf8(file) + " に書き込めません")
                    return Fail(std::string(e.ClassName()) + ": " + e.Message());
            }
        }
        return Ok();
    }));
    EXPECT_EQ(Joined(Others(work, {})), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RemadeFolder,
                         ::testing::Values(RemadeCase{"by another user", Remade::ByAnotherUser},
                                           RemadeCase{"by another user, no file at the load",
                                                      Remade::ByAnotherUserNoFileAtLoad},
                                           RemadeCase{"by the user", Remade::ByTheUser}),
                         RowName());

// ---- Other users in the same folder ----

enum class Shared
{
    ForeignLinkBeforeStart,
    ForeignLinkAfterLoad,
    OwnLinkInStickyFolder,
    FolderOwnersLink,
    GroupForeignLinkBeforeStart,
    GroupForeignLinkAfterLoad,
    GroupForeignDanglingLink,
    OwnDanglingLink,
    GroupFileByOtherMember,
    GroupFileByOwner,
    GroupFileByRoot
};

struct SharedCase
{
    const char *name;
    Shared kind;
};

class SharedFolder : public SaveFaults, public ::testing::WithParamInterface<SharedCase>
{};

// Becomes uid with the given groups, keeping root as the saved user id so the case can plant what
// another user would.
std::string BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups)
{
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, 0) != 0 ||
        ::setresuid(uid, uid, 0) != 0)
        return Errno(("can't become user " + std::to_string(uid)).c_str());
    return {};
}

// Users: 1001 saves its list, 1002 is another user (in a sticky folder, the one who plants links;
// in a group folder, another member of group 1500), 1003 owns a sticky folder. A link is followed
// only when 1001 or root owns it; the save never writes through any other, nor through a link
// that leads nowhere, whatever the user answered.
TEST_P(SharedFolder, SaveNeverWritesThroughOrTakesOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const Shared kind = GetParam().kind;
    const bool group = kind == Shared::GroupForeignLinkBeforeStart ||
                       kind == Shared::GroupForeignLinkAfterLoad ||
                       kind == Shared::GroupForeignDanglingLink || kind == Shared::GroupFileByOtherMember ||
                       kind == Shared::GroupFileByOwner || kind == Shared::GroupFileByRoot;
    const bool linkAtPath = kind != Shared::GroupFileByOtherMember && kind != Shared::GroupFileByOwner &&
                            kind != Shared::GroupFileByRoot;
    const bool dangling = kind == Shared::GroupForeignDanglingLink || kind == Shared::OwnDanglingLink;
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    const std::filesystem::path shared = FDir.FilePath("shared");
    const std::filesystem::path home = FDir.FilePath("home");
    const std::filesystem::path file = shared / FileName;
    const std::filesystem::path victim = home / (dangling ? ".profile" : "private");
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_TRUE(std::filesystem::create_directory(home));
    ASSERT_EQ(::chown(home.c_str(), 1001, 1001), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    ASSERT_TRUE(WriteFile(home / "private", OriginalFile()));
    ASSERT_EQ(::chown((home / "private").c_str(), 1001, 1001), 0);
    ASSERT_EQ(::chmod((home / "private").c_str(), 0600), 0);
    if (!group) {
        ASSERT_EQ(::chown(shared.c_str(), kind == Shared::FolderOwnersLink ? 1003 : 0, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    } else {
        ASSERT_EQ(::chown(shared.c_str(), 0, 1500), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    }
    if (group && (!linkAtPath || kind == Shared::GroupForeignLinkAfterLoad)) {
        ASSERT_TRUE(WriteFile(file, OriginalFile()));
        ASSERT_EQ(::chown(file.c_str(), 1001, 1500), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    }
    // The victim's file through a link at the settings path, owned by whoever planted it; in a
    // folder without the sticky bit a member may remove the file that was there.
    const auto plantLink = [&](uid_t owner) -> std::string {
        if (::seteuid(0) != 0 || (::unlink(file.c_str()) != 0 && errno != ENOENT) ||
            ::symlink(victim.c_str(), file.c_str()) != 0 || ::lchown(file.c_str(), owner, owner) != 0)
            return Errno("planting the link");
        return {};
    };
    const bool plantedAfterLoad =
        kind == Shared::ForeignLinkAfterLoad || kind == Shared::GroupForeignLinkAfterLoad;
    const uid_t planter = kind == Shared::OwnLinkInStickyFolder || kind == Shared::OwnDanglingLink ? 1001
                          : kind == Shared::FolderOwnersLink                                       ? 1003
                                                                                                   : 1002;
    if (linkAtPath && !plantedAfterLoad) {
        ASSERT_EQ(plantLink(planter), "");
    }

    TMemoryComputerList list;
    list.Add("mine", MacFor(1, 'M'));
    EXPECT_CHILD(RunInChild([&]() -> TChildResult {
        const uid_t saver = kind == Shared::GroupFileByOtherMember ? 1002
                            : kind == Shared::GroupFileByRoot      ? 0
                                                                   : 1001;
        if (saver != 0) {
            if (const std::string why = BecomeUser(saver, saver, {saver, 1500}); !why.empty())
                return Skip(why);
        }
        const bool followed = kind == Shared::OwnLinkInStickyFolder || kind == Shared::OwnDanglingLink;
        TMemoryComputerList loaded;
        TSettingsStamp stamp;
        bool unread = false;
        if (linkAtPath && !plantedAfterLoad && !followed) {
            // Reported as unread, so the window shows no empty list in its place.
            try {
                LoadComputers(loaded, file);
                return Fail("the load through another user's link reported no failure");
            } catch (const EIniFileUnreadable &e) {
                if (e.Message() != PathUtf8(file) + " を読み込めません (アクセスが拒否されました)")
                    return Fail("the load through another user's link: " + e.Message());
                stamp = e.Stamp();
                unread = true;
            }
        } else {
            stamp = LoadComputers(loaded, file);
        }
        if (kind == Shared::OwnLinkInStickyFolder)
            CHILD_CHECK(loaded.Count() == 3, "the load did not follow a link it may follow");
        if (plantedAfterLoad) {
            if (const std::string why = plantLink(planter); !why.empty())
                return Fail(why);
            if (::seteuid(saver) != 0)
                return Fail(Errno("seteuid"));
        }

        const bool refused = kind != Shared::OwnLinkInStickyFolder && kind != Shared::GroupFileByOwner &&
                             kind != Shared::GroupFileByRoot;
        // Every answer the window could give: the save as asked first (replacing a file never
        // read), then the save over a change.
        for (const TSaveMode mode :
             {unread ? TSaveMode::Replace : TSaveMode::IfUnchanged, TSaveMode::Overwrite}) {
            if (!refused) {
                SaveComputers(list, file, stamp, mode);
                break;
            }
            try {
                SaveComputers(list, file, stamp, mode);
                return Fail("the save reported success");
            } catch (const EIniFileException &e) {
                if (e.Message() != PathUtf8(file) + " に書き込めません")
                    return Fail(std::string(e.ClassName()) + ": " + e.Message());
            }
        }
        return Ok();
    }));

    struct stat st;
    if (kind == Shared::GroupFileByOtherMember) {
        EXPECT_EQ(ReadFile(file), OriginalFile());
    } else if (kind == Shared::GroupFileByOwner || kind == Shared::GroupFileByRoot) {
        EXPECT_EQ(Difference(Loaded(file), list), "");
    }
    if (!linkAtPath) {
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1001u);
        EXPECT_EQ(st.st_gid, 1500u);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        EXPECT_EQ(Others(shared, {}), std::vector<std::string>{FileName});
        return;
    }
    // The link stays as it was.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(std::filesystem::read_symlink(file), victim);
    const std::string victimNow = ReadFile(home / "private");
    if (kind == Shared::OwnLinkInStickyFolder) {
        EXPECT_TRUE(victimNow.find("ComputerName=mine") != std::string::npos) << "the target was not saved";
        EXPECT_EQ(TIniFile(victim).ReadString("Other", "keep", ""), "me");
        ASSERT_EQ(::stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1001u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    } else {
        EXPECT_EQ(victimNow, OriginalFile()) << "the victim's file was written";
    }
    EXPECT_EQ(Others(shared, {}), std::vector<std::string>{FileName});
    EXPECT_EQ(Others(home, {}), std::vector<std::string>{"private"})
        << "a file was made in the victim's home";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedFolder,
    ::testing::Values(SharedCase{"another user's link in a sticky folder, planted before the start",
                                 Shared::ForeignLinkBeforeStart},
                      SharedCase{"another user's link in a sticky folder, planted after the load",
                                 Shared::ForeignLinkAfterLoad},
                      SharedCase{"the user's own link in a sticky folder", Shared::OwnLinkInStickyFolder},
                      SharedCase{"the sticky folder owner's link", Shared::FolderOwnersLink},
                      SharedCase{"another member's link in a group folder, planted before the start",
                                 Shared::GroupForeignLinkBeforeStart},
                      SharedCase{"another member's link in a group folder, planted after the load",
                                 Shared::GroupForeignLinkAfterLoad},
                      SharedCase{"another member's dangling link in a group folder",
                                 Shared::GroupForeignDanglingLink},
                      SharedCase{"the user's own dangling link", Shared::OwnDanglingLink},
                      SharedCase{"group file saved by another member", Shared::GroupFileByOtherMember},
                      SharedCase{"group file saved by its owner", Shared::GroupFileByOwner},
                      SharedCase{"group file saved by root", Shared::GroupFileByRoot}),
    RowName());

// ---- What other users can do beside a list they may only read ----

// A process of another user (Nobody) that holds an flock() on path until the object goes.
class TForeignLock
{
public:
    TForeignLock(const std::filesystem::path &path, int operation)
    {
        int ready[2];
        int release[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char held = 'n';
            if (DropToNobody().empty()) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0)
                    held = 'y';
            }
            if (::write(ready[1], &held, 1) == 1)
                ::read(release[0], &held, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char held = 'n';
        FHeld = FPid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
        FRelease = release[1];
    }
    ~TForeignLock()
    {
        if (FRelease >= 0)
            ::close(FRelease);
        if (FPid > 0)
            ::waitpid(FPid, nullptr, 0);
    }
    TForeignLock(const TForeignLock &) = delete;
    TForeignLock &operator=(const TForeignLock &) = delete;
    bool Held() const { return FHeld; }

private:
    pid_t FPid = -1;
    int FRelease = -1;
    bool FHeld = false;
};

// Loads the list at file, adds a row and saves it, as the window does; Ok or why not.
TChildResult LoadChangeAndSave(const std::filesystem::path &file, int rows = 3)
{
    TMemoryComputerList list;
    const TSettingsStamp stamp = LoadComputers(list, file);
    if (list.Count() != rows)
        return Fail("the load gave " + std::to_string(list.Count()) + " rows");
    list.Add("mine", MacFor(1, 'M'));
    try {
        SaveComputers(list, file, stamp);
    } catch (const Exception &e) {
        return Fail(std::string("the save failed: ") + e.Message());
    }
    return Ok();
}

struct ForeignLockCase
{
    const char *name;
    int operation;
    uid_t saver;        // the file's owner (1001) or root
    bool folderRefuses; // no new file may be made beside it: the save writes in place
};

class ForeignLock : public SaveFaults, public ::testing::WithParamInterface<ForeignLockCase>
{};

// Anyone who may read the file may lock it; the owner's save goes on all the same, and leaves
// nothing beside the file.
TEST_P(ForeignLock, DoesNotStopTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const ForeignLockCase &row = GetParam();
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    const std::filesystem::path shared = FDir.FilePath("shared");
    const std::filesystem::path file = shared / FileName;
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(::chown(shared.c_str(), row.folderRefuses ? 0 : 1001, 1001), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(file, OriginalFile()));
    ASSERT_EQ(::chown(file.c_str(), 1001, 1001), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

    const TForeignLock lock(file, row.operation);
    ASSERT_TRUE(lock.Held()) << "the other user could not lock the file";
    EXPECT_CHILD(RunInChild([&]() -> TChildResult {
        if (row.saver != 0) {
            if (const std::string why = BecomeUser(row.saver, row.saver, {row.saver}); !why.empty())
                return Skip(why);
        }
        return LoadChangeAndSave(file);
    }));
    const TMemoryComputerList saved = Loaded(file);
    ASSERT_EQ(saved.Count(), 4);
    EXPECT_EQ(saved.Text(3), "mine");
    EXPECT_EQ(TIniFile(file).ReadString("Other", "keep", ""), "me");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1001u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Others(shared, {}), std::vector<std::string>{FileName});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignLock,
    ::testing::Values(ForeignLockCase{"an exclusive lock, the owner saves", LOCK_EX, 1001, false},
                      ForeignLockCase{"an exclusive lock, root saves", LOCK_EX, 0, false},
                      ForeignLockCase{"a shared lock, the owner saves", LOCK_SH, 1001, false},
                      ForeignLockCase{"an exclusive lock, the owner saves in place", LOCK_EX, 1001, true}),
    RowName());

enum class Planted
{
    Files,
    Fifos,
    Links,
    Folders,
    Mixed,
    MixedAndTheSaversName,
    StaleOwnFallback
};

struct PlantedCase
{
    const char *name;
    Planted kind;
};

class PlantedNames : public SaveFaults, public ::testing::WithParamInterface<PlantedCase>
{};

// What a name held before the save, to compare afterwards: kind, owner, inode and content.
std::string Describe(const std::filesystem::path &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    std::string text =
        std::to_string(st.st_mode) + ' ' + std::to_string(st.st_uid) + ' ' + std::to_string(st.st_ino) + ' ';
    if (S_ISLNK(st.st_mode))
        return text + std::filesystem::read_symlink(path).string();
    if (S_ISREG(st.st_mode))
        return text + ReadFile(path);
    if (S_ISDIR(st.st_mode))
        return text + Joined(Others(path, {}));
    return text;
}

// In a sticky folder another user (1002) makes every fixed temporary name first; user 1001's save
// takes a name of its own, touches none of theirs and leaves nothing of its own behind.
TEST_P(PlantedNames, LeaveTheSaveWorking)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as several users";
    const Planted kind = GetParam().kind;
    ASSERT_EQ(::chmod(FDir.Path().c_str(), 0755), 0);
    const std::filesystem::path shared = FDir.FilePath("shared");
    const std::filesystem::path file = shared / FileName;
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(WriteFile(file, OriginalFile()));
    ASSERT_EQ(::chown(file.c_str(), 1001, 1001), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_TRUE(WriteFile(FDir.FilePath("theirs"), "theirs\n"));

    std::vector<std::string> names;
    for (const char digit : std::string_view("0123456789abcdef"))
        names.push_back("." + FileName + ".new-" + digit);
    // The name a save of user 1001 falls back to first.
    const std::string saversName = "." + FileName + ".new-u1001";
    if (kind == Planted::MixedAndTheSaversName || kind == Planted::StaleOwnFallback)
        names.push_back(saversName);
    std::vector<std::string> planted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::filesystem::path at = shared / names[i];
        Planted made = kind;
        if (kind == Planted::Mixed || kind == Planted::MixedAndTheSaversName ||
            kind == Planted::StaleOwnFallback)
            made = static_cast<Planted>(i % 4);
        switch (made) {
        case Planted::Files:
            ASSERT_TRUE(WriteFile(at, "[Settings]\nComputerCount=1\n"));
            ASSERT_EQ(::chmod(at.c_str(), i % 2 ? 0600 : 0644), 0);
            break;
        case Planted::Fifos:
            ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
            break;
        case Planted::Links:
            // To the list itself and to a file of theirs: a save that wrote through either
            // would show.
            ASSERT_EQ(::symlink(i % 2 ? file.c_str() : FDir.FilePath("theirs").c_str(), at.c_str()), 0);
            break;
        default:
            ASSERT_TRUE(std::filesystem::create_directory(at));
            break;
        }
        const bool own = kind == Planted::StaleOwnFallback && names[i] == saversName;
        if (own) {
            // What a killed save of 1001's leaves at its own name.
            std::filesystem::remove_all(at);
            ASSERT_TRUE(WriteFile(at, "[Settings]\nComputerCount=1\n"));
        }
        ASSERT_EQ(::lchown(at.c_str(), own ? 1001 : 1002, own ? 1001 : 1002), 0);
        if (!own)
            planted.push_back(names[i]);
    }
    std::vector<std::string> before;
    for (const std::string &name : planted)
        before.push_back(Describe(shared / name));
    const std::string theirs = Describe(FDir.FilePath("theirs"));

    // Twice: the second save finds the first one's name free again.
    for (const int rows : {3, 4}) {
        EXPECT_CHILD(RunInChild([&]() -> TChildResult {
            if (const std::string why = BecomeUser(1001, 1001, {1001}); !why.empty())
                return Skip(why);
            return LoadChangeAndSave(file, rows);
        }));
    }
    const TMemoryComputerList saved = Loaded(file);
    ASSERT_EQ(saved.Count(), 5);
    EXPECT_EQ(saved.Text(4), "mine");
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 1001u);
    for (std::size_t i = 0; i < planted.size(); ++i)
        EXPECT_EQ(Describe(shared / planted[i]), before[i]) << planted[i] << " was touched";
    EXPECT_EQ(Describe(FDir.FilePath("theirs")), theirs);
    std::vector<std::string> known = planted;
    known.push_back(FileName);
    EXPECT_EQ(Joined(Others(shared, known)), "") << "left beside the file";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedNames,
    ::testing::Values(PlantedCase{"files", Planted::Files}, PlantedCase{"FIFOs", Planted::Fifos},
                      PlantedCase{"symbolic links", Planted::Links}, PlantedCase{"folders", Planted::Folders},
                      PlantedCase{"files, FIFOs, links and folders", Planted::Mixed},
                      PlantedCase{"the saver's own name too", Planted::MixedAndTheSaversName},
                      PlantedCase{"a killed save's file at the saver's own name", Planted::StaleOwnFallback}),
    RowName());

} // namespace
