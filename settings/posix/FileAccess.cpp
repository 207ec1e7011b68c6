#include "settings/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixError
{};

class Fd
{
public:
    explicit Fd(int fd = -1) : FFd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    void Reset(int fd = -1)
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = fd;
    }

private:
    int FFd;
};

// The folder that holds the settings file, open, and the file's name in it. Everything after the
// lookup goes through the folder's descriptor, so nothing can move the file's folder under us.
struct TLocation
{
    Fd dir;
    struct stat dirStat;
    std::string name;
};

// Follows symbolic links at the last step of the path, as a link the user made to their own file
// must keep working, but not one that another user owns in a sticky folder anyone may write unless
// it is the folder owner's (the kernel's own rule for such folders). Returns 0 or an errno value.
int locate(std::string path, TLocation &location)
{
    for (int hops = 0; hops <= 40; ++hops) {
        const std::size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : path.substr(0, slash);
        std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.empty() || name == "." || name == "..")
            return EISDIR;
        // O_PATH: a folder we may go through but not list still holds our file.
        location.dir.Reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!location.dir.Valid())
            return errno;
        if (::fstat(location.dir.Get(), &location.dirStat) != 0)
            return errno;
        struct stat link;
        if (::fstatat(location.dir.Get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISLNK(link.st_mode)) {
            location.name = std::move(name);
            return 0;
        }
        const bool shared = (location.dirStat.st_mode & S_ISVTX) && (location.dirStat.st_mode & S_IWOTH);
        if (shared && link.st_uid != ::geteuid() && link.st_uid != location.dirStat.st_uid)
            return EACCES;
        std::string target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlinkat(location.dir.Get(), name.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= target.size())
            return ENAMETOOLONG; // the link changed while we read it
        target.resize(static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : dir + '/' + target;
    }
    return ELOOP;
}

void fillStamp(TSettingsStamp &stamp, const struct stat &st)
{
    stamp.existed = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::int64_t>(st.st_size);
    stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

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

std::string randomSuffix()
{
    static std::random_device device;
    static constexpr char Digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (unsigned v = device(); v != 0 || suffix.empty(); v /= 36)
        suffix += Digits[v % 36];
    return suffix;
}

bool sameNode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in dir still is the file open at fd.
bool stillNamed(int dir, const std::string &name, int fd)
{
    struct stat byName;
    struct stat open;
    return ::fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           sameNode(byName, open);
}

// Removes our temporary files of this settings file that no save holds any more: a save holds an
// exclusive lock on its temporary file from its creation until it is renamed, so what we can lock
// was left by a save that was killed. Files of other users are theirs to clean up.
void removeStaleTemporaries(const TLocation &location, const std::string &ours)
{
    const int scanFd = ::openat(location.dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scanFd < 0)
        return;
    DIR *scan = ::fdopendir(scanFd);
    if (!scan) {
        ::close(scanFd);
        return;
    }
    while (const dirent *entry = ::readdir(scan)) {
        const std::string_view name = entry->d_name;
        if (name == ours || !IsTemporaryFileName(name, std::string_view(location.name)))
            continue;
        Fd stale(::openat(location.dir.Get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!stale.Valid() || ::fstat(stale.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (::flock(stale.Get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a save is writing it
        if (stillNamed(location.dir.Get(), entry->d_name, stale.Get()))
            ::unlinkat(location.dir.Get(), entry->d_name, 0);
    }
    ::closedir(scan);
}

// Puts the temporary file in the old one's place, making sure the file it replaces is the one that
// was checked: the two are swapped in one step and the swapped-out file is looked at; if it is not
// the old file, they are swapped back.
void replace(const TLocation &location, const std::string &temp, const struct stat *old)
{
    const int dir = location.dir.Get();
    const char *name = location.name.c_str();
    if (!old) {
        // Where there was no file, something that appeared since is not ours to replace.
        if (::renameat2(dir, temp.c_str(), dir, name, RENAME_NOREPLACE) == 0)
            return;
        if (errno != EINVAL && errno != ENOSYS)
            throw PosixError();
        if (::linkat(dir, temp.c_str(), dir, name, 0) != 0)
            throw PosixError();
        ::unlinkat(dir, temp.c_str(), 0);
        return;
    }
    if (::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE) == 0) {
        struct stat swapped;
        if (::fstatat(dir, temp.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) == 0 && sameNode(swapped, *old)) {
            ::unlinkat(dir, temp.c_str(), 0);
            return;
        }
        ::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE);
        throw PosixError();
    }
    if (errno != EINVAL && errno != ENOSYS)
        throw PosixError();
    // A file system that can't swap: check once more, then rename.
    struct stat now;
    if (::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameNode(now, *old) ||
        ::renameat(dir, temp.c_str(), dir, name) != 0)
        throw PosixError();
}

// The stamp of the open file that now holds bytes.
TSettingsStamp writtenStamp(int fd, std::string_view bytes)
{
    TSettingsStamp stamp;
    stamp.known = true;
    struct stat st;
    if (::fstat(fd, &st) == 0)
        fillStamp(stamp, st);
    stamp.hash = HashBytes(bytes);
    return stamp;
}

// Writes bytes over the open file from its start, then cuts it to their length and flushes it.
TSettingsStamp writeInPlace(int fd, std::string_view bytes)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw PosixError();
    writeAll(fd, bytes);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        throw PosixError();
    return writtenStamp(fd, bytes);
}

TReadFailure failureFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return TReadFailure::Denied;
    case EISDIR:
    case ELOOP:
    case ENXIO:
    case ENODEV:
        return TReadFailure::NotRegular;
    default:
        return TReadFailure::IoError;
    }
}

// Marks a file that exists as unread, unless error says there is none.
void failWith(TFileRead &read, int error)
{
    read.failed = error != ENOENT && error != ENOTDIR;
    read.stamp.existed = read.failed;
    if (read.failed)
        read.reason = failureFor(error);
}

} // namespace

TFileRead ReadFileBytes(const std::filesystem::path &path)
{
    TFileRead read;
    read.stamp.known = true;
    read.stamp.hash = HashBytes({});
    TLocation location;
    if (const int error = locate(path.native(), location); error != 0) {
        failWith(read, error);
        return read;
    }
    // Non-blocking, so a FIFO planted at the path can't hang the load; no link is followed here,
    // as one that appeared since the lookup was not checked.
    const Fd fd(
        ::openat(location.dir.Get(), location.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.Valid()) {
        failWith(read, errno);
        return read;
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        read.failed = true;
        read.stamp.existed = true;
        read.reason = TReadFailure::NotRegular;
        return read;
    }
    fillStamp(read.stamp, st);
    ReadOpenedFile(read, [&fd](char *buffer, std::size_t size) {
        ssize_t n;
        do
            n = ::read(fd.Get(), buffer, size);
        while (n < 0 && errno == EINTR);
        return static_cast<std::ptrdiff_t>(n);
    });
    return read;
}

std::optional<TSettingsStamp> ReplaceFileAtomically(const std::filesystem::path &path, std::string_view bytes,
                                                    const TSettingsStamp &expected)
{
    TLocation location;
    std::string tempName;
    try {
        if (locate(path.native(), location) != 0)
            throw PosixError();
        const int dir = location.dir.Get();
        // Opening for writing also refuses a file this user may not write, as a direct write
        // would, where replacing by rename would get past it.
        const Fd old(::openat(dir, location.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!old.Valid() && errno != ENOENT)
            throw PosixError();
        struct stat oldStat;
        if (old.Valid() && (::fstat(old.Get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode)))
            throw PosixError();
        // Only the file that was read is replaced, never one put at the path since.
        TSettingsStamp now;
        if (old.Valid())
            fillStamp(now, oldStat);
        if (expected.known && !now.SameFile(expected))
            throw PosixError();

        // A new file takes 0666 less the umask from its creation on; a replacement starts private
        // and takes the old file's owner, group and mode before its first byte.
        Fd temp;
        for (int attempt = 0; !temp.Valid(); ++attempt) {
            if (attempt > 100)
                throw PosixError();
            tempName = '.' + location.name + ".new-" + randomSuffix();
            temp.Reset(::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                old.Valid() ? 0600 : 0666));
            if (!temp.Valid()) {
                const int error = errno;
                tempName.clear();
                // A folder that refuses new files still lets us write the file itself.
                if (old.Valid() && (error == EACCES || error == EPERM))
                    return writeInPlace(old.Get(), bytes);
                if (error != EEXIST)
                    throw PosixError();
                continue;
            }
            // Held until the file is in place, so no other save takes it for a stale one; one that
            // got in first (and is removing it) makes us pick another name.
            if (::flock(temp.Get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(dir, tempName, temp.Get()))
                temp.Reset();
        }
        struct stat tempStat;
        if (::fstat(temp.Get(), &tempStat) != 0)
            throw PosixError();
        if (old.Valid()) {
            // Owner and group first: a change of owner clears set-id bits. Only root can give a file
            // to another user; a save that can't keep them would take a shared file over, so it
            // refuses.
            if ((tempStat.st_uid != oldStat.st_uid || tempStat.st_gid != oldStat.st_gid) &&
                ::fchown(temp.Get(), oldStat.st_uid, oldStat.st_gid) != 0)
                throw PosixError();
            if (::fchmod(temp.Get(), oldStat.st_mode & 07777) != 0)
                throw PosixError();
        }
        removeStaleTemporaries(location, tempName);

        writeAll(temp.Get(), bytes);
        if (::fsync(temp.Get()) != 0)
            throw PosixError();
        replace(location, tempName, old.Valid() ? &oldStat : nullptr);
        tempName.clear();
        const TSettingsStamp stamp = writtenStamp(temp.Get(), bytes);
        // The new file is in place and its bytes on disk; a directory that can't be synced loses
        // nothing we could save.
        if (const Fd synced(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); synced.Valid())
            ::fsync(synced.Get());
        return stamp;
    } catch (const PosixError &) {
        if (!tempName.empty())
            ::unlinkat(location.dir.Get(), tempName.c_str(), 0);
        return std::nullopt;
    }
}
