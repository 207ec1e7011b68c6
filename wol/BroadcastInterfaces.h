#pragma once

#include <vector>

// The interfaces a limited broadcast goes out of, by index, each once whatever its number of
// addresses, in ascending order: up, not loopback and with an IPv4 address (on POSIX also
// broadcast-capable; Windows tells only operational status, an IPv4 unicast address and the
// loopback type). Empty when there is none or they can't be listed. Taken from the system at each
// call; wol/posix and wol/windows each give it.
std::vector<unsigned> BroadcastInterfaces();
