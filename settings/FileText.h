#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// How this system's files hold text: the encoding of values that are not UTF-8 and its bytes for
// a value, what a new file holds, and its line end. Each system has its side (posix/, windows/).

// Decodes a value that is not UTF-8 as a file from a Windows system of this locale holds it:
// Shift-JIS (CP932) on POSIX, the system's ANSI code page on Windows. Cut first to at most
// maxBytes without splitting a double-byte character. The result is valid UTF-8; bytes that
// can't be decoded show as U+FFFD.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes);

// The legacy code page's bytes for a UTF-8 name or value (Shift-JIS on POSIX, the ANSI code page
// on Windows), where they differ from the UTF-8, every character converts without loss and the
// bytes read back as the same text (bytes that happen to be valid UTF-8 would read as UTF-8).
// Nothing where the text goes on as UTF-8: ASCII, text the code page can't hold, or a code page
// that is UTF-8 itself.
std::optional<std::string> Utf8ToLegacy(std::string_view utf8);

// Whether a file made anew holds text in the legacy code page (Windows, as its profile functions
// write) rather than UTF-8.
bool NewFilesHoldLegacyText();

// Whether b starts a two-byte character in the code page of LegacyToUtf8.
bool IsLegacyLeadByte(unsigned char b);

// Whether the lines of a file made anew end with CR LF (Windows) rather than LF.
bool NewFilesEndWithCrLf();

// For each side's LegacyToUtf8: the length of the longest prefix of at most max bytes of a
// double-byte code page's text that ends on a character boundary, reading from the start; a byte
// for which isLead is true starts a two-byte character. A lead byte that ends bytes is kept when
// max leaves room for two.
std::size_t DoubleByteCutLength(std::string_view bytes, std::size_t max, bool (*isLead)(unsigned char));
// For Utf8ToLegacy, each side's conversion of valid UTF-8 that is not ASCII: the code page's bytes
// when every character converts without loss (no best fit, no default character), else nothing.
std::optional<std::string> ConvertUtf8ToLegacy(std::string_view utf8);
