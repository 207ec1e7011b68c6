#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How a settings file holds its text, and the one byte form the line model parses whatever that
// is. A file that starts with the UTF-16 byte order mark (FF FE, or FE FF for big-endian), as
// Windows' profile functions read it, is parsed as WTF-8: UTF-8 of its code units, where a
// surrogate without its partner keeps its own three bytes (ED A0..BF xx), so every unit comes back
// as it was and untouched lines keep their bytes. Any other file is parsed as its bytes.

enum class TIniEncoding : std::uint8_t
{
    Bytes,   // UTF-8, or the ANSI code page, or both; what the line model reads as it is
    Utf16Le, // FF FE, then UTF-16 little-endian
    Utf16Be  // FE FF, then UTF-16 big-endian
};

// What a file of bytes holds beyond ASCII, which its writes keep: unchanged names keep their bytes,
// and new ones go on in the same encoding where it holds them.
enum class TIniByteText : std::uint8_t
{
    Unknown, // a new file, or ASCII alone: written as this system writes a new file
    Utf8,    // UTF-8 throughout
    Legacy   // some text that is not UTF-8, which reads in the legacy code page (FileText.h)
};

struct TIniFileForm
{
    TIniEncoding encoding = TIniEncoding::Bytes;
    // For a file of bytes.
    TIniByteText byteText = TIniByteText::Unknown;
    // A UTF-16 file of odd length: its last byte, read as the character of that value (U+0000 to
    // U+00FF) and written back as the one byte while the text still ends with that character.
    std::optional<unsigned char> oddByte;
};

// The file's text as the line model parses it; form says how to write it back. A file without a
// UTF-16 byte order mark comes back as it is.
std::string DecodeIniFile(std::string bytes, TIniFileForm &form);

// The bytes a file of this form holds for text: EncodeIniFile(DecodeIniFile(b, form), form) == b
// for any b. In a UTF-16 file, bytes of text that are not WTF-8 are written as U+FFFD.
std::string EncodeIniFile(std::string text, const TIniFileForm &form);

// A name or value of the parsed text as UTF-8, cut to at most max bytes without splitting a
// character. Bytes: as DecodeIniValue reads it (UTF-8, else the legacy code page). UTF-16: a
// surrogate without its partner shows as U+FFFD.
std::string IniTextToUtf8(std::string_view text, std::size_t max, const TIniFileForm &form);

// The parsed form of a UTF-8 name or value to write. In a file of bytes that holds legacy text (on
// Windows also in a new or ASCII one), Utf8ToLegacy's bytes where it gives any and the text is
// short enough for a read to take it whole; else, and in a UTF-8 or a UTF-16 file (which holds
// every character), the text itself. So every value reads back as its UTF-8, cut by a read alike.
std::string Utf8ToIniText(std::string_view utf8, const TIniFileForm &form);
// The same, as utf8 itself where that is its parsed form, else made in buffer.
std::string_view Utf8ToIniText(std::string_view utf8, const TIniFileForm &form, std::string &buffer);
