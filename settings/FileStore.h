#pragma once

#include "settings/FileAccess.h"

#include <filesystem>
#include <optional>
#include <string_view>

// Where the settings file is read from and replaced: the system's files (ReadFileBytes,
// ReplaceFileAtomically) unless a test or fuzz target holds its files in memory instead.
class IFileStore
{
public:
    virtual ~IFileStore() = default;
    // As ReadFileBytes.
    virtual TFileRead Read(const std::filesystem::path &path) const = 0;
    // As ReplaceFileAtomically.
    virtual std::optional<TSettingsStamp> Replace(const std::filesystem::path &path, std::string_view bytes,
                                                  const TSettingsStamp &expected) = 0;
    // Whether this user could write the file at path now, or make it where there is none; only
    // looks. A save asks before it asks the user anything.
    virtual bool MayWrite(const std::filesystem::path &path) const = 0;
};

// The system's files.
IFileStore &SystemFileStore();
