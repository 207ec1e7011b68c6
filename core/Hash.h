#pragma once

#include <cstdint>
#include <string_view>

// XXH64 (seed 0) of the bytes, from Debian's xxHash: the same bytes give the same value in every
// process and on both systems, so it can name a file's content (the settings stamp) and a list's
// path (the second start's socket).
std::uint64_t HashBytes(std::string_view bytes);
