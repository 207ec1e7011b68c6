/*
 * Turns an INI file's bytes into text and back. DecodeIniFile detects a UTF-16 byte order mark and
 * decodes UTF-16 to UTF-8, keeping unpaired surrogates as WTF-8 and noting an odd last byte in the
 * form. EncodeIniFile reverses this from the same form. Mark-less files stay bytes, and the form
 * records whether their non-ASCII part is UTF-8 or legacy. The value functions convert between
 * file text and UTF-8 by that form.
 */
#include "settings/IniEncoding.h"

#include "core/Utf8.h"
#include "settings/FileText.h"
#include "settings/IniValue.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool isBigEndian(const TIniFileForm &form)
{
    return form.encoding == TIniEncoding::Utf16Be;
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// UTF-8's bit layout for any code point below U+110000, surrogates included (WTF-8).
void appendWtf8(std::string &out, char32_t c)
{
    if (!isSurrogate(c)) {
        AppendUtf8(out, c);
        return;
    }
    // U+D800 gives ED A0 80.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// The surrogate whose WTF-8 starts at text[pos], or 0.
char32_t surrogateAt(std::string_view text, std::size_t pos)
{
    // ED followed by a byte in A0..BF is exactly the range D800..DFFF. Three bytes must remain
    // from pos.
    if (pos + 2 >= text.size() || static_cast<unsigned char>(text[pos]) != 0xED)
        return 0;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80)
        return 0;
    return 0xD000 | static_cast<char32_t>((b1 & 0x3F) << 6) | (b2 & 0x3F);
}

void appendUnit(std::string &out, char32_t unit, bool bigEndian)
{
    // The byte order mark 0xFEFF comes out as FE FF big-endian and FF FE little-endian.
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

// Valid UTF-8 and no more tells a UTF-8 file from one of Shift-JIS: a double-byte character
// nearly always breaks UTF-8's form.
TIniByteText byteTextOf(std::string_view bytes)
{
    // All-ASCII bytes tell nothing about the encoding, so they report Unknown.
    const std::size_t ascii = AsciiPrefixLength(bytes);
    if (ascii == bytes.size())
        return TIniByteText::Unknown;
    return IsValidUtf8(bytes.substr(ascii)) ? TIniByteText::Utf8 : TIniByteText::Legacy;
}

bool keepsUtf8(const TIniFileForm &form)
{
    if (form.encoding != TIniEncoding::Bytes)
        return true;
    switch (form.byteText) {
    case TIniByteText::Utf8:
        return true;
    case TIniByteText::Legacy:
        return false;
    default:
        // An all-ASCII file follows what this system writes into new files.
        return !NewFilesHoldLegacyText();
    }
}

std::string oddByteText(unsigned char byte)
{
    std::string text;
    // The byte becomes the code point of the same value, so 0xC3 is appended as U+00C3.
    AppendUtf8(text, byte);
    return text;
}

} // namespace

std::string DecodeIniFile(std::string bytes, TIniFileForm &form)
{
    form = TIniFileForm();
    if (bytes.starts_with("\xFF\xFE"))
        form.encoding = TIniEncoding::Utf16Le;
    else if (bytes.starts_with("\xFE\xFF"))
        form.encoding = TIniEncoding::Utf16Be;
    if (form.encoding == TIniEncoding::Bytes) {
        form.byteText = byteTextOf(bytes);
        return bytes;
    }
    const bool bigEndian = isBigEndian(form);
    const auto byteAt = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto unitAt = [&](std::size_t i) -> char32_t {
        return bigEndian ? (byteAt(i) << 8 | byteAt(i + 1)) : (byteAt(i + 1) << 8 | byteAt(i));
    };
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    std::size_t pos = 2;
    for (; pos + 1 < bytes.size(); pos += 2) {
        const char32_t unit = unitAt(pos);
        // A high surrogate followed by a low one joins into one code point. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600. Any other surrogate stays alone as WTF-8.
        if (unit >= 0xD800 && unit <= 0xDBFF && pos + 3 < bytes.size()) {
            const char32_t next = unitAt(pos + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                pos += 2;
                continue;
            }
        }
        appendWtf8(text, unit);
    }
    // A last odd byte reads as if the byte cut off after it were 0: in a little-endian file that
    // is the character that was cut. Wine reads it with whatever follows in its buffer, so this is
    // its answer only where that is 0; there is no fixed one to follow.
    if (pos < bytes.size()) {
        form.oddByte = byteAt(pos);
        text += oddByteText(*form.oddByte);
    }
    return text;
}

std::string EncodeIniFile(std::string text, const TIniFileForm &form)
{
    if (form.encoding == TIniEncoding::Bytes)
        return text;
    std::string_view rest(text);
    bool oddByteAtEnd = false;
    // The odd byte goes back only while the text still ends with its character, so an edit that
    // removed it drops it.
    if (form.oddByte && rest.ends_with(oddByteText(*form.oddByte))) {
        rest.remove_suffix(oddByteText(*form.oddByte).size());
        oddByteAtEnd = true;
    }
    const bool bigEndian = isBigEndian(form);
    std::string bytes;
    bytes.reserve(2 + 2 * rest.size() + 1);
    appendUnit(bytes, 0xFEFF, bigEndian);
    std::size_t pos = 0;
    while (pos < rest.size()) {
        // A lone surrogate read by DecodeIniFile is written back as the same unit.
        if (const char32_t surrogate = surrogateAt(rest, pos)) {
            appendUnit(bytes, surrogate, bigEndian);
            pos += 3;
            continue;
        }
        const char32_t c = NextCodePoint(rest, pos);
        if (c >= 0x10000) {
            appendUnit(bytes, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            appendUnit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            appendUnit(bytes, c, bigEndian);
        }
    }
    if (oddByteAtEnd)
        bytes += static_cast<char>(*form.oddByte);
    return bytes;
}

std::string IniTextToUtf8(std::string_view text, std::size_t max, const TIniFileForm &form)
{
    if (form.encoding == TIniEncoding::Bytes)
        return DecodeIniValue(text, max);
    std::string utf8;
    utf8.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // WTF-8 surrogates become U+FFFD, so the value handed on is valid UTF-8.
        if (surrogateAt(text, pos)) {
            AppendUtf8(utf8, 0xFFFD);
            pos += 3;
        } else {
            AppendUtf8(utf8, NextCodePoint(text, pos));
        }
    }
    // Cutting comes after replacement, so max counts the result's UTF-8 bytes.
    utf8.resize(Utf8CutLength(utf8, max));
    return utf8;
}

std::string_view Utf8ToIniText(std::string_view utf8, const TIniFileForm &form, std::string &buffer)
{
    // UTF-16 files, UTF-8 byte files and values over MaxIniValueBytes keep the UTF-8 as it is.
    if (keepsUtf8(form) || utf8.size() > MaxIniValueBytes)
        return utf8;
    std::optional<std::string> legacy = Utf8ToLegacy(utf8);
    if (!legacy)
        return utf8;
    // The returned view points into buffer, so it stays valid only while buffer lives unchanged.
    buffer = std::move(*legacy);
    return buffer;
}

std::string Utf8ToIniText(std::string_view utf8, const TIniFileForm &form)
{
    std::string buffer;
    return std::string(Utf8ToIniText(utf8, form, buffer));
}
