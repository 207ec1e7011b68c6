#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How this system's files hold text: the encoding of values that are not UTF-8, the bytes a value
// is stored as, and the line end of a new file. Each system has its side (posix/, windows/).

// Decodes a value that is not UTF-8 as a file from a Windows system of this locale holds it:
// Shift-JIS (CP932) on POSIX, the system's ANSI code page on Windows. Cut first to at most
// maxBytes without splitting a double-byte character. The result is valid UTF-8; bytes that
// can't be decoded show as U+FFFD.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes);

// The bytes this system's files hold for a UTF-8 name or value. POSIX: the UTF-8 itself. Windows:
// the ANSI code page when every character converts without loss and the bytes read back as the
// same text (bytes that happen to be valid UTF-8 would read as UTF-8), otherwise the UTF-8.
std::string Utf8ToStored(std::string_view utf8);
// Whether Utf8ToStored(utf8) is utf8 itself, where that is cheap to tell (ASCII always is), so a
// writer need not copy it; false: ask Utf8ToStored.
bool StoredAsUtf8(std::string_view utf8);

// Whether b starts a two-byte character in the code page of LegacyToUtf8.
bool IsLegacyLeadByte(unsigned char b);

// Whether the lines of a file made anew end with CR LF (Windows) rather than LF.
bool NewFilesEndWithCrLf();

// For each side's LegacyToUtf8: the length of the longest prefix of at most max bytes of a
// double-byte code page's text that ends on a character boundary, reading from the start; a byte
// for which isLead is true starts a two-byte character. A lead byte that ends bytes is kept when
// max leaves room for two.
std::size_t DoubleByteCutLength(std::string_view bytes, std::size_t max, bool (*isLead)(unsigned char));
