#pragma once

#include "settings/IniNames.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The lines of an INI text as Windows' profile functions read them: a line ends at LF, CRLF or a
// lone CR; "[name]" starts a section; "key=value" sets a key; the first of duplicate sections or
// keys wins. Every line no write touches keeps its exact bytes, its line end included.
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

    // The bytes of the lines, with every change made.
    std::string Contents() const;

private:
    enum class Eol : std::uint8_t
    {
        None,
        Lf,
        CrLf,
        Cr
    };
    static std::string_view EolBytes(Eol eol);

    struct Line
    {
        std::string_view text; // without its line end
        Eol eol = Eol::None;
        std::size_t eq = std::string_view::npos; // the "=" of a key line
    };
    struct Section
    {
        bool hasHeader = false; // false only for the lines before the first header
        Line header;
        std::string_view name;     // as the header spells it, blanks taken off
        std::vector<Line> body;    // up to and including the last key line
        std::vector<Line> trailer; // comments and blank lines after the last key
    };
    struct KeyRef
    {
        std::size_t section;
        std::string_view key;
    };
    struct KeyHash
    {
        std::size_t operator()(const KeyRef &ref) const noexcept;
    };
    struct KeyEqual
    {
        bool operator()(const KeyRef &a, const KeyRef &b) const noexcept;
    };

    void Parse();
    Line *LastLineOfFile();
    std::string_view Keep(std::string text);

    // The bytes read; lines and names read from the file point into it, so it never changes.
    std::string FRaw;
    // Text written since, at addresses that stay while lines point into it.
    std::deque<std::string> FWritten;
    std::vector<Section> FSections; // [0] holds the lines before the first header
    std::unordered_map<std::string_view, std::size_t, TIniNameHash, TIniNameEqual> FSectionIndex;
    std::unordered_map<KeyRef, std::size_t, KeyHash, KeyEqual> FKeyIndex; // -> line of body
    Eol FNewLineEnd;
};
