/*
 * Windows list of broadcast interfaces, taken from GetAdaptersAddresses for IPv4. The flags skip
 * the anycast, multicast, DNS server and friendly name parts of each entry, which are not needed
 * here.
 */
#include "wol/BroadcastInterfaces.h"

// Windows Sockets before the helper API, which needs its types.
#include <winsock2.h>

#include <iphlpapi.h>

#include <algorithm>
#include <cstdint>

std::vector<unsigned> BroadcastInterfaces()
{
    std::vector<unsigned> result;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                        GAA_FLAG_SKIP_FRIENDLY_NAME;
    // The list may grow between the call that sizes it and the one that fills it.
    std::vector<std::uint64_t> buffer(2048);
    ULONG size = 0;
    ULONG error = ERROR_BUFFER_OVERFLOW;
    // Up to four tries. On ERROR_BUFFER_OVERFLOW the call leaves the needed byte count in size,
    // and the buffer grows to that many whole 8-byte elements plus one. The uint64_t elements keep
    // the structures 8-byte aligned.
    for (int tries = 0; tries < 4 && error == ERROR_BUFFER_OVERFLOW; ++tries) {
        size = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
        error = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                       reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
        if (error == ERROR_BUFFER_OVERFLOW)
            buffer.resize(size / sizeof buffer[0] + 1);
    }
    // Any other failure, or overflow on all four tries, gives the empty list.
    if (error != NO_ERROR)
        return result;
    for (const IP_ADAPTER_ADDRESSES *a = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); a;
         a = a->Next) {
        // Index 0 is skipped because SetOutgoingInterface takes 0 to mean the routes' choice.
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK || a->IfIndex == 0)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS *u = a->FirstUnicastAddress; u; u = u->Next) {
            // One IPv4 unicast address is enough, and the break adds the adapter once.
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET) {
                result.push_back(a->IfIndex);
                break;
            }
        }
    }
    // Sorting gives ascending order; unique removes an index that two entries share.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}
