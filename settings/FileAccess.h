#pragma once

#include "settings/SettingsStamp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The settings file on disk, through the system's own calls.

// Why a file that exists could not be read.
enum class TReadFailure
{
    None,
    Denied,     // no permission
    InUse,      // held open by another program without sharing (Windows)
    NotRegular, // a folder, a device, a FIFO
    TooLarge,   // larger than MaxSettingsFileBytes
    IoError
};

struct TFileRead
{
    std::string bytes;
    // The file exists but could not be read whole: a save must not replace what was never seen.
    bool failed = false;
    // Failed because the file is larger than MaxSettingsFileBytes; nothing of it was read.
    bool tooLarge = false;
    TReadFailure reason = TReadFailure::None;
    // Which file was read and what it held (known, existed false when there is no file).
    TSettingsStamp stamp;
};

// The file's bytes; empty and not failed when there is no file. A symbolic link at the path is
// followed only when this user or root owns it, in any folder; another's reads as a file that
// could not be read (Denied). The stamp holds the folder's identity too.
TFileRead ReadFileBytes(const std::filesystem::path &path);

// Replaces the file at path with bytes so that a crash leaves either the old file or the new one:
// a temporary file in the same directory, flushed to disk, then put in the old one's place. A
// symbolic link at path that ReadFileBytes would follow stays and its target is replaced; one that
// leads nowhere is refused. The old file's mode (attributes on Windows) is kept, and on POSIX its
// owner and group, which the temporary file has before its first byte. Refuses, changing nothing,
// when the path names something other than a regular file, this user may not write the file, the
// owner or group can't be kept, the folder is not the one expected names (FolderServes), or the
// file is no longer the one expected names (another file, or one where there was none, or none
// where there was one; an unknown stamp checks nothing). It also refuses, putting the old file
// back, when another program wrote the old file in place during the save (its size, time or, for a
// known stamp, bytes differ from expected's; on Windows only where the file system makes hard
// links, else before the replace only). Where no temporary file can be made beside
// a file this user may write (a folder that refuses new files), the file is written in place and
// flushed: a crash during that write can leave it part new, part old. Temporary files of earlier
// saves that were killed are removed; those of a save still running are not. Returns the stamp of
// the new file, or nothing when the file is unchanged.
std::optional<TSettingsStamp> ReplaceFileAtomically(const std::filesystem::path &path, std::string_view bytes,
                                                    const TSettingsStamp &expected);

// The part of ReadFileBytes both systems share, once the file is open and read.stamp filled from
// it: its bytes up to MaxSettingsFileBytes (a file that grows past it while read is too large
// too), then their size and hash in the stamp. readChunk(buffer, size) gives the count of bytes
// it read, 0 at the end of the file, or a negative count for an error.
template <typename ReadChunk> void ReadOpenedFile(TFileRead &read, ReadChunk readChunk)
{
    if (read.stamp.size > MaxSettingsFileBytes) {
        read.failed = read.tooLarge = true;
        read.reason = TReadFailure::TooLarge;
        return;
    }
    if (read.stamp.size > 0)
        read.bytes.reserve(static_cast<std::size_t>(read.stamp.size));
    char buffer[65536];
    for (;;) {
        const std::ptrdiff_t n = readChunk(buffer, sizeof buffer);
        if (n < 0) {
            read.failed = true;
            read.reason = TReadFailure::IoError;
            read.bytes.clear();
        }
        if (n <= 0)
            break;
        read.bytes.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<std::int64_t>(read.bytes.size()) > MaxSettingsFileBytes) {
            read.failed = read.tooLarge = true;
            read.reason = TReadFailure::TooLarge;
            read.bytes.clear();
            break;
        }
    }
    read.stamp.size = static_cast<std::int64_t>(read.bytes.size());
    read.stamp.hash = HashBytes(read.bytes);
}
