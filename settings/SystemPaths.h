#pragma once

#include <filesystem>
#include <string>

// What the system says about where this process runs. Paths keep the system's own bytes (POSIX)
// or UTF-16 units (Windows) and are never decoded on the way.

// The running program file's full path; empty when the system doesn't say.
std::filesystem::path ProgramFilePath();
// The process's current working directory. Removed while the program runs, the path it had (on
// Linux); empty when the system doesn't say.
std::filesystem::path WorkingDirectory();
// Where the file name begins in a program path: after the last "/" (on Windows also "\" or the
// drive colon ":").
std::size_t FileNameStart(const std::filesystem::path::string_type &path);
// The path as UTF-8 text for messages: on POSIX bytes that are not UTF-8 show as U+FFFD.
std::string PathDisplayText(const std::filesystem::path &path);
// The bytes that tell one settings file from another: the path's own bytes on POSIX; on Windows,
// whose file names ignore letter case, its UTF-8 with letters in upper case.
std::string PathIdentityBytes(const std::filesystem::path &path);
