#pragma once

#include <string>
#include <vector>

// The one check a test makes before it sends anything beyond loopback. Empty when this process's
// sockets live in a network namespace of the test's own that holds no interface but "lo" and
// ownInterfaces (the ones the test made there); otherwise the reason to refuse.
//
// POSIX: the namespace must not be process 1's, and its interfaces must be those.
// Windows: only under Wine can it be told, where sockets live in the wineserver's namespace; the
// wineserver opens files for the program, so /proc/self read through Wine shows the server's
// interfaces. On Windows itself it always refuses.
std::string BroadcastRefusal(const std::vector<std::string> &ownInterfaces = {});
