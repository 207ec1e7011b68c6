#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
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
    // The folder that holds the file (a link's target's folder where the path was a link): device
    // and inode (Windows: volume serial number and file index); zero when it could not be opened.
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    // When the folder was made, in nanoseconds, where the file system tells (zero on Windows): a
    // folder removed and made again may get the same inode number at once.
    std::int64_t folderBorn = 0;
    // The folder belongs to this user.
    bool folderOwned = false;
    // The path was a symbolic link (Windows: a reparse point) that was followed.
    bool linked = false;

    bool SameFile(const TSettingsStamp &other) const
    {
        return existed == other.existed && device == other.device && inode == other.inode;
    }
    bool SameFolder(const TSettingsStamp &other) const
    {
        return folderDevice == other.folderDevice && folderInode == other.folderInode &&
               folderBorn == other.folderBorn;
    }
    // Whether a save may write into the folder this stamp found, for a load that saw loaded: the
    // load's own folder, or where the load found none, one of this user's own.
    bool FolderServes(const TSettingsStamp &loaded) const
    {
        return SameFolder(loaded) || (loaded.folderDevice == 0 && loaded.folderInode == 0 && folderOwned);
    }
    // For a load that could not read the file: whether this is another file, or one of another size
    // or time. Its bytes were never seen, so they can't tell; and where the load could not even open
    // it (held open without sharing), nothing tells.
    bool DiffersFromUnread(const TSettingsStamp &loaded) const
    {
        return loaded.existed && (loaded.device != 0 || loaded.inode != 0) &&
               (!SameFile(loaded) || size != loaded.size || modified != loaded.modified);
    }
    // The same file with the same content, reached the same way; the folder is checked apart.
    bool operator==(const TSettingsStamp &other) const
    {
        return known == other.known && SameFile(other) && size == other.size && modified == other.modified &&
               hash == other.hash && linked == other.linked;
    }
};

// XXH64 (seed 0): the same bytes give the same value in every process and build. It reads eight
// bytes at a time over four independent lanes, so a load's stamp costs a fraction of reading the
// file, where a byte-at-a-time hash cost more than the reading itself.
namespace HashDetail {

inline constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87u;
inline constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Fu;
inline constexpr std::uint64_t Prime3 = 0x165667B19E3779F9u;
inline constexpr std::uint64_t Prime4 = 0x85EBCA77C2B2AE63u;
inline constexpr std::uint64_t Prime5 = 0x27D4EB2F165667C5u;

// Little-endian loads, whatever the machine's order.
inline std::uint64_t Load64(const char *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

inline std::uint32_t Load32(const char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

inline std::uint64_t Round(std::uint64_t acc, std::uint64_t input)
{
    return std::rotl(acc + input * Prime2, 31) * Prime1;
}

inline std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t lane)
{
    return (acc ^ Round(0, lane)) * Prime1 + Prime4;
}

} // namespace HashDetail

inline std::uint64_t HashBytes(std::string_view bytes)
{
    using namespace HashDetail;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    std::uint64_t h;
    if (bytes.size() >= 32) {
        std::uint64_t v1 = Prime1 + Prime2;
        std::uint64_t v2 = Prime2;
        std::uint64_t v3 = 0;
        std::uint64_t v4 = 0 - Prime1;
        for (const char *const last = end - 32; p <= last; p += 32) {
            v1 = Round(v1, Load64(p));
            v2 = Round(v2, Load64(p + 8));
            v3 = Round(v3, Load64(p + 16));
            v4 = Round(v4, Load64(p + 24));
        }
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        h = MergeRound(h, v1);
        h = MergeRound(h, v2);
        h = MergeRound(h, v3);
        h = MergeRound(h, v4);
    } else {
        h = Prime5;
    }
    h += bytes.size();
    for (; end - p >= 8; p += 8)
        h = std::rotl(h ^ Round(0, Load64(p)), 27) * Prime1 + Prime4;
    if (end - p >= 4) {
        h = std::rotl(h ^ (Load32(p) * Prime1), 23) * Prime2 + Prime3;
        p += 4;
    }
    for (; p < end; ++p)
        h = std::rotl(h ^ (static_cast<unsigned char>(*p) * Prime5), 11) * Prime1;
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime3;
    h ^= h >> 32;
    return h;
}

// A settings file above this size is refused at load and never replaced by a save.
inline constexpr std::int64_t MaxSettingsFileBytes = std::int64_t{64} << 20;
