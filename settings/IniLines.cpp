#include "settings/IniLines.h"

#include "settings/FileText.h"
#include "settings/IniValue.h"

#include <algorithm>

std::size_t TIniLines::KeyHash::operator()(const KeyRef &ref) const noexcept
{
    return HashIniName(ref.key, ref.section * 0x9E3779B97F4A7C15u);
}

bool TIniLines::KeyEqual::operator()(const KeyRef &a, const KeyRef &b) const noexcept
{
    return a.section == b.section && TIniNameEqual()(a.key, b.key);
}

std::string_view TIniLines::EolBytes(Eol eol)
{
    switch (eol) {
    case Eol::Lf:
        return "\n";
    case Eol::CrLf:
        return "\r\n";
    case Eol::Cr:
        return "\r";
    case Eol::None:
        break;
    }
    return {};
}

TIniLines::TIniLines(std::string bytes)
    : FRaw(std::move(bytes)), FNewLineEnd(NewFilesEndWithCrLf() ? Eol::CrLf : Eol::Lf)
{
    Parse();
}

namespace {

template <typename Line>
void moveTrailer(std::vector<Line> &body, std::vector<Line> &trailer, std::size_t keys)
{
    const auto split = body.begin() + static_cast<std::ptrdiff_t>(keys);
    trailer.assign(std::make_move_iterator(split), std::make_move_iterator(body.end()));
    body.erase(split, body.end());
}

} // namespace

void TIniLines::Parse()
{
    const std::string_view bytes(FRaw);
    // Room for every section and key at once; a line holds at most one of them, so a long line of
    // "=" or "[" reserves nothing.
    const auto count = [&bytes](char c) {
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), c));
    };
    const std::size_t lines = count('\n') + count('\r') + 1;
    const std::size_t headers = std::min(count('['), lines);
    FSections.reserve(headers + 1);
    FSectionIndex.reserve(headers);
    FKeyIndex.reserve(std::min(count('='), lines) + 1);
    FSections.emplace_back();
    bool indexed = false; // the current section is the first of its name
    std::size_t keys = 0; // lines of the current section's body up to its last key line
    bool eolSeen = false;
    const std::size_t bomLength = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;

    // The next LF and the next CR at or after pos, each found once by a fast search.
    const auto find = [&bytes](char c, std::size_t from) {
        const std::size_t at = bytes.find(c, from);
        return at == std::string_view::npos ? bytes.size() : at;
    };
    std::size_t nextLf = find('\n', 0);
    std::size_t nextCr = find('\r', 0);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Line line;
        if (nextLf < pos)
            nextLf = find('\n', pos);
        if (nextCr < pos)
            nextCr = find('\r', pos);
        const std::size_t end = std::min(nextLf, nextCr);
        std::size_t next = end;
        if (end < bytes.size()) {
            if (bytes[end] == '\r')
                line.eol = end + 1 < bytes.size() && bytes[end + 1] == '\n' ? Eol::CrLf : Eol::Cr;
            else
                line.eol = Eol::Lf;
            next += line.eol == Eol::CrLf ? 2 : 1;
            if (!eolSeen)
                FNewLineEnd = line.eol;
            eolSeen = true;
        }
        line.text = bytes.substr(pos, end - pos);
        const std::size_t start = pos == 0 ? bomLength : 0;
        pos = next;

        const std::string_view text = line.text;
        std::size_t i = std::min(start, text.size());
        while (i < text.size() && IsIniBlank(text[i]))
            ++i;
        const bool other = i == text.size() || text[i] == ';' || text[i] == '#';
        if (!other && text[i] == '[') {
            // The last "]" of the line closes the name, as Windows reads "[a]b]" as "a]b".
            const std::size_t close = text.rfind(']');
            if (close != std::string_view::npos) {
                Section &current = FSections.back();
                moveTrailer(current.body, current.trailer, keys);
                keys = 0;
                const std::string_view name = IniText(text.substr(i + 1, close - i - 1));
                const auto [it, added] = FSectionIndex.try_emplace(name, FSections.size());
                indexed = added;
                Section &s = FSections.emplace_back();
                s.body.reserve(2); // a computer's entry: its name and its MAC address
                s.hasHeader = true;
                s.header = line;
                s.name = name;
                continue;
            }
        } else if (!other) {
            const std::size_t eq = text.find('=', i);
            const std::string_view key =
                eq == std::string_view::npos ? std::string_view() : IniText(text.substr(i, eq - i));
            if (!key.empty()) {
                line.eq = eq;
                Section &s = FSections.back();
                keys = s.body.size() + 1;
                if (indexed)
                    FKeyIndex.try_emplace(KeyRef{FSections.size() - 1, key}, s.body.size());
            }
        }
        FSections.back().body.push_back(line);
    }
    Section &last = FSections.back();
    moveTrailer(last.body, last.trailer, keys);
}

std::optional<std::string_view> TIniLines::Value(std::string_view section, std::string_view key) const
{
    const auto s = FSectionIndex.find(section);
    if (s == FSectionIndex.end())
        return std::nullopt;
    const auto k = FKeyIndex.find(KeyRef{s->second, key});
    if (k == FKeyIndex.end())
        return std::nullopt;
    const Line &line = FSections[s->second].body[k->second];
    return IniValueText(line.text.substr(line.eq + 1));
}

std::vector<std::string_view> TIniLines::SectionNames() const
{
    std::vector<std::string_view> names;
    for (std::size_t i = 1; i < FSections.size(); ++i) {
        const std::string_view name = FSections[i].name;
        if (const auto s = FSectionIndex.find(name); s != FSectionIndex.end() && s->second == i)
            names.push_back(name);
    }
    return names;
}

TIniLines::Line *TIniLines::LastLineOfFile()
{
    for (auto s = FSections.rbegin(); s != FSections.rend(); ++s) {
        if (!s->trailer.empty())
            return &s->trailer.back();
        if (!s->body.empty())
            return &s->body.back();
        if (s->hasHeader)
            return &s->header;
    }
    return nullptr;
}

std::string_view TIniLines::Keep(std::string text)
{
    return FWritten.emplace_back(std::move(text));
}

void TIniLines::Set(std::string_view section, std::string_view key, std::string_view stored)
{
    auto s = FSectionIndex.find(section);
    if (s == FSectionIndex.end()) {
        if (Line *last = LastLineOfFile(); last && last->eol == Eol::None)
            last->eol = FNewLineEnd;
        Section &added = FSections.emplace_back();
        added.hasHeader = true;
        std::string header;
        header.reserve(section.size() + 2);
        header.append("[").append(section).append("]");
        added.header.text = Keep(std::move(header));
        added.header.eol = FNewLineEnd;
        added.name = added.header.text.substr(1, section.size());
        s = FSectionIndex.emplace(added.name, FSections.size() - 1).first;
    }
    const std::size_t index = s->second;
    Section &target = FSections[index];

    if (const auto k = FKeyIndex.find(KeyRef{index, key}); k != FKeyIndex.end()) {
        Line &line = target.body[k->second];
        // The file keeps its own spelling of the key and its blanks before the value.
        std::size_t prefix = line.eq + 1;
        if (!IniValueText(line.text.substr(prefix)).empty())
            while (prefix < line.text.size() && IsIniBlank(line.text[prefix]))
                ++prefix;
        // A save over the same list writes most values unchanged: the line stays as it is.
        if (line.text.substr(prefix) == stored)
            return;
        std::string text;
        text.reserve(prefix + stored.size());
        text.append(line.text.substr(0, prefix)).append(stored);
        line.text = Keep(std::move(text));
    } else {
        Line &before = target.body.empty() ? target.header : target.body.back();
        if (before.eol == Eol::None)
            before.eol = FNewLineEnd;
        std::string text;
        text.reserve(key.size() + 1 + stored.size());
        text.append(key).append("=").append(stored);
        Line &line = target.body.emplace_back();
        line.text = Keep(std::move(text));
        line.eq = key.size();
        line.eol = FNewLineEnd;
        FKeyIndex.emplace(KeyRef{index, line.text.substr(0, key.size())}, target.body.size() - 1);
    }
}

std::string TIniLines::Contents() const
{
    std::size_t total = 0;
    const auto count = [&total](const Line &l) { total += l.text.size() + 2; };
    for (const Section &s : FSections) {
        if (s.hasHeader)
            count(s.header);
        std::for_each(s.body.begin(), s.body.end(), count);
        std::for_each(s.trailer.begin(), s.trailer.end(), count);
    }
    std::string out;
    out.reserve(total);
    // A lone CR and then an empty line that ends in LF would read back as one CR LF, and that empty
    // line would be gone. Only a line written here can end so before one (the file's own CR LF
    // reads as one line end), and it ends in CR LF instead.
    bool afterCr = false;
    const auto add = [&out, &afterCr](const Line &l) {
        if (afterCr && l.text.empty() && l.eol == Eol::Lf)
            out += '\n';
        out.append(l.text).append(EolBytes(l.eol));
        afterCr = l.eol == Eol::Cr;
    };
    for (const Section &s : FSections) {
        if (s.hasHeader)
            add(s.header);
        std::for_each(s.body.begin(), s.body.end(), add);
        std::for_each(s.trailer.begin(), s.trailer.end(), add);
    }
    return out;
}
