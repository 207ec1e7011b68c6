#include "settings/WriteAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MayWriteFile(const std::filesystem::path &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A link that leads nowhere is not followed to make a file.
        if (errno != ENOENT || ::lstat(path.c_str(), &st) == 0)
            return false;
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }
    // The save reads the old file back before it replaces it, so it needs both rights. The
    // effective user's rights, access lists, a read-only mount and the immutable flag count; a
    // file opened for writing, even unwritten, would wake whatever watches it.
    return S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}
