#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes a value that is not UTF-8 as a file from a Windows system of this locale holds it:
// Shift-JIS (CP932) on POSIX, the system's ANSI code page on Windows. Cut first to at most
// maxBytes without splitting a double-byte character. The result is valid UTF-8; bytes that
// can't be decoded show as U+FFFD.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes);
