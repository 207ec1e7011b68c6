/*
 * Returns an empty string when broadcasts may be sent, or else the reason they may not: the
 * process must be in a network namespace other than process 1's, and that namespace must hold only
 * loopback and the interfaces the caller owns.
 */
#include "tests/support/NamespaceGuard.h"

#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

std::string LinkTarget(const char *path)
{
    char target[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the copy, and a failure (-1) or
    // an empty link gives an empty string.
    const ssize_t length = ::readlink(path, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

std::string BroadcastRefusal(const std::vector<std::string> &ownInterfaces)
{
    const std::string own = LinkTarget("/proc/self/ns/net");
    const std::string init = LinkTarget("/proc/1/ns/net");
    if (own.empty() || own == init)
        return "running in the network namespace of process 1 (" + own + ")";

    struct if_nameindex *names = ::if_nameindex();
    if (!names)
        return "cannot list the interfaces";
    std::string others;
    for (const struct if_nameindex *n = names; n->if_index != 0; ++n) {
        const std::string name = n->if_name;
        if (name != "lo" &&
            std::find(ownInterfaces.begin(), ownInterfaces.end(), name) == ownInterfaces.end())
            others += (others.empty() ? "" : " ") + name;
    }
    ::if_freenameindex(names);
    if (!others.empty())
        return "interfaces other than loopback and the test's own: " + others;
    return {};
}
