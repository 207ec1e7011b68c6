#include "settings/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/random.h>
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
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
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
    // The path was a symbolic link, followed to name in dir.
    bool linked = false;
};

// Opens a folder for lookups only (O_PATH: a folder we may go through but not list still holds our
// file). One deeper than PATH_MAX is opened a step at a time.
int openFolder(const std::string &dir)
{
    if (dir.size() < PATH_MAX)
        return ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Fd at(::open(dir.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t start = 0; at.Valid() && start < dir.size();) {
        std::size_t end = dir.find('/', start);
        if (end == std::string::npos)
            end = dir.size();
        if (end > start)
            at.Reset(
                ::openat(at.Get(), dir.substr(start, end - start).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        start = end + 1;
    }
    return at.Release();
}

// Follows symbolic links at the last step of the path, as a link the user made to their own file
// must keep working, but only links this user or root owns: in a folder others may write (a sticky
// /tmp, a group's project folder) anyone else's link could lead a save into the user's own files.
// Returns 0 or an errno value; location.dir is open whenever the link's folder could be opened.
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
        location.dir.Reset(openFolder(dir));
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
        if (link.st_uid != ::geteuid() && link.st_uid != 0)
            return EACCES;
        std::string target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlinkat(location.dir.Get(), name.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= target.size())
            return ENAMETOOLONG; // the link changed while we read it
        target.resize(static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : dir + '/' + target;
        location.linked = true;
    }
    return ELOOP;
}

void fillFolder(TSettingsStamp &stamp, const TLocation &location)
{
    if (!location.dir.Valid())
        return;
    stamp.folderDevice = static_cast<std::uint64_t>(location.dirStat.st_dev);
    stamp.folderInode = static_cast<std::uint64_t>(location.dirStat.st_ino);
    stamp.folderOwned = location.dirStat.st_uid == ::geteuid();
    struct statx born;
    if (::statx(location.dir.Get(), "", AT_EMPTY_PATH, STATX_BTIME, &born) == 0 &&
        (born.stx_mask & STATX_BTIME))
        stamp.folderBorn =
            static_cast<std::int64_t>(born.stx_btime.tv_sec) * 1000000000 + born.stx_btime.tv_nsec;
    stamp.linked = location.linked;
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

// Each save takes the first free one of a few fixed names, so finding what killed saves left never
// needs a look through the whole folder; after them comes one name of this user's own.
constexpr std::size_t FixedNames = 16;
constexpr std::string_view SlotDigits = "0123456789abcdef";

// The name a save may try in place n: the fixed ones, this user's own, then names at random, which
// another user who made every name we could find again can't have made first.
std::string temporaryName(const std::string &fileName, std::size_t n)
{
    const std::string base = '.' + fileName + ".new-";
    if (n < FixedNames)
        return base + SlotDigits[n];
    std::string own = base + 'u' + std::to_string(::geteuid());
    if (n == FixedNames)
        return own;
    unsigned char random[8] = {};
    if (::getrandom(random, sizeof random, 0) != sizeof random)
        throw PosixError();
    own += '-';
    for (const unsigned char byte : random) {
        own += SlotDigits[byte >> 4];
        own += SlotDigits[byte & 15];
    }
    return own;
}

// The names a killed save may have left, which the clean-up looks at: the fixed ones and our own.
// One at random is left only by a save killed while every one of these was taken by another user.
constexpr std::size_t NamesFound = FixedNames + 1;
constexpr std::size_t NamesTried = NamesFound + 4;

// Removes name if a killed save of ours left it: our own regular file that no save holds. A save
// holds a shared lock on its temporary file from its creation, and where it can on the file it
// swaps out until that is removed, so what we can lock exclusively is no running save's.
bool removeIfStale(int dir, const std::string &name)
{
    const Fd stale(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!stale.Valid() || ::fstat(stale.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (::flock(stale.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return stillNamed(dir, name, stale.Get()) && ::unlinkat(dir, name.c_str(), 0) == 0;
}

// Temporary files of killed saves, by name, so a folder of many files costs no more.
void removeStaleTemporaries(const TLocation &location, const std::string &ours)
{
    for (std::size_t n = 0; n < NamesFound; ++n) {
        if (const std::string name = temporaryName(location.name, n); name != ours)
            removeIfStale(location.dir.Get(), name);
    }
}

// What the old file must still hold when it is replaced: what the load saw where it saw this file,
// else what it held when the save opened it (then its bytes are not compared).
struct TReference
{
    TSettingsStamp stamp;
    bool hashKnown = false;
};

// Whether the open file still is as reference says: another program may have written it in place
// since it was read. Its bytes are compared only where asked, as that reads the file again; then
// *holdsWritten tells whether they are written's too.
bool unchanged(int fd, const TReference &reference, bool compareBytes, std::string_view written = {},
               bool *holdsWritten = nullptr)
{
    TSettingsStamp now;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    fillStamp(now, st);
    if (now.size != reference.stamp.size || now.modified != reference.stamp.modified)
        return false;
    if (!compareBytes || !reference.hashKnown)
        return true;
    const auto size = static_cast<std::size_t>(now.size);
    const auto readAt = [fd](char *to, std::size_t count, std::size_t at) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, to + done, count - done, static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    // A file that holds what was written (a save over the same list) is compared with it block by
    // block, so no buffer of its size is made and touched; equal bytes have the written bytes' hash.
    if (holdsWritten && written.size() == size) {
        char block[65536];
        bool same = true;
        for (std::size_t at = 0; at < size && same; at += sizeof block) {
            const std::size_t count = std::min(sizeof block, size - at);
            if (!readAt(block, count, at))
                return false;
            same = std::memcmp(block, written.data() + at, count) == 0;
        }
        if (same) {
            if (HashBytes(written) != reference.stamp.hash)
                return false;
            *holdsWritten = true;
            return true;
        }
    }
    // Every byte is read over, so none is set first.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    if (!readAt(buffer.get(), size, 0))
        return false;
    const std::string_view bytes(buffer.get(), size);
    if (HashBytes(bytes) != reference.stamp.hash)
        return false;
    if (holdsWritten)
        *holdsWritten = bytes == written;
    return true;
}

// Takes the lock our saves hold on the file they swap out, shared, so that the clean-up of another
// save of ours, which takes it exclusively for a moment, leaves it at our temporary name until it
// has been looked at. Anyone who may read the file may lock it too, so the save goes on without
// the lock: the clean-up can't take a lock another holds either, and a file it removed meanwhile
// only ends the look early.
void holdOld(int fd)
{
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EINTR) {
    }
}

// Puts the temporary file in the old one's place, making sure the file it replaces is the one that
// was checked and still holds what it did: the two are swapped in one step and the swapped-out
// file is looked at; if it is another file, or another program wrote it meanwhile, they are
// swapped back. With the file swapped out gone, our bytes are in place all the same. Returns
// whether the file replaced is known to have held bytes already.
bool replace(const TLocation &location, const std::string &temp, int tempFd, int oldFd,
             const TReference &reference, std::string_view bytes)
{
    const int dir = location.dir.Get();
    const char *name = location.name.c_str();
    if (oldFd < 0) {
        // Where there was no file, something that appeared since is not ours to replace.
        if (::renameat2(dir, temp.c_str(), dir, name, RENAME_NOREPLACE) == 0)
            return false;
        if (errno != EINVAL && errno != ENOSYS)
            throw PosixError();
        if (::linkat(dir, temp.c_str(), dir, name, 0) != 0)
            throw PosixError();
        ::unlinkat(dir, temp.c_str(), 0);
        return false;
    }
    holdOld(oldFd);
    // Another program may have replaced or written the file since the save opened it.
    if (!stillNamed(dir, location.name, oldFd) || !unchanged(oldFd, reference, false))
        throw PosixError();
    bool held = false;
    if (::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE) == 0) {
        if (stillNamed(dir, temp, oldFd) && unchanged(oldFd, reference, true, bytes, &held)) {
            ::unlinkat(dir, temp.c_str(), 0);
            return held;
        }
        struct stat swapped;
        if (::fstatat(dir, temp.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
            stillNamed(dir, location.name, tempFd))
            return false;
        ::renameat2(dir, temp.c_str(), dir, name, RENAME_EXCHANGE);
        throw PosixError();
    }
    if (errno != EINVAL && errno != ENOSYS)
        throw PosixError();
    // A file system that can't swap: one last check, then rename.
    if (!unchanged(oldFd, reference, true, bytes, &held) || ::renameat(dir, temp.c_str(), dir, name) != 0)
        throw PosixError();
    return held;
}

// The stamp of the open file that now holds bytes; where the file replaced held the same bytes,
// their hash is the one the load saw, so they are not hashed again.
TSettingsStamp writtenStamp(const TLocation &location, int fd, std::string_view bytes,
                            const TReference &reference, bool sameBytes)
{
    TSettingsStamp stamp;
    stamp.known = true;
    struct stat st;
    if (::fstat(fd, &st) == 0)
        fillStamp(stamp, st);
    fillFolder(stamp, location);
    stamp.hash = sameBytes ? reference.stamp.hash : HashBytes(bytes);
    return stamp;
}

// Writes bytes over the open file from its start, then cuts it to their length and flushes it.
TSettingsStamp writeInPlace(const TLocation &location, int fd, std::string_view bytes,
                            const TReference &reference)
{
    holdOld(fd);
    bool held = false;
    if (!unchanged(fd, reference, true, bytes, &held) || ::lseek(fd, 0, SEEK_SET) != 0)
        throw PosixError();
    writeAll(fd, bytes);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        throw PosixError();
    return writtenStamp(location, fd, bytes, reference, held);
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
    const int error = locate(path.native(), location);
    fillFolder(read.stamp, location);
    if (error != 0) {
        failWith(read, error);
        return read;
    }
    // Non-blocking, so a FIFO planted at the path can't hang the load; no link is followed here,
    // as one that appeared since the lookup was not checked.
    const Fd fd(
        ::openat(location.dir.Get(), location.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd.Valid()) {
        failWith(read, errno);
        // A file this user may not open still tells which it is, its size and time, so a save can
        // see that it changed since.
        struct stat denied;
        if (read.reason == TReadFailure::Denied &&
            ::fstatat(location.dir.Get(), location.name.c_str(), &denied, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(denied.st_mode))
            fillStamp(read.stamp, denied);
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
    Fd temp;
    std::string tempName; // set once the temporary file is ours
    try {
        if (locate(path.native(), location) != 0)
            throw PosixError();
        const int dir = location.dir.Get();
        // The folder the load looked in, not one put at its name since.
        TSettingsStamp folder;
        fillFolder(folder, location);
        if (expected.known && !folder.FolderServes(expected))
            throw PosixError();
        // Opening for writing also refuses a file this user may not write, as a direct write
        // would, where replacing by rename would get past it.
        const Fd old(::openat(dir, location.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!old.Valid() && errno != ENOENT)
            throw PosixError();
        // A link that leads nowhere is not followed to make a file.
        if (!old.Valid() && location.linked)
            throw PosixError();
        struct stat oldStat;
        if (old.Valid() && (::fstat(old.Get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode)))
            throw PosixError();
        // Only the file that was read is replaced, never one put at the path since.
        TReference reference;
        if (old.Valid())
            fillStamp(reference.stamp, oldStat);
        if (expected.known && !reference.stamp.SameFile(expected))
            throw PosixError();
        if (expected.known && expected.existed) {
            reference.stamp = expected;
            reference.hashKnown = true;
        }

        // A new file takes 0666 less the umask from its creation on; a replacement starts private
        // and takes the old file's owner, group and mode before its first byte.
        for (std::size_t n = 0; n < NamesTried && tempName.empty(); ++n) {
            const std::string name = temporaryName(location.name, n);
            for (int attempt = 0; attempt < 2 && tempName.empty(); ++attempt) {
                temp.Reset(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    old.Valid() ? 0600 : 0666));
                if (!temp.Valid()) {
                    const int error = errno;
                    // A folder that refuses new files still lets us write the file itself.
                    if (old.Valid() && (error == EACCES || error == EPERM))
                        return writeInPlace(location, old.Get(), bytes, reference);
                    if (error != EEXIST)
                        throw PosixError();
                    // A running save's name, or anything of another user's: the next one.
                    if (!removeIfStale(dir, name))
                        break;
                    continue;
                }
                // Held until the file is in place, so no other save takes it for a stale one; one
                // that got in first (and is removing it) makes us try again.
                if (::flock(temp.Get(), LOCK_SH | LOCK_NB) == 0 && stillNamed(dir, name, temp.Get()))
                    tempName = name;
                else
                    temp.Reset();
            }
        }
        if (tempName.empty())
            throw PosixError(); // as many saves running as there are names, or names taken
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
        const bool held =
            replace(location, tempName, temp.Get(), old.Valid() ? old.Get() : -1, reference, bytes);
        tempName.clear();
        const TSettingsStamp stamp = writtenStamp(location, temp.Get(), bytes, reference, held);
        // The new file is in place and its bytes on disk; a directory that can't be synced loses
        // nothing we could save.
        if (const Fd synced(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); synced.Valid())
            ::fsync(synced.Get());
        return stamp;
    } catch (const PosixError &) {
        if (!tempName.empty() && stillNamed(location.dir.Get(), tempName, temp.Get()))
            ::unlinkat(location.dir.Get(), tempName.c_str(), 0);
        return std::nullopt;
    }
}
