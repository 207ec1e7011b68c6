#include "settings/IniLines.h"

#include "core/Utf8.h"
#include "settings/FileText.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr TIniNameEqual sameName;

std::uint32_t sectionHash(std::string_view name)
{
    return static_cast<std::uint32_t>(HashIniName(name, 0));
}

// Salted with its section, so one index holds the keys of every section.
std::uint32_t keyHash(std::uint32_t section, std::string_view name)
{
    return static_cast<std::uint32_t>(HashIniName(name, (section + 1) * 0x9E3779B97F4A7C15u));
}

// How often c occurs in text, counted up to max: a search for each, where a settings file holds
// few of them.
std::size_t countUpTo(std::string_view text, char c, std::size_t max)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(c); at != std::string_view::npos && n < max; at = text.find(c, at + 1))
        ++n;
    return n;
}

} // namespace

std::size_t IniHeaderNameLength(std::string_view line, std::string_view rest, bool legacyText)
{
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos)
        return rest.size();
    if (!legacyText || IsAscii(rest.substr(0, close)) || IsValidUtf8(line))
        return close;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest[at] == ']')
            return at;
        if (IsLegacyLeadByte(static_cast<unsigned char>(rest[at])))
            ++at;
    }
    return rest.size();
}

std::string_view TIniLines::Text(std::uint32_t at, std::uint32_t size) const
{
    if (at <= FRaw.size())
        return {FRaw.data() + at, size};
    return {FWritten.data() + (at - FRaw.size() - 1), size};
}

std::uint32_t TIniLines::Keep(std::string_view text)
{
    const std::size_t at = FRaw.size() + 1 + FWritten.size();
    if (at + text.size() >= None)
        throw std::length_error("INI text too large");
    FWritten.append(text);
    return static_cast<std::uint32_t>(at);
}

std::size_t TIniLines::SectionHashOf(std::uint32_t s) const
{
    return sectionHash(SectionName(s));
}

std::size_t TIniLines::KeyHashOf(std::uint32_t k) const
{
    return keyHash(FKeys[k].section, KeyName(k));
}

std::uint32_t TIniLines::FindSection(std::string_view name) const
{
    return FSectionIndex.Find(sectionHash(name),
                              [&](std::uint32_t s) { return sameName(SectionName(s), name); });
}

std::uint32_t TIniLines::FindSectionInTurn(std::string_view name) const
{
    // A load reads and a save writes the keys of one section after another, and the sections in
    // the file's order: the last section found is asked again, then the one after it, before the
    // index. Only the first section of each name is held, so a match is the section.
    std::uint32_t s = FLastFound;
    if (s != None && SectionName(s) == name)
        return s;
    if (s != None && s + 1 < FSections.size() && sameName(SectionName(s + 1), name))
        ++s;
    else
        s = FindSection(name);
    if (s != None)
        FLastFound = s;
    return s;
}

std::uint32_t TIniLines::FindKey(std::uint32_t s, std::string_view name, std::uint32_t hash) const
{
    return FKeyIndex.Find(
        hash, [&](std::uint32_t k) { return FKeys[k].section == s && sameName(KeyName(k), name); });
}

std::uint32_t TIniLines::FindKeyInTurn(std::uint32_t s, std::string_view name) const
{
    // As FindSectionInTurn: the keys of a section are read and written in the file's order. Only
    // the first key of each name in a section is held, so a match is the key.
    const auto is = [&](std::uint32_t k) { return FKeys[k].section == s && sameName(KeyName(k), name); };
    std::uint32_t k = FLastKey;
    if (k != None && k + 1 < FKeys.size() && is(k + 1))
        ++k;
    else if (k == None || !is(k))
        k = FindKey(s, name, keyHash(s, name));
    if (k != None)
        FLastKey = k;
    return k;
}

void TIniLines::AddKey(const Key &key, std::uint32_t hash)
{
    const auto k = static_cast<std::uint32_t>(FKeys.size());
    FKeys.push_back(key);
    FKeyIndex.Insert(hash, k, [this](std::uint32_t i) { return KeyHashOf(i); });
}

TIniLines::TIniLines(std::string bytes, bool legacyText)
    : FRaw(std::move(bytes)), FNewLineEnd(NewFilesEndWithCrLf() ? "\r\n" : "\n")
{
    // Offsets are 32 bits; a settings file is read only up to 64 MiB.
    if (FRaw.size() >= None / 2)
        throw std::length_error("INI text too large");
    const std::string_view raw(FRaw);
    // Room for the sections and keys at once, as a line holds at most one. A name costs at least a
    // few bytes of the file, so a file of "[[[[" or "====" lines reserves no more than a sixteenth
    // of its size in entries.
    const std::size_t cap = raw.size() / 16 + 16;
    const std::size_t sections = countUpTo(raw, '[', cap);
    const std::size_t keys = countUpTo(raw, '=', cap);
    FSections.reserve(sections);
    FKeys.reserve(keys);
    FSectionIndex.Reserve(sections, [this](std::uint32_t i) { return SectionHashOf(i); });
    FKeyIndex.Reserve(keys, [this](std::uint32_t i) { return KeyHashOf(i); });
    const auto offset = [&raw](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - raw.data());
    };
    const auto size = [](std::string_view part) { return static_cast<std::uint32_t>(part.size()); };

    bool eolSeen = false;
    // The current section when it is the first of its name, else None.
    std::uint32_t current = None;
    ScanIniLines(raw, legacyText, [&](const TIniLine &line) {
        if (!eolSeen && line.next > line.end) {
            FNewLineEnd = raw.substr(line.end, line.next - line.end);
            eolSeen = true;
        }
        const auto next = static_cast<std::uint32_t>(line.next);
        if (line.kind == TIniLine::Kind::Header) {
            const std::uint32_t hash = sectionHash(line.name);
            if (FSectionIndex.Find(
                    hash, [&](std::uint32_t s) { return sameName(SectionName(s), line.name); }) != None) {
                // A later section of a name already read: none of its lines is held.
                current = None;
                return;
            }
            Section section;
            section.nameAt = offset(line.name);
            section.nameSize = size(line.name);
            section.insertAt = next;
            current = static_cast<std::uint32_t>(FSections.size());
            FSections.push_back(section);
            FSectionIndex.Insert(hash, current, [this](std::uint32_t i) { return SectionHashOf(i); });
        } else if (line.kind == TIniLine::Kind::Key && current != None) {
            FSections[current].insertAt = next;
            if (const std::uint32_t hash = keyHash(current, line.name);
                FindKey(current, line.name, hash) == None) {
                Key key;
                key.nameAt = offset(line.name);
                key.nameSize = size(line.name);
                key.valueAt = static_cast<std::uint32_t>(line.eq + 1);
                key.valueSize = static_cast<std::uint32_t>(line.end - line.eq - 1);
                key.section = current;
                AddKey(key, hash);
            }
        }
    });
    FFileSections = FSections.size();
    FFileKeys = FKeys.size();
}

std::optional<std::string_view> TIniLines::Value(std::string_view section, std::string_view key) const
{
    const std::uint32_t s = FindSectionInTurn(section);
    if (s == None)
        return std::nullopt;
    const std::uint32_t k = FindKeyInTurn(s, key);
    if (k == None)
        return std::nullopt;
    return IniValueText(Text(FKeys[k].valueAt, FKeys[k].valueSize));
}

void TIniLines::Set(std::string_view section, std::string_view key, std::string_view stored)
{
    std::uint32_t s = FindSectionInTurn(section);
    if (s == None) {
        FEdited = true;
        s = static_cast<std::uint32_t>(FSections.size());
        Section added;
        added.nameAt = Keep(section);
        added.nameSize = static_cast<std::uint32_t>(section.size());
        added.insertAt = None;
        FSections.push_back(added);
        FSectionIndex.Insert(sectionHash(section), s, [this](std::uint32_t i) { return SectionHashOf(i); });
        // "[name]" and its line end, after a line end the file's last line may lack.
        FGrowth += section.size() + 2 + 2 * FNewLineEnd.size();
        FLastFound = s;
    }

    const std::uint32_t k = FindKeyInTurn(s, key);
    if (k == None) {
        FEdited = true;
        Key added;
        added.nameAt = Keep(key);
        added.nameSize = static_cast<std::uint32_t>(key.size());
        added.valueAt = Keep(stored);
        added.valueSize = static_cast<std::uint32_t>(stored.size());
        added.section = s;
        Section &into = FSections[s];
        // The first keys added to a section may need a line end before them and one "\n" after.
        if (into.firstAdded == None)
            FGrowth += FNewLineEnd.size() + 1;
        FGrowth += key.size() + 1 + stored.size() + FNewLineEnd.size();
        const auto index = static_cast<std::uint32_t>(FKeys.size());
        if (into.lastAdded == None)
            into.firstAdded = index;
        else
            FKeys[into.lastAdded].nextAdded = index;
        into.lastAdded = index;
        AddKey(added, keyHash(s, key));
        return;
    }

    Key &found = FKeys[k];
    const std::string_view now = Text(found.valueAt, found.valueSize);
    // The file keeps its blanks before the value (all of them are the value of one that is blank).
    std::size_t prefix = 0;
    if (!now.empty() && IsIniBlank(now.front()) && !IniValueText(now).empty())
        while (prefix < now.size() && IsIniBlank(now[prefix]))
            ++prefix;
    // A save over the same list writes most values unchanged: the line stays as it is.
    if (now.substr(prefix) == stored)
        return;
    FEdited = true;
    if (k < FFileKeys && found.valueAt <= FRaw.size())
        FChanged.push_back(Change{k, found.valueAt, found.valueAt + found.valueSize});
    // The prefix first: it may lie in FWritten, which the second append can move.
    const std::string value = std::string(now.substr(0, prefix)).append(stored);
    found.valueAt = Keep(value);
    found.valueSize = static_cast<std::uint32_t>(value.size());
    FGrowth += value.size();
}

template <typename Sink> void TIniLines::Emit(Sink &&sink) const
{
    const std::string_view raw(FRaw);
    // Where the bytes read change, in file order: a value replaced, or keys appended to a section.
    struct Point
    {
        std::uint32_t at;
        std::uint32_t change;  // an entry of FChanged, or None
        std::uint32_t section; // a section with keys appended, or None
    };
    std::vector<Point> points;
    points.reserve(FChanged.size());
    for (std::uint32_t c = 0; c < FChanged.size(); ++c)
        points.push_back(Point{FChanged[c].rawBegin, c, None});
    for (std::uint32_t s = 0; s < FFileSections; ++s) {
        if (FSections[s].firstAdded != None)
            points.push_back(Point{FSections[s].insertAt, None, s});
    }
    // Stable: a value changed at the end of a file without a line end comes before the keys
    // appended there.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point &a, const Point &b) { return a.at < b.at; });

    bool atLineStart = true; // nothing given yet, or the last byte given ends a line
    const auto give = [&](std::string_view bytes) {
        if (bytes.empty())
            return;
        sink(bytes);
        atLineStart = bytes.back() == '\n' || bytes.back() == '\r';
    };
    const auto giveKeys = [&](const Section &section) {
        for (std::uint32_t k = section.firstAdded; k != None; k = FKeys[k].nextAdded) {
            give(KeyName(k));
            give("=");
            give(Text(FKeys[k].valueAt, FKeys[k].valueSize));
            give(FNewLineEnd);
        }
    };

    std::size_t pos = 0;
    for (const Point &point : points) {
        give(raw.substr(pos, point.at - pos));
        pos = point.at;
        if (point.change != None) {
            const Change &change = FChanged[point.change];
            give(Text(FKeys[change.key].valueAt, FKeys[change.key].valueSize));
            pos = change.rawEnd;
            continue;
        }
        // The last line of a file may have no line end; a line after it needs one.
        if (!atLineStart)
            give(FNewLineEnd);
        giveKeys(FSections[point.section]);
        // A lone CR and then an empty line that ends in LF would read back as one CR LF, and that
        // empty line would be gone. Only a line written here can end so before one (the file's own
        // CR LF reads as one line end), and it ends in CR LF instead.
        if (FNewLineEnd == "\r" && pos < raw.size() && raw[pos] == '\n')
            give("\n");
    }
    give(raw.substr(pos));
    for (std::size_t s = FFileSections; s < FSections.size(); ++s) {
        if (!atLineStart)
            give(FNewLineEnd);
        give("[");
        give(SectionName(static_cast<std::uint32_t>(s)));
        give("]");
        give(FNewLineEnd);
        giveKeys(FSections[s]);
    }
}

std::string TIniLines::Contents() const
{
    if (!FEdited)
        return FRaw;
    // One pass into room for everything a write may have added.
    std::string out;
    out.reserve(FRaw.size() + FGrowth);
    Emit([&out](std::string_view bytes) { out.append(bytes); });
    return out;
}
