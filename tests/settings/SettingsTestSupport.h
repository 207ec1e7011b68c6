#pragma once

// What the settings suites compare: rows as "name|HEX" and the names in a folder.

#include "core/ComputerList.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using TRows = std::vector<std::string>;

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
