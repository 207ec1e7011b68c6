#include "settings/FileAccess.h"
#include "settings/windows/ReplaceHook.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Handle
{
public:
    explicit Handle(HANDLE h) : FHandle(h) {}
    ~Handle() { Close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }
    void Reset(HANDLE h)
    {
        Close();
        FHandle = h;
    }
    bool Close()
    {
        const bool ok = !Valid() || CloseHandle(FHandle);
        FHandle = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE FHandle;
};

// A symbolic link at the path stays; its target is what a save replaces.
std::wstring finalTarget(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle file(
        CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid())
        return path;
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.Get(), target.data(),
                                                  static_cast<DWORD>(target.size()), VOLUME_NAME_DOS);
        if (n == 0)
            return path;
        if (n < target.size()) {
            target.resize(n);
            return target;
        }
        target.resize(n + 1);
    }
}

// Each save takes the first free one of a few fixed names, so finding what killed saves left never
// needs a look through the whole folder.
constexpr std::wstring_view SlotDigits = L"0123456789abcdef";

std::wstring temporaryName(const std::wstring &base, std::size_t slot)
{
    return L'.' + base + L".new-" + SlotDigits[slot];
}

// The folder that holds path: its identity, as the stamp keeps it (NTFS's file index holds a
// sequence number that changes when an index is used again; the creation time is left out, as
// Wine takes it from the folder's last change). Windows' owners of folders are not compared; any
// folder serves where the load found none.
void fillFolder(TSettingsStamp &stamp, const std::wstring &path)
{
    const std::size_t separator = path.find_last_of(L"\\/:");
    std::wstring folder =
        separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator + 1);
    const Handle dir(CreateFileW(folder.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!dir.Valid() || !GetFileInformationByHandle(dir.Get(), &info))
        return;
    stamp.folderDevice = info.dwVolumeSerialNumber;
    stamp.folderInode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.folderOwned = true;
}

// Whether the path itself is a reparse point (a symbolic link, a junction) that opening follows.
bool isLink(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void fillStamp(TSettingsStamp &stamp, const BY_HANDLE_FILE_INFORMATION &info)
{
    stamp.existed = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.size =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    stamp.modified =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                                  info.ftLastWriteTime.dwLowDateTime);
}

// Removes temporary files of this settings file left by saves that were killed, found by their
// fixed names. A save keeps its temporary file open without sharing until it is in place, so the
// file of a save still running can't be deleted.
void removeStaleTemporaries(const std::wstring &prefix, const std::wstring &base, const std::wstring &ours)
{
    for (std::size_t slot = 0; slot < SlotDigits.size(); ++slot) {
        if (const std::wstring name = temporaryName(base, slot); name != ours)
            DeleteFileW((prefix + name).c_str());
    }
}

bool writeAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// The stamp of the closed file that now holds bytes, read back as the time of the last write may be
// set at the close.
TSettingsStamp writtenStamp(const std::wstring &target, std::string_view bytes)
{
    TSettingsStamp stamp;
    stamp.known = true;
    Handle written(
        CreateFileW(target.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (written.Valid() && GetFileInformationByHandle(written.Get(), &info))
        fillStamp(stamp, info);
    stamp.hash = HashBytes(bytes);
    return stamp;
}

// Writes bytes over the file from its start, then cuts it to their length and flushes it.
std::optional<TSettingsStamp> writeInPlace(const std::wstring &target, std::string_view bytes, bool linked)
{
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.Valid() || !writeAll(file.Get(), bytes) || !SetEndOfFile(file.Get()) ||
        !FlushFileBuffers(file.Get()) || !file.Close())
        return std::nullopt;
    TSettingsStamp stamp = writtenStamp(target, bytes);
    fillFolder(stamp, target);
    stamp.linked = linked;
    return stamp;
}

// What the old file must still hold when it is replaced: what the load saw where it saw this file,
// else what it held when the save opened it (then its bytes are not compared).
struct TReference
{
    TSettingsStamp stamp;
    bool hashKnown = false;
};

// Whether the open file is the reference's and still holds what it did: another program may have
// written it in place since it was read. Its bytes are compared only where asked, as that reads
// the file again.
bool unchanged(HANDLE file, const TReference &reference, bool compareBytes)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    TSettingsStamp now;
    fillStamp(now, info);
    if (!now.SameFile(reference.stamp) || now.size != reference.stamp.size ||
        now.modified != reference.stamp.modified)
        return false;
    if (!compareBytes || !reference.hashKnown)
        return true;
    std::string bytes(static_cast<std::size_t>(now.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(file, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return HashBytes(bytes) == reference.stamp.hash;
}

// Opens a file to read, so that while it is open no one can remove it, rename another file over
// it, or open it without sharing. Reading, as a share mode binds others only for an open that
// reads, writes or deletes; NTFS may check sharing per name of a file, so each name is held.
HANDLE openHeld(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether no one holds the file open without sharing its deletion, which the replace needs.
bool deletionShared(const std::wstring &path)
{
    const Handle file(
        CreateFileW(path.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.Valid() || GetLastError() != ERROR_SHARING_VIOLATION;
}

// Gives the old file at target a second name, the first free fixed name besides the temporary
// file's (a killed save's is taken over, as for the temporary file); none where the file system
// has no links or every name is a running save's.
std::wstring linkOld(const std::wstring &target, const std::wstring &prefix, const std::wstring &base,
                     std::size_t tempSlot)
{
    for (std::size_t slot = 0; slot < SlotDigits.size(); ++slot) {
        const std::wstring name = prefix + temporaryName(base, slot);
        for (int attempt = 0; slot != tempSlot && attempt < 2; ++attempt) {
            if (CreateHardLinkW(name.c_str(), target.c_str(), nullptr))
                return name;
            if (GetLastError() != ERROR_ALREADY_EXISTS)
                return {};
            if (!DeleteFileW(name.c_str()))
                break;
        }
    }
    return {};
}

// After the replace: whether the old file kept at keptPath still holds what reference says, then
// its name is removed; where another program wrote it in place meanwhile, it is put back over the
// new file. A name another save took over since holds no file of ours: nothing to compare.
bool keptUnchanged(const std::wstring &keptPath, const std::wstring &target, const TReference &reference)
{
    Handle kept(openHeld(keptPath));
    BY_HANDLE_FILE_INFORMATION info;
    TSettingsStamp keptStamp;
    if (kept.Valid() && GetFileInformationByHandle(kept.Get(), &info))
        fillStamp(keptStamp, info);
    if (!keptStamp.SameFile(reference.stamp))
        return true;
    const bool same = unchanged(kept.Get(), reference, true);
    kept.Close();
    if (same)
        DeleteFileW(keptPath.c_str());
    else
        MoveFileExW(keptPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return same;
}

std::function<void()> &beforeReplaceHook()
{
    static std::function<void()> hook;
    return hook;
}

TReadFailure failureFor(DWORD error, const std::filesystem::path &path)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return TReadFailure::InUse;
    case ERROR_ACCESS_DENIED: {
        // A folder at the path is refused as access denied too.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                   ? TReadFailure::NotRegular
                   : TReadFailure::Denied;
    }
    default:
        return TReadFailure::IoError;
    }
}

} // namespace

TFileRead ReadFileBytes(const std::filesystem::path &path)
{
    TFileRead read;
    read.stamp.known = true;
    read.stamp.hash = HashBytes({});
    fillFolder(read.stamp, finalTarget(path.native()));
    read.stamp.linked = isLink(path.native());
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        read.failed = read.stamp.existed = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        if (read.failed)
            read.reason = failureFor(error, path);
        // A file this user may not read still tells which it is, its size and time, to a handle
        // that asks for its attributes alone, so a save can see that it changed since.
        BY_HANDLE_FILE_INFORMATION denied;
        if (read.reason == TReadFailure::Denied) {
            const Handle attributes(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (attributes.Valid() && GetFileInformationByHandle(attributes.Get(), &denied) &&
                !(denied.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                fillStamp(read.stamp, denied);
        }
        return read;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        read.failed = read.stamp.existed = true;
        read.reason = TReadFailure::NotRegular;
        return read;
    }
    fillStamp(read.stamp, info);
    ReadOpenedFile(read, [&file](char *buffer, std::size_t size) -> std::ptrdiff_t {
        DWORD n = 0;
        if (!ReadFile(file.Get(), buffer, static_cast<DWORD>(size), &n, nullptr))
            return -1;
        return n;
    });
    return read;
}

void SetBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplaceHook() = std::move(hook);
}

std::optional<TSettingsStamp> ReplaceFileAtomically(const std::filesystem::path &path, std::string_view bytes,
                                                    const TSettingsStamp &expected)
{
    const std::wstring target = finalTarget(path.native());
    // The folder the load looked in, not one put at its name since.
    TSettingsStamp folder;
    fillFolder(folder, target);
    if (expected.known && !folder.FolderServes(expected))
        return std::nullopt;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (expected.known && exists != expected.existed)
        return std::nullopt;
    TReference reference;
    if (exists) {
        // A replace would get past a read-only file or one this user may not write; refuse as a
        // direct write would.
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
            return std::nullopt;
        Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.Valid())
            return std::nullopt;
        // Only the file that was read is replaced, never one put at the path since.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(probe.Get(), &info))
            return std::nullopt;
        fillStamp(reference.stamp, info);
        if (expected.known && !reference.stamp.SameFile(expected))
            return std::nullopt;
        if (expected.known) {
            reference.stamp = expected;
            reference.hashKnown = true;
        }
    }

    const std::size_t separator = target.find_last_of(L"\\/:");
    const std::wstring prefix =
        separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
    const std::wstring base = target.substr(separator == std::wstring::npos ? 0 : separator + 1);
    std::wstring tempPath;
    std::size_t tempSlot = 0;
    Handle temp(INVALID_HANDLE_VALUE);
    for (; tempSlot < SlotDigits.size(); ++tempSlot) {
        tempPath = prefix + temporaryName(base, tempSlot);
        for (int attempt = 0; attempt < 2 && !temp.Valid(); ++attempt) {
            // Write-through and a flush, so the data is on disk before the file takes the old one's
            // place.
            temp.Reset(CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
            if (temp.Valid())
                break;
            const DWORD error = GetLastError();
            // A folder that refuses new files still lets us write the file itself.
            if (exists && error == ERROR_ACCESS_DENIED)
                return writeInPlace(target, bytes, isLink(path.native()));
            if (error != ERROR_FILE_EXISTS)
                return std::nullopt;
            // A killed save's name is taken over; a running save's (open, not shared) can't be
            // deleted and the next name is tried.
            if (!DeleteFileW(tempPath.c_str()))
                break;
        }
        if (temp.Valid())
            break;
    }
    if (!temp.Valid())
        return std::nullopt;
    removeStaleTemporaries(prefix, base, tempPath.substr(prefix.size()));
    bool ok = writeAll(temp.Get(), bytes) && FlushFileBuffers(temp.Get());
    // The old file is looked at once more, and held so that no one can rename another file over
    // it or remove it until it is replaced. A second name of ours keeps it through the replace, so
    // that a write in place by another program meanwhile is seen and its file put back. Where no
    // link can be made (a file system without them), the look before is all.
    std::wstring keptPath;
    if (ok && exists) {
        // A file another program or save holds so fails now, before the look and the link.
        ok = deletionShared(target);
        Handle held(ok ? openHeld(target) : INVALID_HANDLE_VALUE);
        ok = held.Valid() && unchanged(held.Get(), reference, false);
        Handle kept(INVALID_HANDLE_VALUE);
        if (ok) {
            keptPath = linkOld(target, prefix, base, tempSlot);
            if (!keptPath.empty())
                kept.Reset(openHeld(keptPath));
        }
        if (ok && beforeReplaceHook())
            beforeReplaceHook()();
    }
    // The temporary file, open without sharing so that no other save takes its name for a killed
    // save's, is let go only now, with the old file, as a file open elsewhere can't be replaced.
    ok = temp.Close() && ok;
    if (ok) {
        // ReplaceFileW keeps the old file's attributes, owner and ACL; a new file just moves in, but
        // not over a file that appeared since.
        ok = exists ? ReplaceFileW(target.c_str(), tempPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                   nullptr, nullptr)
                    : MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        // ReplaceFileW may fail having moved the old file off its name already; the kept one goes
        // back there.
        if (!keptPath.empty() && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND)
            MoveFileExW(keptPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        else if (!keptPath.empty())
            DeleteFileW(keptPath.c_str());
        DeleteFileW(tempPath.c_str());
        return std::nullopt;
    }
    if (!keptPath.empty() && !keptUnchanged(keptPath, target, reference))
        return std::nullopt;
    TSettingsStamp stamp = writtenStamp(target, bytes);
    fillFolder(stamp, target);
    stamp.linked = isLink(path.native());
    return stamp;
}
