#include "settings/IniLines.h"

#include "settings/FileText.h"

#include <stdexcept>

void TIniLines::TIndex::Reserve(std::size_t entries)
{
    std::size_t size = 16;
    while (size < 2 * entries)
        size *= 2;
    if (size <= FSlots.size())
        return;
    std::vector<std::uint64_t> old(size, 0);
    old.swap(FSlots);
    const std::size_t mask = FSlots.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot == 0)
            continue;
        std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
        while (FSlots[at] != 0)
            at = (at + 1) & mask;
        FSlots[at] = slot;
    }
}

template <typename Same> std::uint32_t TIniLines::TIndex::Find(std::size_t hash, Same same) const
{
    if (FSlots.empty())
        return None;
    const std::size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = FSlots[at];
        if (slot == 0)
            return None;
        const auto index = static_cast<std::uint32_t>(slot) - 1;
        if (static_cast<std::uint32_t>(slot >> 32) == tag && same(index))
            return index;
    }
}

void TIniLines::TIndex::Insert(std::size_t hash, std::uint32_t index)
{
    // At most half the slots are taken, so a search ends soon at a free one.
    if (2 * (FCount + 1) > FSlots.size())
        Reserve(FCount + 1);
    ++FCount;
    const std::size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    std::size_t at = static_cast<std::size_t>(tag) & mask;
    while (FSlots[at] != 0)
        at = (at + 1) & mask;
    FSlots[at] = static_cast<std::uint64_t>(tag) << 32 | (static_cast<std::uint64_t>(index) + 1);
}

std::uint32_t TIniLines::SectionHash(std::string_view name)
{
    // Only the low 32 bits pick slots and tag entries, so both come from the same bits.
    return static_cast<std::uint32_t>(HashIniName(name, 0));
}

std::uint32_t TIniLines::KeyHash(std::uint32_t section, std::string_view name)
{
    return static_cast<std::uint32_t>(HashIniName(name, (section + 1) * 0x9E3779B97F4A7C15u));
}

std::uint32_t TIniLines::FindSection(std::string_view name, std::uint32_t hash) const
{
    return FSectionIndex.Find(hash,
                              [&](std::uint32_t i) { return TIniNameEqual()(FSections[i].name, name); });
}

std::uint32_t TIniLines::FindKey(std::uint32_t section, std::string_view name, std::uint32_t hash) const
{
    return FKeyIndex.Find(hash, [&](std::uint32_t i) {
        return FKeys[i].section == section && TIniNameEqual()(FKeys[i].name, name);
    });
}

void TIniLines::AddKey(const Key &key, std::uint32_t hash)
{
    FKeyIndex.Insert(hash, static_cast<std::uint32_t>(FKeys.size()));
    FKeys.push_back(key);
}

TIniLines::TIniLines(std::string bytes)
    : FRaw(std::move(bytes)), FNewLineEnd(NewFilesEndWithCrLf() ? "\r\n" : "\n")
{
    // Offsets are 32 bits; a settings file is read only up to 64 MiB.
    if (FRaw.size() >= None)
        throw std::length_error("INI text too large");
    const std::string_view raw(FRaw);
    // Room for the sections and keys at once, as a line holds at most one: no index grows and moves
    // its entries again. A name of the index costs at least a few bytes of the file, so a file of
    // "[[[[" or "====" lines reserves no more than a sixteenth of its size in entries.
    const auto count = [&raw](char c) {
        return static_cast<std::size_t>(std::count(raw.begin(), raw.end(), c));
    };
    const std::size_t lines = count('\n') + count('\r') + 1;
    const std::size_t cap = raw.size() / 16 + 16;
    FSectionIndex.Reserve(std::min({count('['), lines, cap}));
    FKeyIndex.Reserve(std::min({count('='), lines, cap}));
    bool eolSeen = false;
    // The current section when it is the first of its name, else None.
    std::uint32_t current = None;
    ScanIniLines(raw, [&](const TIniLine &line) {
        if (!eolSeen && line.next > line.end) {
            FNewLineEnd = raw.substr(line.end, line.next - line.end);
            eolSeen = true;
        }
        const auto next = static_cast<std::uint32_t>(line.next);
        if (line.kind == TIniLine::Kind::Header) {
            current = None;
            const std::uint32_t hash = SectionHash(line.name);
            if (FindSection(line.name, hash) == None) {
                current = static_cast<std::uint32_t>(FSections.size());
                FSectionIndex.Insert(hash, current);
                FSections.push_back(Section{line.name, next});
            }
        } else if (line.kind == TIniLine::Kind::Key && current != None) {
            FSections[current].insertAt = next;
            const std::uint32_t hash = KeyHash(current, line.name);
            if (FindKey(current, line.name, hash) == None) {
                Key key;
                key.section = current;
                key.name = line.name;
                key.valueBegin = static_cast<std::uint32_t>(line.eq + 1);
                key.valueEnd = static_cast<std::uint32_t>(line.end);
                AddKey(key, hash);
            }
        }
    });
    FFileSections = FSections.size();
}

std::optional<std::string_view> TIniLines::Value(std::string_view section, std::string_view key) const
{
    const std::uint32_t s = FindSection(section, SectionHash(section));
    if (s == None)
        return std::nullopt;
    const std::uint32_t k = FindKey(s, key, KeyHash(s, key));
    if (k == None)
        return std::nullopt;
    const Key &found = FKeys[k];
    if (found.written != None)
        return IniValueText(FWritten[found.written]);
    return IniValueText(std::string_view(FRaw).substr(found.valueBegin, found.valueEnd - found.valueBegin));
}

std::vector<std::string_view> TIniLines::SectionNames() const
{
    std::vector<std::string_view> names;
    names.reserve(FSections.size());
    for (const Section &s : FSections)
        names.push_back(s.name);
    return names;
}

std::string_view TIniLines::Keep(std::string text)
{
    return FWritten.emplace_back(std::move(text));
}

void TIniLines::Set(std::string_view section, std::string_view key, std::string_view stored)
{
    // A save writes the keys of one section after another: the last section found is asked again.
    std::uint32_t s = FLastSet;
    if (s == None || FSections[s].name != section) {
        const std::uint32_t hash = SectionHash(section);
        s = FindSection(section, hash);
        if (s == None) {
            FEdited = true;
            s = static_cast<std::uint32_t>(FSections.size());
            FSections.push_back(Section{Keep(std::string(section)), None});
            FSectionIndex.Insert(hash, s);
        }
        FLastSet = s;
    }

    const std::uint32_t keyHash = KeyHash(s, key);
    const std::uint32_t k = FindKey(s, key, keyHash);
    if (k == None) {
        FEdited = true;
        Key added;
        added.section = s;
        added.name = Keep(std::string(key));
        added.written = static_cast<std::uint32_t>(FWritten.size());
        FWritten.emplace_back(stored);
        const auto index = static_cast<std::uint32_t>(FKeys.size());
        AddKey(added, keyHash);
        Section &target = FSections[s];
        if (target.lastAdded == None)
            target.firstAdded = index;
        else
            FKeys[target.lastAdded].nextAdded = index;
        target.lastAdded = index;
        return;
    }

    Key &found = FKeys[k];
    const std::string_view now =
        found.written != None
            ? std::string_view(FWritten[found.written])
            : std::string_view(FRaw).substr(found.valueBegin, found.valueEnd - found.valueBegin);
    // The file keeps its blanks before the value.
    std::size_t prefix = 0;
    if (!IniValueText(now).empty())
        while (prefix < now.size() && IsIniBlank(now[prefix]))
            ++prefix;
    // A save over the same list writes most values unchanged: the line stays as it is.
    if (now.substr(prefix) == stored)
        return;
    FEdited = true;
    std::string text;
    text.reserve(prefix + stored.size());
    text.append(now.substr(0, prefix)).append(stored);
    if (found.written != None) {
        FWritten[found.written] = std::move(text);
        return;
    }
    found.written = static_cast<std::uint32_t>(FWritten.size());
    FWritten.push_back(std::move(text));
    FChanged.push_back(k);
}

template <typename Sink> void TIniLines::Emit(Sink &&sink) const
{
    const std::string_view raw(FRaw);
    // Where the bytes read change, in file order: a value replaced, or keys appended to a section.
    struct Point
    {
        std::uint32_t at;
        std::uint32_t key;     // a changed key, or None
        std::uint32_t section; // a section with keys appended, or None
    };
    std::vector<Point> points;
    points.reserve(FChanged.size());
    for (const std::uint32_t k : FChanged)
        points.push_back(Point{FKeys[k].valueBegin, k, None});
    for (std::uint32_t s = 0; s < FFileSections; ++s) {
        if (FSections[s].firstAdded != None)
            points.push_back(Point{FSections[s].insertAt, None, s});
    }
    if (!std::is_sorted(points.begin(), points.end(),
                        [](const Point &a, const Point &b) { return a.at < b.at; }))
        std::sort(points.begin(), points.end(), [](const Point &a, const Point &b) { return a.at < b.at; });

    bool atLineStart = true; // nothing given yet, or the last byte given ends a line
    const auto give = [&](std::string_view bytes) {
        if (bytes.empty())
            return;
        sink(bytes);
        atLineStart = bytes.back() == '\n' || bytes.back() == '\r';
    };
    const auto giveKeys = [&](const Section &section) {
        for (std::uint32_t k = section.firstAdded; k != None; k = FKeys[k].nextAdded) {
            give(FKeys[k].name);
            give("=");
            give(FWritten[FKeys[k].written]);
            give(FNewLineEnd);
        }
    };

    std::size_t pos = 0;
    for (const Point &point : points) {
        give(raw.substr(pos, point.at - pos));
        pos = point.at;
        if (point.key != None) {
            const Key &key = FKeys[point.key];
            give(FWritten[key.written]);
            pos = key.valueEnd;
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
        give(FSections[s].name);
        give("]");
        give(FNewLineEnd);
        giveKeys(FSections[s]);
    }
}

std::size_t TIniLines::ContentsSize() const
{
    std::size_t total = 0;
    Emit([&total](std::string_view bytes) { total += bytes.size(); });
    return total;
}

std::string TIniLines::Contents() const
{
    if (!FEdited)
        return FRaw;
    std::string out;
    out.reserve(ContentsSize());
    Emit([&out](std::string_view bytes) { out.append(bytes); });
    return out;
}
