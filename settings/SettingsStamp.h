#pragma once

#include "core/Hash.h"

#include <cstdint>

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

// A settings file above this size is refused at load and never replaced by a save.
inline constexpr std::int64_t MaxSettingsFileBytes = std::int64_t{64} << 20;
