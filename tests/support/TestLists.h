#pragma once

// Lists for tests: which rows are selected, what a load gives, lists to save and how two differ.

#include "core/ComputerList.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>
#include <vector>

// The indexes of the selected rows, in order.
inline std::vector<int> SelectedRows(const IComputerList &list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Selected(i))
            rows.push_back(i);
    }
    return rows;
}

// The names a load of the settings file at path gives, in order.
inline std::vector<std::string> StoredNames(const std::filesystem::path &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Text(i));
    return names;
}

// A MAC address of six bytes that tells lists apart by tag and rows by i.
inline TBytes MacFor(int i, char tag)
{
    return TBytes{static_cast<std::uint8_t>(tag),     0,
                  static_cast<std::uint8_t>(i >> 24), static_cast<std::uint8_t>(i >> 16),
                  static_cast<std::uint8_t>(i >> 8),  static_cast<std::uint8_t>(i)};
}

// Appends count rows named prefix followed by their number.
inline void Fill(TMemoryComputerList &list, const std::string &prefix, int count, char tag)
{
    for (int i = 0; i < count; ++i)
        list.Add(prefix + std::to_string(i), MacFor(i, tag));
}

// Empty when both lists hold the same rows, else the first difference.
inline std::string Difference(const IComputerList &a, const IComputerList &b)
{
    if (a.Count() != b.Count())
        return std::to_string(a.Count()) + " rows against " + std::to_string(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        if (a.Text(i) != b.Text(i) || a.Record(i)->ComputerName != b.Record(i)->ComputerName ||
            a.Record(i)->MacAddress != b.Record(i)->MacAddress)
            return "row " + std::to_string(i) + ": " + a.Text(i) + " against " + b.Text(i);
    }
    return {};
}

// Empty when the load reports the file unread (EIniFileUnreadable itself) with its path followed by
// reason, appending nothing; else what happened instead.
inline std::string ExpectReadFailure(const std::filesystem::path &path, const std::string &reason)
{
    TMemoryComputerList list;
    try {
        LoadComputers(list, path);
    } catch (const EIniFileUnreadable &e) {
        if (e.Message() != PathUtf8(path) + reason)
            return "message \"" + e.Message() + "\"";
        if (std::string(e.ClassName()) != "EIniFileUnreadable")
            return std::string("class ") + e.ClassName();
        return list.Count() == 0 ? std::string() : "the failed load appended rows";
    }
    return "the load reported no failure";
}
