#include "core/Hash.h"

// Header-only: Debian builds the library for the native compiler alone, not for mingw-w64.
#define XXH_INLINE_ALL
#define XXH_NO_XXH3
#include <xxhash.h>

std::uint64_t HashBytes(std::string_view bytes)
{
    return XXH64(bytes.data(), bytes.size(), 0);
}
