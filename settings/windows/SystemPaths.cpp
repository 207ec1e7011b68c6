/*
 * Finds the program file's path and the working directory, tells where a file name starts, and
 * gives path text for display and for comparing identity, all through Windows' wide-character
 * calls.
 */
#include "settings/SystemPaths.h"

#include "core/windows/Utf16.h"

#include <windows.h>

std::filesystem::path ProgramFilePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result as long as the buffer means the path was cut; the buffer doubles from MAX_PATH
        // until it fits.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(2 * path.size());
    }
}

std::filesystem::path WorkingDirectory()
{
    // The first call gives the size with its terminator, the second the length without it. A
    // length not below the size means the directory changed between the calls, and gives an empty
    // path.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return {};
    std::wstring dir(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, dir.data());
    if (n == 0 || n >= size)
        return {};
    dir.resize(n);
    return dir;
}

std::size_t FileNameStart(const std::filesystem::path::string_type &path)
{
    // A colon counts too, so in C:name the name starts at 2.
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? 0 : separator + 1;
}

std::string PathDisplayText(const std::filesystem::path &path)
{
    // A lone surrogate becomes U+FFFD.
    return WideToUtf8(path.native());
}

std::string PathIdentityBytes(const std::filesystem::path &path)
{
    // An upper-cased copy gives paths that differ only in case the same bytes.
    std::wstring upper = path.native();
    if (!upper.empty())
        CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    return PathDisplayText(upper);
}
