#pragma once

#include <cstdint>
#include <string_view>

// What a load saw of the settings file: which file it was and what it held. A save takes it back
// to refuse a file that is no longer the one the load read, and to notice a change made since.
struct TSettingsStamp
{
    // False for a stamp no load gave: a save then takes whatever file is at the path now.
    bool known = false;
    // Whether there was a file; the rest is zero when there was none.
    bool existed = false;
    // The file's identity: device and inode (Windows: volume serial number and file index).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    // Last change of the content, in nanoseconds (Windows: FILETIME units).
    std::int64_t modified = 0;
    // HashBytes of the bytes read.
    std::uint64_t hash = 0;

    bool SameFile(const TSettingsStamp &other) const
    {
        return existed == other.existed && device == other.device && inode == other.inode;
    }
    bool operator==(const TSettingsStamp &) const = default;
};

// 64-bit FNV-1a: the same bytes give the same value in every process and build.
constexpr std::uint64_t HashBytes(std::string_view bytes)
{
    std::uint64_t h = 14695981039346656037u;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211u;
    }
    return h;
}

// A settings file above this size is refused at load and never replaced by a save.
inline constexpr std::int64_t MaxSettingsFileBytes = std::int64_t{64} << 20;
