#include "settings/FileAccess.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

TFileRead ReadFileBytes(const std::filesystem::path &path)
{
    TFileRead read;
    // Non-blocking, so a FIFO planted at the path can't hang the load.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        read.failed = errno != ENOENT && errno != ENOTDIR;
        return read;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        read.failed = true;
    } else {
        if (st.st_size > 0)
            read.bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                read.failed = true;
                read.bytes.clear();
            }
            if (n <= 0)
                break;
            read.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return read;
}

namespace {

class PosixError
{};

void writeAll(int fd, std::string_view bytes)
{
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError();
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// Follows a chain of symbolic links to the file a write must replace, so the links stay.
std::string resolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            throw PosixError();
        target.resize(static_cast<std::size_t>(n));
        if (!target.starts_with('/')) {
            const std::size_t slash = path.rfind('/');
            target.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = target;
    }
    throw PosixError();
}

std::string randomSuffix()
{
    static std::random_device device;
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (unsigned v = device(); v != 0 || suffix.empty(); v /= 36)
        suffix += Digits[v % 36];
    return suffix;
}

} // namespace

bool ReplaceFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    std::string tempPath;
    int fd = -1;
    try {
        const std::string target = resolveLinks(path.native());
        struct stat old;
        const bool exists = ::stat(target.c_str(), &old) == 0;
        if (!exists && errno != ENOENT)
            throw PosixError();
        // Replacing by rename would get past a file this user may not write; refuse as a direct
        // write would.
        if (exists && (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
            throw PosixError();

        const std::size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : target.substr(0, slash);
        const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
        for (int attempt = 0; fd < 0; ++attempt) {
            tempPath = prefix + '.' + base + '.' + randomSuffix();
            fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt > 100)) {
                tempPath.clear();
                throw PosixError();
            }
        }
        if (exists) {
            // Best effort, before the mode (a change of owner clears set-id bits): only root can
            // give the file back to its owner.
            [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                throw PosixError();
        }
        writeAll(fd, bytes);
        if (::fsync(fd) != 0)
            throw PosixError();
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            throw PosixError();
        if (::rename(tempPath.c_str(), target.c_str()) != 0)
            throw PosixError();
        tempPath.clear();
        // The new file is in place; a directory that can't be synced loses nothing we could save.
        if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    } catch (const PosixError &) {
        if (fd >= 0)
            ::close(fd);
        if (!tempPath.empty())
            ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}
