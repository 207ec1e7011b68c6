#pragma once

#include "settings/IniNames.h"
#include "settings/IniValue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Calls onLine(const TIniLine &) for each line of bytes, in order: a line ends at LF, CR LF or a
// lone CR; a UTF-8 byte order mark before the first line is not part of its text; "[name]" starts
// a section; "key=value" with a key that is not empty sets a key. Takes no memory of its own, so a
// file of millions of empty lines costs only the time to look at them.
template <typename OnLine> void ScanIniLines(std::string_view bytes, OnLine &&onLine)
{
    // The next LF and the next CR at or after pos, each found once by a fast search.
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
                // The last "]" of the line closes the name, as Windows reads "[a]b]" as "a]b".
                if (const std::size_t close = text.rfind(']'); close != std::string_view::npos) {
                    line.kind = TIniLine::Kind::Header;
                    line.name = IniText(text.substr(i + 1, close - i - 1));
                }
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
    explicit TIniLines(std::string bytes);
    TIniLines(const TIniLines &) = delete;
    TIniLines &operator=(const TIniLines &) = delete;

    // The value bytes of the key (blanks and one pair of quotes taken off), or nothing.
    std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;
    // Section names in file order, first occurrence of each, as the file spells them.
    std::vector<std::string_view> SectionNames() const;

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
    static constexpr std::uint32_t None = UINT32_MAX;
    // A section with more keys than this finds them through the key index; one with fewer looks
    // through its own, which lie side by side.
    static constexpr std::uint32_t MaxScannedKeys = 8;

    struct Section
    {
        std::string_view name;      // as the file or the write spells it
        std::uint32_t insertAt;     // where keys it lacks go: after its last key line (or header)
        std::uint32_t firstKey = 0; // its keys of the file: FKeys[firstKey, firstKey + fileKeys)
        std::uint32_t fileKeys = 0;
        std::uint32_t firstAdded = None; // FKeys written anew into it, chained in order
        std::uint32_t lastAdded = None;
        std::uint32_t addedKeys = 0;
        bool indexed = false; // its keys are in FKeyIndex
    };
    struct Key
    {
        std::string_view name;
        // What follows its "=" now: in FRaw, or in FWritten once a write changed it.
        std::string_view value;
        std::uint32_t section;
        // Where the value stands in FRaw; a key a write appended has none.
        std::uint32_t rawBegin = 0;
        std::uint32_t rawEnd = 0;
        std::uint32_t nextAdded = None;
        bool changed = false; // a key of the file whose value a write changed
    };

    // Open addressing over indices into FSections or FKeys; a name's hash picks the first slot.
    class TIndex
    {
    public:
        void Reserve(std::size_t entries);
        // The entry equal to the one wanted, or None; same(index) tells whether index is it.
        template <typename Same> std::uint32_t Find(std::size_t hash, Same same) const;
        // Find, and where there is none, index inserted in the slot the search ended at.
        template <typename Same> std::uint32_t FindOrInsert(std::size_t hash, Same same, std::uint32_t index);
        void Insert(std::size_t hash, std::uint32_t index);
        // Asks for the first slot of hash to be brought from memory ahead of a search.
        void Prefetch(std::size_t hash) const;

    private:
        // (32 bits of the hash) << 32 | (index + 1); 0 is free.
        std::vector<std::uint64_t> FSlots;
        std::size_t FCount = 0;
    };

    // Text written since, in blocks that never move, so views into it stay valid.
    class TArena
    {
    public:
        char *Allocate(std::size_t size);
        std::string_view Keep(std::string_view text);

    private:
        std::vector<std::unique_ptr<char[]>> FBlocks;
        char *FNext = nullptr;
        std::size_t FLeft = 0;
    };

    static std::uint32_t SectionHash(std::string_view name);
    static std::uint32_t KeyHash(std::uint32_t section, std::string_view name);
    std::uint32_t FindSection(std::string_view name) const;
    std::uint32_t FindKey(std::uint32_t section, std::string_view name) const;
    // Adds key to its section, which has no key of its name: one of the file's, or one a write
    // appends.
    std::uint32_t AddKey(const Key &key, bool added);
    template <typename Sink> void Emit(Sink &&sink) const;

    std::string FRaw;
    TArena FWritten;
    std::vector<Section> FSections; // the first of each name, in file order; then sections written
    std::vector<Key> FKeys;
    TIndex FSectionIndex;
    TIndex FKeyIndex;
    std::size_t FFileSections = 0;       // FSections read from the file; the rest are written
    std::size_t FFileKeys = 0;           // FKeys read from the file; the rest are written
    std::vector<std::uint32_t> FChanged; // FKeys of the file whose value a write changed
    std::size_t FGrowth = 0;             // at most how many bytes Contents() has beyond FRaw
    std::string_view FNewLineEnd;
    bool FEdited = false;          // Contents() differs from FRaw
    std::uint32_t FLastSet = None; // the section the last Set found
};
