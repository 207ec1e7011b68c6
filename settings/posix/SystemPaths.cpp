#include "settings/SystemPaths.h"

#include "core/Utf8.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What Linux adds to the target of a /proc link whose file or folder was removed.
constexpr std::string_view Deleted = " (deleted)";

// What a symbolic link holds, however long; empty when it can't be read.
std::string readLink(const char *path)
{
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path, target.data(), target.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(2 * target.size());
    }
}

} // namespace

std::filesystem::path ProgramFilePath()
{
    std::string target = readLink("/proc/self/exe");
    if (target.empty())
        return {};
    // A program file replaced while it runs (a package upgrade) still names its settings file.
    struct stat st;
    if (target.ends_with(Deleted) && ::stat(target.c_str(), &st) != 0)
        target.resize(target.size() - Deleted.size());
    return target;
}

std::filesystem::path WorkingDirectory()
{
    std::string dir(256, '\0');
    for (;;) {
        if (::getcwd(dir.data(), dir.size())) {
            dir.resize(dir.find('\0'));
            return dir;
        }
        if (errno != ERANGE)
            break;
        dir.resize(2 * dir.size());
    }
    // Removed while we run: the system still knows the path it had, so messages can name it.
    std::string link = readLink("/proc/self/cwd");
    if (!link.starts_with('/') || !link.ends_with(Deleted))
        return {};
    link.resize(link.size() - Deleted.size());
    return link;
}

std::string PathIdentityBytes(const std::filesystem::path &path)
{
    return path.native();
}

std::size_t FileNameStart(const std::filesystem::path::string_type &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string PathDisplayText(const std::filesystem::path &path)
{
    return ToValidUtf8(path.native());
}
