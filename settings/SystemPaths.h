#pragma once

#include <filesystem>
#include <string>

// What the system says about where this process runs. Paths keep the system's own bytes (POSIX)
// or UTF-16 units (Windows) and are never decoded on the way.

// The running program file's full path; empty when the system doesn't say.
std::filesystem::path ProgramFilePath();
// The process's current working directory; empty when it has none (removed while the program runs).
std::filesystem::path WorkingDirectory();
// Where the file name begins in a program path: after the last "/" (on Windows also "\" or the
// drive colon ":").
std::size_t FileNameStart(const std::filesystem::path::string_type &path);
// The path as UTF-8 text for messages: on POSIX bytes that are not UTF-8 show as U+FFFD.
std::string PathDisplayText(const std::filesystem::path &path);
