// Hostile settings files up to the size limit (files above it are refused before they are read):
// the load finishes, shows what it can and never crashes. Each load runs
// in a forked child that measures its own time and peak memory; only memory is bounded here, and
// generously. A watchdog ends a child whose memory runs past twice its bound.

#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>

using namespace support;
using namespace std::string_view_literals;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

const std::string FileName = "pellmora.INI";

// Writes a file in pieces, so the test itself never holds a hostile file in memory.
class TStreamWriter
{
public:
    explicit TStreamWriter(const std::filesystem::path &path) : FFile(path, std::ios::binary) {}
    TStreamWriter &operator<<(std::string_view bytes)
    {
        FFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return *this;
    }
    bool Ok() { return static_cast<bool>(FFile.flush()); }

private:
    std::ofstream FFile;
};

using TMaker = std::function<void(TStreamWriter &)>;

constexpr std::int64_t Megabyte = 1 << 20;

void Repeat(TStreamWriter &out, char c, std::int64_t bytes)
{
    const std::string chunk(1 << 20, c);
    for (std::int64_t done = 0; done < bytes; done += static_cast<std::int64_t>(chunk.size()))
        out << std::string_view(chunk).substr(0, static_cast<std::size_t>(std::min<std::int64_t>(
                                                     static_cast<std::int64_t>(chunk.size()), bytes - done)));
}

void Garbage(TStreamWriter &out, std::int64_t bytes, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::string chunk(1 << 20, '\0');
    for (std::int64_t done = 0; done < bytes; done += static_cast<std::int64_t>(chunk.size())) {
        for (std::size_t i = 0; i < chunk.size(); i += 4) {
            const std::uint32_t v = random();
            for (std::size_t k = 0; k < 4; ++k)
                chunk[i + k] = static_cast<char>(v >> (8 * k));
        }
        out << chunk;
    }
}

struct TMeasured
{
    int rows = -1;
    std::int64_t firstNameSize = -1;
    std::int64_t firstMacSize = -1;
    std::int64_t elapsedMs = -1;
    std::int64_t peakKb = -1;
    std::int64_t baseKb = -1;
};

// Ends the child once its resident memory passes limitKb, so a runaway load fails the test
// instead of taking the machine's memory.
pid_t StartWatchdog(pid_t child, std::int64_t limitKb)
{
    const pid_t dog = ::fork();
    if (dog != 0)
        return dog;
    const std::string pid = std::to_string(child);
    for (;;) {
        const std::int64_t rss = StatusKb("VmRSS", pid);
        if (rss < 0)
            ::_exit(0);
        if (rss > limitKb) {
            ::kill(child, SIGKILL);
            ::_exit(1);
        }
        ::usleep(20000);
    }
}

// ---- The files ----

void LongName(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=";
    Repeat(out, 'n', 60 * Megabyte);
    out << "\nMacAddress=001B213A4F5C\n";
}

void LongMac(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=pc\nMacAddress=";
    Repeat(out, 'A', 60 * Megabyte);
    out << "\n";
}

void LongLastLine(TStreamWriter &out)
{
    out << "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\nComputerName=pc\r\n[";
    Repeat(out, '=', 60 * Megabyte);
}

void MillionSections(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=3\n[ComputerInfo1]\nComputerName=one\nMacAddress=001B213A4F5C\n";
    std::string chunk;
    for (int i = 0; i < 1000000; ++i) {
        chunk += "[Section" + std::to_string(i) + "]\nKey=Value\n";
        if (static_cast<std::int64_t>(chunk.size()) > Megabyte) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk << "[ComputerInfo3]\nComputerName=three\n";
}

void MillionEntries(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1000000\n";
    std::string chunk;
    for (int i = 1; i <= 1000000; ++i) {
        // Every other entry without its MAC address keeps the file under the size limit.
        chunk += "[ComputerInfo" + std::to_string(i) + "]\nComputerName=computer " + std::to_string(i) +
                 (i % 2 ? "\nMacAddress=001B213A4F5C\n" : "\n");
        if (static_cast<std::int64_t>(chunk.size()) > Megabyte) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

void HugeCount(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=2147483647\n[ComputerInfo1]\nComputerName=one\n";
}

// A stored entry far beyond the others must not make the load build every row up to it.
void HugeCountAndFarEntry(TStreamWriter &out)
{
    HugeCount(out);
    out << "[ComputerInfo2147483647]\nComputerName=last\n";
}

void Garbage64(TStreamWriter &out)
{
    Garbage(out, 64 * Megabyte, 7);
}

void GarbageAroundCount(TStreamWriter &out)
{
    Garbage(out, 31 * Megabyte, 11);
    out << "\n[Settings]\nComputerCount=2\n";
    Garbage(out, 31 * Megabyte, 13);
}

// Lone CRs, ^Z and NUL bytes in bulk: every byte a line end or a blank or a stop.
void ControlCharacters(TStreamWriter &out)
{
    out << "[Settings]\rComputerCount=1\x1a\r[ComputerInfo1]\rComputerName=pc\0"sv;
    std::string chunk;
    for (int i = 0; i < (1 << 20); ++i)
        chunk += "\r\x1a\v\f\0"sv[static_cast<std::size_t>(i % 5)];
    for (int i = 0; i < 62; ++i)
        out << chunk;
}

struct HostileCase
{
    const char *name;
    TMaker make;
    int rows; // -1: any number the bound allows
    std::int64_t firstNameSize;
    std::int64_t firstMacSize;
    std::int64_t boundMb;
};

constexpr std::int64_t Any = -1;

class LoadFinishes : public TempDirTest, public ::testing::WithParamInterface<HostileCase>
{};

TEST_P(LoadFinishes, WithinMemory)
{
    const HostileCase &c = GetParam();
    const std::filesystem::path path = FDir.FilePath(FileName);
    {
        TStreamWriter out(path);
        c.make(out);
        ASSERT_TRUE(out.Ok());
    }
    const auto fileSize = static_cast<long long>(std::filesystem::file_size(path));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        TMeasured m;
        ResetPeakMemory();
        m.baseKb = StatusKb("VmRSS");
        const auto started = std::chrono::steady_clock::now();
        {
            TMemoryComputerList list;
            LoadComputers(list, path);
            m.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
            m.peakKb = StatusKb("VmHWM");
            m.rows = list.Count();
            if (list.Count() > 0) {
                m.firstNameSize = static_cast<std::int64_t>(list.Record(0)->ComputerName.size());
                m.firstMacSize = static_cast<std::int64_t>(list.Record(0)->MacAddress.size());
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(fds[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The child starts out as resident as this process is now.
    const pid_t dog = StartWatchdog(pid, StatusKb("VmRSS") + 2 * c.boundMb * 1024);
    TMeasured m;
    const ssize_t got = ::read(fds[0], &m, sizeof m);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::kill(dog, SIGKILL);
    int dogStatus = 0;
    ::waitpid(dog, &dogStatus, 0);
    const bool runaway = WIFEXITED(dogStatus) && WEXITSTATUS(dogStatus) == 1;

    ASSERT_FALSE(runaway) << "the load of a " << fileSize << "-byte file ran past " << 2 * c.boundMb
                          << " MB and was ended";
    ASSERT_TRUE(got == sizeof m && WIFEXITED(status))
        << (WIFSIGNALED(status) ? "the load died of signal " + std::to_string(WTERMSIG(status))
                                : std::string("the load gave no result"));
    std::cout << "file " << fileSize << " bytes: " << m.rows << " rows in " << m.elapsedMs << " ms, peak "
              << m.peakKb / 1024 << " MB resident (" << (m.peakKb - m.baseKb) / 1024
              << " MB more than before the load)\n";
    if (c.rows >= 0) {
        EXPECT_EQ(m.rows, c.rows);
    }
    EXPECT_LE(m.rows, std::max(MinLoadBound, 1000000));
    if (c.firstNameSize >= 0) {
        EXPECT_EQ(m.firstNameSize, c.firstNameSize);
    }
    if (c.firstMacSize >= 0) {
        EXPECT_EQ(m.firstMacSize, c.firstMacSize);
    }
    EXPECT_LT((m.peakKb - m.baseKb) / 1024, c.boundMb)
        << "peak " << (m.peakKb - m.baseKb) / 1024 << " MB over a bound of " << c.boundMb << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoadFinishes,
    ::testing::Values(HostileCase{"a 60 MB name", LongName, 1, 2047, 6, 3000},
                      HostileCase{"a 60 MB MAC address", LongMac, 1, 2, 1023, 3000},
                      HostileCase{"a 60 MB last line", LongLastLine, 2, 2, 0, 3000},
                      HostileCase{"a million sections", MillionSections, 3, 3, 6, 3000},
                      HostileCase{"a million entries", MillionEntries, 1000000, 10, 6, 6000},
                      HostileCase{"ComputerCount=2147483647", HugeCount, MinLoadBound, 3, 0, 200},
                      HostileCase{"ComputerCount=2147483647, entry 2147483647", HugeCountAndFarEntry, -1, 3,
                                  0, 200},
                      HostileCase{"binary garbage", Garbage64, 0, Any, Any, 2000},
                      HostileCase{"binary garbage around a count", GarbageAroundCount, 2, 0, 0, 2000},
                      HostileCase{"62 MB of CR, ^Z, \\v, \\f and NUL", ControlCharacters, 1, 2, 0, 3000}),
    RowName());

} // namespace
