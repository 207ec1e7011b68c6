#pragma once

#include "settings/IniIndex.h"
#include "settings/IniNames.h"
#include "settings/IniValue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of an INI text as Windows' profile functions read it, with offsets into the text.
struct TIniLine
{
    enum class Kind : std::uint8_t
    {
        Other, // blank, comment, or neither a header nor a key
        Header,
        Key
    };
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0;   // end of its text, before its line end
    std::size_t next = 0;  // first byte of the next line
    Kind kind = Kind::Other;
    std::string_view name; // a header's section name or a key line's key, blanks taken off
    std::size_t eq = 0;    // a key line's "=": its value is [eq + 1, end)
};

// The length of a section header's name in rest, the text after its "[": up to the first "]",
// or the whole rest where none closes it. In legacyText, a line that is not UTF-8 is text of the
// system's double-byte code page (Shift-JIS), where a character's second byte may be 0x5D and is no
// "]" then.
std::size_t IniHeaderNameLength(std::string_view line, std::string_view rest, bool legacyText);

// Calls onLine(const TIniLine &) for each line of bytes, in order: a line ends at LF, CR LF or a
// lone CR; a UTF-8 byte order mark before the first line is not part of its text; a line that
// starts with "[" starts a section (IniHeaderNameLength); "key=value" with a key that is not empty
// sets a key. Takes no memory of its own, so a file of millions of empty lines costs only the time
// to look at them.
template <typename OnLine> void ScanIniLines(std::string_view bytes, bool legacyText, OnLine &&onLine)
{
    // The next LF and the next CR, each found once by a fast search, so a file of LF lines is not
    // searched to its end for a CR at every line.
    const auto find = [&bytes](char c, std::size_t from) {
        const std::size_t at = bytes.find(c, from);
        return at == std::string_view::npos ? bytes.size() : at;
    };
    const std::size_t bomLength = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t nextLf = find('\n', 0);
    std::size_t nextCr = find('\r', 0);
    TIniLine line;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (nextLf < pos)
            nextLf = find('\n', pos);
        if (nextCr < pos)
            nextCr = find('\r', pos);
        const std::size_t end = std::min(nextLf, nextCr);
        std::size_t next = end;
        if (end < bytes.size())
            next += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        line.begin = pos;
        line.end = end;
        line.next = next;
        line.kind = TIniLine::Kind::Other;
        line.name = {};

        const std::string_view text = bytes.substr(pos, end - pos);
        std::size_t i = std::min(pos == 0 ? bomLength : 0, text.size());
        pos = next;
        while (i < text.size() && IsIniBlank(text[i]))
            ++i;
        if (i < text.size() && text[i] != ';' && text[i] != '#') {
            if (text[i] == '[') {
                const std::string_view rest = text.substr(i + 1);
                line.kind = TIniLine::Kind::Header;
                line.name = IniText(rest.substr(0, IniHeaderNameLength(text.substr(i), rest, legacyText)));
            } else if (const std::size_t eq = text.find('=', i); eq != std::string_view::npos) {
                line.name = IniText(text.substr(i, eq - i));
                if (!line.name.empty()) {
                    line.kind = TIniLine::Kind::Key;
                    line.eq = line.begin + eq;
                }
            }
        }
        onLine(static_cast<const TIniLine &>(line));
    }
}

// The lines of an INI text as ScanIniLines reads them; the first of duplicate sections or keys
// wins. Every byte no write touches is kept exactly. Only what a read or write can reach is held:
// the first section of each name and the first of each key in it, as offsets into the bytes read;
// blank and comment lines and later duplicates cost nothing.
class TIniLines
{
public:
    // legacyText: the bytes are a file's own (not UTF-16 made into UTF-8), so a line that is not
    // UTF-8 is in the system's code page (IniHeaderNameLength).
    TIniLines(std::string bytes, bool legacyText);
    TIniLines(const TIniLines &) = delete;
    TIniLines &operator=(const TIniLines &) = delete;

    // The value bytes of the key (blanks and one pair of quotes taken off), or nothing.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // The sections in file order, first occurrence of each, then those written; each name as the
    // file or the write spells it.
    std::size_t SectionCount() const { return FSections.size(); }
    std::string_view SectionName(std::size_t s) const
    {
        return Text(FSections[s].nameAt, FSections[s].nameSize);
    }

    // Replaces the key's stored value where it stands (the file keeps its spelling of the key and
    // the blanks before the old value), or appends the key after the last key of its section, or
    // appends the section at the end of the file. New lines end as the file's first line does (in
    // a file without a line end: CR LF on Windows, LF elsewhere). stored must hold no line break.
    void Set(std::string_view section, std::string_view key, std::string_view stored);

    // The bytes of the lines, with every change made: the bytes read copied span by span between
    // the places a write changed.
    std::string Contents() const;
    // Whether Contents() differs from the bytes read.
    bool Edited() const { return FEdited; }

    // The bytes read.
    std::string_view Raw() const { return FRaw; }

private:
    static constexpr std::uint32_t None = TIniIndex::None;

    // Names and values are offsets: up to FRaw.size() into the bytes read, beyond it into
    // FWritten (see Text), so an entry stays small and valid while written text grows.
    struct Section
    {
        std::uint32_t nameAt, nameSize;  // as the file or the write spells it
        std::uint32_t insertAt;          // where keys it lacks go: after its last key line (or header)
        std::uint32_t firstAdded = None; // FKeys written anew into it, chained in order
        std::uint32_t lastAdded = None;
    };
    struct Key
    {
        std::uint32_t nameAt, nameSize;
        // What follows its "=" now: in the bytes read, or in FWritten once a write changed it.
        std::uint32_t valueAt, valueSize;
        std::uint32_t section;
        std::uint32_t nextAdded = None;
    };
    // A key of the file whose value a write changed: where its old value stands in FRaw.
    struct Change
    {
        std::uint32_t key, rawBegin, rawEnd;
    };

    std::string_view Text(std::uint32_t at, std::uint32_t size) const;
    std::uint32_t Keep(std::string_view text);
    std::string_view KeyName(std::uint32_t k) const { return Text(FKeys[k].nameAt, FKeys[k].nameSize); }
    // The hash of an entry an index holds, for its growth.
    std::size_t SectionHashOf(std::uint32_t s) const;
    std::size_t KeyHashOf(std::uint32_t k) const;
    std::uint32_t FindSection(std::string_view name) const;
    std::uint32_t FindSectionInTurn(std::string_view name) const;
    // hash: keyHash of section and name, which a caller that may add the key needs again.
    std::uint32_t FindKey(std::uint32_t section, std::string_view name, std::uint32_t hash) const;
    std::uint32_t FindKeyInTurn(std::uint32_t section, std::string_view name) const;
    void AddKey(const Key &key, std::uint32_t hash);
    template <typename Sink> void Emit(Sink &&sink) const;

    std::string FRaw;
    std::string FWritten;           // text written since; only appended to
    std::vector<Section> FSections; // the first of each name, in file order; then sections written
    std::vector<Key> FKeys;
    TIniIndex FSectionIndex;
    TIniIndex FKeyIndex;
    std::size_t FFileSections = 0; // FSections read from the file; the rest are written
    std::size_t FFileKeys = 0;     // FKeys read from the file; the rest are written
    std::vector<Change> FChanged;  // in the order of the first change of each
    std::size_t FGrowth = 0;       // at most how many bytes Contents() has beyond FRaw
    std::string_view FNewLineEnd;
    bool FEdited = false;                    // Contents() differs from FRaw
    mutable std::uint32_t FLastFound = None; // the section FindSectionInTurn found last
    mutable std::uint32_t FLastKey = None;   // the key FindKeyInTurn found last
};
