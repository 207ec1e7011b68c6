#pragma once

// What the settings suites compare: rows as "name|HEX" and the names in a folder.

#include "core/ComputerList.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using TRows = std::vector<std::string>;

// A row of the path rule's tables: the working folder and program file give the settings file.
struct PathCase
{
    const char *name;
    std::string workingDir;
    std::string program;
    std::string expected;
};

// Compared as the system's own path: "/" and "\" alike on Windows.
inline void ExpectPathRule(const PathCase &c)
{
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingsFilePath(c.workingDir, c.program).lexically_normal(),
              std::filesystem::path(c.expected).lexically_normal());
}

// How this system's files store text: Windows writes a value in its ANSI code page where nothing is
// lost, and a new file with CR LF line ends, as its profile functions do; POSIX writes UTF-8 and LF.
#ifdef _WIN32
inline constexpr bool StoresAnsi = true;
#else
inline constexpr bool StoresAnsi = false;
#endif

// The lines of a file made anew with this system's line end.
inline std::string AsNewFileEnds(const std::string &lf)
{
    if (!StoresAnsi)
        return lf;
    std::string out;
    for (const char c : lf)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// "name|HEX" per row: compares names and MAC bytes, zero bytes and length included.
inline TRows Rows(const IComputerList &list)
{
    TRows out;
    for (int i = 0; i < list.Count(); ++i) {
        const TComputerInfo *info = list.Record(i);
        if (list.Text(i) != info->ComputerName)
            out.push_back("shown text differs from record: " + info->ComputerName);
        out.push_back(list.Text(i) + '|' + MacToHexString(info->MacAddress));
    }
    return out;
}

inline TRows LoadedRows(const std::filesystem::path &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    return Rows(list);
}

// The names in a folder, hidden ones too, sorted.
inline std::vector<std::string> Entries(const std::filesystem::path &dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
