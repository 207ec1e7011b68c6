#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The settings file on disk, through the system's own calls.

struct TFileRead
{
    std::string bytes;
    // The file exists but could not be read whole (no permission, not a regular file, an I/O
    // error): a save must not replace what was never seen.
    bool failed = false;
};

// The file's bytes; empty and not failed when there is no file.
TFileRead ReadFileBytes(const std::filesystem::path &path);

// Replaces the file at path with bytes so that a crash leaves either the old file or the new one:
// a temporary file in the same directory, flushed to disk, then put in the old one's place. A
// symbolic link at path stays and its target is replaced; the old file's mode (attributes on
// Windows) is kept. Refuses, changing nothing, when the path names something other than a regular
// file or this user may not write the file. Returns false when the file is unchanged.
bool ReplaceFileAtomically(const std::filesystem::path &path, std::string_view bytes);
