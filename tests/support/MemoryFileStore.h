#pragma once

#include "settings/FileStore.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Settings files held in memory, for fuzz targets and tests that check what is read and written
// rather than the system's files. Stamps behave as the system's do: each file has an identity of
// its own and each write a new time of change, so a save refuses another file or a changed one.
// A file's stamp is made when it is written, not at each read: a fuzz input is read several times.
class TMemoryFileStore : public IFileStore
{
public:
    // Puts a file at path as another program would (a new identity).
    void Put(const std::filesystem::path &path, std::string bytes)
    {
        File &file = FFiles[path];
        file.bytes = std::move(bytes);
        file.inode = ++FClock;
        Stamp(file);
    }
    void Remove(const std::filesystem::path &path) { FFiles.erase(path); }
    std::optional<std::string> Get(const std::filesystem::path &path) const
    {
        const auto it = FFiles.find(path);
        return it == FFiles.end() ? std::nullopt : std::optional<std::string>(it->second.bytes);
    }

    TFileRead Read(const std::filesystem::path &path) const override
    {
        TFileRead read;
        read.stamp.known = true;
        const auto it = FFiles.find(path);
        if (it == FFiles.end())
            return read;
        read.stamp = it->second.stamp;
        if (read.stamp.size > MaxSettingsFileBytes) {
            read.failed = read.tooLarge = true;
            read.reason = TReadFailure::TooLarge;
            return read;
        }
        read.bytes = it->second.bytes;
        return read;
    }

    std::optional<TSettingsStamp> Replace(const std::filesystem::path &path, std::string_view bytes,
                                          const TSettingsStamp &expected) override
    {
        const auto it = FFiles.find(path);
        if (expected.known) {
            if (expected.existed != (it != FFiles.end()))
                return std::nullopt;
            if (it != FFiles.end() && expected.inode != it->second.inode)
                return std::nullopt;
        }
        File &file = FFiles[path];
        if (it == FFiles.end())
            file.inode = ++FClock;
        file.bytes.assign(bytes);
        Stamp(file);
        return file.stamp;
    }
    bool MayWrite(const std::filesystem::path &path) const override { return !ReadOnly.contains(path); }

    // Paths this user may not write: a save refuses them before it asks anything.
    std::set<std::filesystem::path> ReadOnly;

private:
    struct File
    {
        std::string bytes;
        std::uint64_t inode = 0;
        TSettingsStamp stamp;
    };
    // A write: a new time of change.
    void Stamp(File &file)
    {
        TSettingsStamp &stamp = file.stamp;
        stamp.known = stamp.existed = true;
        stamp.device = 1;
        stamp.inode = file.inode;
        stamp.size = static_cast<std::int64_t>(file.bytes.size());
        stamp.modified = static_cast<std::int64_t>(++FClock);
        stamp.hash = HashBytes(file.bytes);
    }

    std::map<std::filesystem::path, File> FFiles;
    std::uint64_t FClock = 0;
};
