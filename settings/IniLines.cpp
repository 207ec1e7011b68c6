#include "settings/IniLines.h"

#include "settings/FileText.h"

#include <cstring>
#include <stdexcept>

namespace {

// TIniNameEqual, with the test that settles nearly every pair of different names first.
bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && TIniNameEqual()(a, b);
}

} // namespace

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

template <typename Same>
std::uint32_t TIniLines::TIndex::FindOrInsert(std::size_t hash, Same same, std::uint32_t index)
{
    if (2 * (FCount + 1) > FSlots.size())
        Reserve(FCount + 1);
    const std::size_t mask = FSlots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = FSlots[at];
        if (slot == 0) {
            FSlots[at] = static_cast<std::uint64_t>(tag) << 32 | (static_cast<std::uint64_t>(index) + 1);
            ++FCount;
            return None;
        }
        const auto found = static_cast<std::uint32_t>(slot) - 1;
        if (static_cast<std::uint32_t>(slot >> 32) == tag && same(found))
            return found;
    }
}

void TIniLines::TIndex::Prefetch(std::size_t hash) const
{
    if (!FSlots.empty())
        __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]);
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

char *TIniLines::TArena::Allocate(std::size_t size)
{
    if (size > FLeft) {
        const std::size_t block = std::max<std::size_t>(size, 64 * 1024);
        FBlocks.push_back(std::make_unique_for_overwrite<char[]>(block));
        FNext = FBlocks.back().get();
        FLeft = block;
    }
    char *at = FNext;
    FNext += size;
    FLeft -= size;
    return at;
}

std::string_view TIniLines::TArena::Keep(std::string_view text)
{
    if (text.empty())
        return {};
    char *at = Allocate(text.size());
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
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

std::uint32_t TIniLines::FindSection(std::string_view name) const
{
    return FSectionIndex.Find(SectionHash(name),
                              [&](std::uint32_t i) { return sameName(FSections[i].name, name); });
}

std::uint32_t TIniLines::FindKey(std::uint32_t s, std::string_view name) const
{
    const Section &section = FSections[s];
    if (section.indexed) {
        return FKeyIndex.Find(KeyHash(s, name), [&](std::uint32_t i) {
            return FKeys[i].section == s && sameName(FKeys[i].name, name);
        });
    }
    for (std::uint32_t k = section.firstKey; k < section.firstKey + section.fileKeys; ++k) {
        if (sameName(FKeys[k].name, name))
            return k;
    }
    for (std::uint32_t k = section.firstAdded; k != None; k = FKeys[k].nextAdded) {
        if (sameName(FKeys[k].name, name))
            return k;
    }
    return None;
}

std::uint32_t TIniLines::AddKey(const Key &key, bool added)
{
    const auto index = static_cast<std::uint32_t>(FKeys.size());
    FKeys.push_back(key);
    Section &section = FSections[key.section];
    if (!added) {
        ++section.fileKeys;
    } else {
        ++section.addedKeys;
        if (section.lastAdded == None)
            section.firstAdded = index;
        else
            FKeys[section.lastAdded].nextAdded = index;
        section.lastAdded = index;
    }
    if (section.indexed) {
        FKeyIndex.Insert(KeyHash(key.section, key.name), index);
    } else if (section.fileKeys + section.addedKeys > MaxScannedKeys) {
        // Too many to look through one by one: from now on the index finds them.
        section.indexed = true;
        for (std::uint32_t k = section.firstKey; k < section.firstKey + section.fileKeys; ++k)
            FKeyIndex.Insert(KeyHash(key.section, FKeys[k].name), k);
        for (std::uint32_t k = section.firstAdded; k != None; k = FKeys[k].nextAdded)
            FKeyIndex.Insert(KeyHash(key.section, FKeys[k].name), k);
    }
    return index;
}

TIniLines::TIniLines(std::string bytes)
    : FRaw(std::move(bytes)), FNewLineEnd(NewFilesEndWithCrLf() ? "\r\n" : "\n")
{
    // Offsets are 32 bits; a settings file is read only up to 64 MiB.
    if (FRaw.size() >= None)
        throw std::length_error("INI text too large");
    const std::string_view raw(FRaw);
    // Room for the sections and keys at once, as a line holds at most one. A name costs at least a
    // few bytes of the file, so a file of "[[[[" or "====" lines reserves no more than a sixteenth
    // of its size in entries.
    // Both counted in one pass, in blocks whose counts fit a byte, so the compiler keeps it in
    // vector registers.
    std::size_t brackets = 0;
    std::size_t equals = 0;
    for (std::size_t block = 0; block < raw.size(); block += 255) {
        const std::string_view part = raw.substr(block, 255);
        std::uint8_t b = 0;
        std::uint8_t e = 0;
        for (const char c : part) {
            b += c == '[';
            e += c == '=';
        }
        brackets += b;
        equals += e;
    }
    const std::size_t cap = raw.size() / 16 + 16;
    const std::size_t sections = std::min(brackets, cap);
    FSectionIndex.Reserve(sections);
    FSections.reserve(sections);
    FKeys.reserve(std::min(equals, cap));
    bool eolSeen = false;
    // The current section when it is the first of its name, else None.
    std::uint32_t current = None;
    // The last header's section is taken in before the index is asked whether its name came
    // before, so that the index's slot comes from memory while the next lines are read. It is
    // settled at the next header, before its keys would need the key index, and at the end.
    bool pending = false;
    std::uint32_t pendingHash = 0;
    const auto settle = [&] {
        if (!pending)
            return;
        pending = false;
        const auto index = static_cast<std::uint32_t>(FSections.size() - 1);
        const std::string_view name = FSections[index].name;
        if (FSectionIndex.FindOrInsert(
                pendingHash, [&](std::uint32_t i) { return sameName(FSections[i].name, name); }, index) !=
            None) {
            // A later section of a name already read: none of its lines is held.
            FKeys.erase(FKeys.begin() + FSections[index].firstKey, FKeys.end());
            FSections.pop_back();
            current = None;
        }
    };
    ScanIniLines(raw, [&](const TIniLine &line) {
        if (!eolSeen && line.next > line.end) {
            FNewLineEnd = raw.substr(line.end, line.next - line.end);
            eolSeen = true;
        }
        const auto next = static_cast<std::uint32_t>(line.next);
        if (line.kind == TIniLine::Kind::Header) {
            settle();
            current = static_cast<std::uint32_t>(FSections.size());
            pendingHash = SectionHash(line.name);
            pending = true;
            FSectionIndex.Prefetch(pendingHash);
            Section section;
            section.name = line.name;
            section.insertAt = next;
            section.firstKey = static_cast<std::uint32_t>(FKeys.size());
            FSections.push_back(section);
        } else if (line.kind == TIniLine::Kind::Key && current != None) {
            if (pending && FSections[current].fileKeys >= MaxScannedKeys) {
                settle();
                if (current == None)
                    return;
            }
            FSections[current].insertAt = next;
            if (FindKey(current, line.name) == None) {
                Key key;
                key.name = line.name;
                key.value = raw.substr(line.eq + 1, line.end - line.eq - 1);
                key.section = current;
                key.rawBegin = static_cast<std::uint32_t>(line.eq + 1);
                key.rawEnd = static_cast<std::uint32_t>(line.end);
                AddKey(key, false);
            }
        }
    });
    settle();
    FFileSections = FSections.size();
    FFileKeys = FKeys.size();
}

std::optional<std::string_view> TIniLines::Value(std::string_view section, std::string_view key) const
{
    const std::uint32_t s = FindSection(section);
    if (s == None)
        return std::nullopt;
    const std::uint32_t k = FindKey(s, key);
    if (k == None)
        return std::nullopt;
    return IniValueText(FKeys[k].value);
}

std::vector<std::string_view> TIniLines::SectionNames() const
{
    std::vector<std::string_view> names;
    names.reserve(FSections.size());
    for (const Section &s : FSections)
        names.push_back(s.name);
    return names;
}

void TIniLines::Set(std::string_view section, std::string_view key, std::string_view stored)
{
    // A save writes the keys of one section after another, and its sections in the file's order:
    // the last section found is asked again, then the one after it, before any lookup.
    std::uint32_t s = FLastSet;
    if (s == None || FSections[s].name != section) {
        if (s != None && s + 1 < FSections.size() && sameName(FSections[s + 1].name, section)) {
            ++s;
        } else {
            const std::uint32_t hash = SectionHash(section);
            s = FSectionIndex.Find(hash,
                                   [&](std::uint32_t i) { return sameName(FSections[i].name, section); });
            if (s == None) {
                FEdited = true;
                s = static_cast<std::uint32_t>(FSections.size());
                Section added;
                added.name = FWritten.Keep(section);
                added.insertAt = None;
                FSections.push_back(added);
                FSectionIndex.Insert(hash, s);
                // "[name]" and its line end, after a line end the file's last line may lack.
                FGrowth += section.size() + 2 + 2 * FNewLineEnd.size();
            }
        }
        FLastSet = s;
    }

    const std::uint32_t k = FindKey(s, key);
    if (k == None) {
        FEdited = true;
        Key added;
        added.name = FWritten.Keep(key);
        added.value = FWritten.Keep(stored);
        added.section = s;
        // The first keys added to a section may need a line end before them and one "\n" after.
        if (FSections[s].firstAdded == None)
            FGrowth += FNewLineEnd.size() + 1;
        FGrowth += key.size() + 1 + stored.size() + FNewLineEnd.size();
        AddKey(added, true);
        return;
    }

    Key &found = FKeys[k];
    const std::string_view now = found.value;
    // The file keeps its blanks before the value (all of them are the value of one that is blank).
    std::size_t prefix = 0;
    if (!now.empty() && IsIniBlank(now.front()) && !IniValueText(now).empty())
        while (prefix < now.size() && IsIniBlank(now[prefix]))
            ++prefix;
    // A save over the same list writes most values unchanged: the line stays as it is.
    if (now.substr(prefix) == stored)
        return;
    FEdited = true;
    char *text = FWritten.Allocate(prefix + stored.size());
    // An empty value may be one no block holds yet: nothing is copied to or from no address.
    if (prefix > 0)
        std::memcpy(text, now.data(), prefix);
    if (!stored.empty())
        std::memcpy(text + prefix, stored.data(), stored.size());
    found.value = std::string_view(text, prefix + stored.size());
    FGrowth += found.value.size();
    if (k < FFileKeys && !found.changed) {
        found.changed = true;
        FChanged.push_back(k);
    }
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
        points.push_back(Point{FKeys[k].rawBegin, k, None});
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
            give(FKeys[k].value);
            give(FNewLineEnd);
        }
    };

    std::size_t pos = 0;
    for (const Point &point : points) {
        give(raw.substr(pos, point.at - pos));
        pos = point.at;
        if (point.key != None) {
            const Key &key = FKeys[point.key];
            give(key.value);
            pos = key.rawEnd;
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
