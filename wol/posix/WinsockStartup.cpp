#include "wol/WinsockStartup.h"

// POSIX sockets need no start.
TWinsockStartup::TWinsockStartup(std::uint8_t, std::uint8_t) {}

TWinsockStartup::~TWinsockStartup() = default;
