/*
 * Lists POSIX interface indexes by walking getifaddrs, keeping IPv4 entries that are up,
 * broadcast-capable and not loopback.
 */
#include "wol/BroadcastInterfaces.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

std::vector<unsigned> BroadcastInterfaces()
{
    std::vector<unsigned> result;
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_BROADCAST) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        // An address label ("eth0:1") names its interface's index too.
        if (const unsigned index = ::if_nametoindex(a->ifa_name))
            result.push_back(index);
    }
    ::freeifaddrs(list);
    // An interface appears once per IPv4 address, so sorting and then unique leave each index
    // once, in ascending order.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}
