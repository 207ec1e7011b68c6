// Random INI text, then random writes through TIniFile. Every line no write touched keeps its
// bytes and its line end, in order (a UTF-16 file's lines compared as the line model parses them); every
// written key reads back, from memory and from the bytes the file would hold; and reading the rest of the
// file is not disturbed.

#include "FuzzSupport.h"
#include "core/Utf8.h"
#include "settings/IniEncoding.h"
#include "settings/IniFile.h"
#include "tests/support/MemoryFileStore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Names the writes use. Some of them meet what real files hold, in other letter cases too, and
// some differ from each other only in bit 0x20 of a character that is no letter.
const char *const SectionPool[] = {"Settings",
                                   "settings",
                                   "SETTINGS",
                                   "ComputerInfo1",
                                   "computerinfo1",
                                   "ComputerInfo2",
                                   "a",
                                   "A",
                                   "b",
                                   "Ab c",
                                   "設定",
                                   "Ωmega",
                                   "a^",
                                   "a~",
                                   "A^",
                                   "a@",
                                   "a`"};
const char *const KeyPool[] = {
    "ComputerCount", "computercount", "ComputerName", "MacAddress", "MACADDRESS", "a",  "A",    "b",
    "x y",           "名前",          "k^",           "k~",         "K^",         "k_", "k\x7f"};

// A name that starts with a letter and holds none of the characters that give lines their shape.
std::string MakeName(FuzzedDataProvider &in, const char *const *pool, std::size_t poolSize)
{
    if (in.ConsumeBool())
        return pool[in.ConsumeIntegralInRange<std::size_t>(0, poolSize - 1)];
    static const char letters[] = "abcxyzABCXYZ";
    static const char more[] = "abcXYZ019 _.-^~@`";
    std::string name(1, letters[in.ConsumeIntegralInRange<std::size_t>(0, sizeof letters - 2)]);
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < length; ++i)
        name += more[in.ConsumeIntegralInRange<std::size_t>(0, sizeof more - 2)];
    while (name.back() == ' ')
        name.pop_back();
    return name;
}

std::string AsciiLower(std::string bytes)
{
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return bytes;
}

// A name as a reader sees it: blanks taken off, then up to a NUL.
std::string NameText(std::string_view bytes)
{
    while (!bytes.empty() && fuzz::IsBlank(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && fuzz::IsBlank(bytes.back()))
        bytes.remove_suffix(1);
    return std::string(bytes.substr(0, bytes.find('\0')));
}

std::string TrimBlanks(std::string_view bytes)
{
    while (!bytes.empty() && fuzz::IsBlank(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && fuzz::IsBlank(bytes.back()))
        bytes.remove_suffix(1);
    return std::string(bytes);
}

// A line as its bytes and its line end: LF, CRLF, a lone CR, or none for a last line. Views into
// the text split, so a file of many lines costs no copy of each.
struct Line
{
    std::string_view text;
    std::string_view eol;
};

std::vector<Line> SplitLines(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            lines.push_back({bytes.substr(pos), {}});
            break;
        }
        const std::size_t eolLength =
            bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        lines.push_back({bytes.substr(pos, end - pos), bytes.substr(end, eolLength)});
        pos = end + eolLength;
    }
    return lines;
}

struct Write
{
    std::string section; // as the write spelled it
    std::string key;
    std::string value;
};

struct Written
{
    std::string key; // spelling of the last write
    std::string sectionSpelling;
    std::string value; // the last value written
};

// Whether after is before with only written keys' lines changed in place and only new section
// headers and key lines put in between. A search over (line of before, lines put in so far):
// at most two lines are put in per write, so it stays small.
class TAlignment
{
public:
    // Names and values are compared as the file holds them (form: its encoding).
    TAlignment(const std::vector<Line> &before, const std::vector<Line> &after,
               const std::vector<Write> &writes,
               const std::map<std::pair<std::string, std::string>, Written> &last, const TIniFileForm &form)
        : B(before), A(after), MostInserted(2 * writes.size())
    {
        for (const Write &w : writes)
            Headers.insert('[' + Utf8ToIniText(w.section, form) + ']');
        for (const auto &[id, w] : last) {
            const std::string key = AsciiLower(Utf8ToIniText(w.key, form));
            // A key name written in several sections: its lines may hold any of their values.
            Values[key].insert(Utf8ToIniText(fuzz::StoredBytes(w.value), form));
            for (const Write &any : writes) {
                if (AsciiLower(any.key) == id.second)
                    NewKeys[Utf8ToIniText(any.key, form)] = key;
            }
        }
    }

    bool Holds() const
    {
        if (A.size() < B.size() || A.size() - B.size() > MostInserted)
            return false;
        const std::size_t slack = A.size() - B.size();
        std::vector<std::vector<char>> seen(B.size() + 1, std::vector<char>(slack + 1, 0));
        std::vector<std::pair<std::size_t, std::size_t>> todo{{0, 0}};
        while (!todo.empty()) {
            const auto [i, d] = todo.back();
            todo.pop_back();
            if (seen[i][d])
                continue;
            seen[i][d] = 1;
            if (i == B.size() && d == slack)
                return true;
            const std::size_t j = i + d;
            if (j >= A.size())
                continue;
            if (i < B.size() && (Same(i, j) || ChangedInPlace(i, j)))
                todo.emplace_back(i + 1, d);
            if (d < slack && Inserted(j))
                todo.emplace_back(i, d + 1);
        }
        return false;
    }

private:
    // Only a last line without a line end may gain one, when something follows it.
    bool SameEnd(std::size_t i, std::size_t j) const
    {
        return A[j].eol == B[i].eol || (i + 1 == B.size() && B[i].eol.empty() && !A[j].eol.empty());
    }
    bool Same(std::size_t i, std::size_t j) const { return A[j].text == B[i].text && SameEnd(i, j); }
    bool ChangedInPlace(std::size_t i, std::size_t j) const
    {
        if (!SameEnd(i, j))
            return false;
        const std::string_view text = B[i].text;
        const std::size_t bom = i == 0 && text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        const std::size_t eq = text.find('=', bom);
        if (eq == std::string_view::npos)
            return false;
        const auto values = Values.find(AsciiLower(NameText(text.substr(bom, eq - bom))));
        if (values == Values.end())
            return false;
        // The line keeps its key as spelled, "=" and the blanks before the old value.
        const std::string_view kept = text.substr(0, eq + 1);
        if (!A[j].text.starts_with(kept))
            return false;
        return HoldsValue(A[j].text.substr(kept.size()), values->second);
    }
    // A value written over another keeps the blanks that stood before the old one.
    static bool HoldsValue(std::string_view rest, const std::set<std::string> &values)
    {
        for (const std::string &value : values) {
            if (rest.ends_with(value) && TrimBlanks(rest.substr(0, rest.size() - value.size())).empty())
                return true;
        }
        return false;
    }
    bool Inserted(std::size_t j) const
    {
        if (A[j].eol.empty())
            return false;
        const std::string_view text = A[j].text;
        if (Headers.contains(text))
            return true;
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return false;
        const auto key = NewKeys.find(text.substr(0, eq));
        return key != NewKeys.end() && HoldsValue(text.substr(eq + 1), Values.at(key->second));
    }

    const std::vector<Line> &B;
    const std::vector<Line> &A;
    const std::size_t MostInserted;
    std::set<std::string, std::less<>> Headers;
    std::map<std::string, std::string, std::less<>> NewKeys; // key as a write spelled it -> lower case
    std::map<std::string, std::set<std::string>> Values;     // lower-case key -> stored values
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path file = "/fuzz/writes.INI";
    static const std::filesystem::path copy = "/fuzz/writes-copy.INI";
    TMemoryFileStore store;
    FuzzedDataProvider in(data, size);
    const std::string before = in.ConsumeRandomLengthString(8192);
    store.Put(file, before);

    TIniFile ini(file, store);
    const std::vector<std::string> sectionsBefore = ini.ReadSections();

    std::vector<Write> writes;
    std::map<std::pair<std::string, std::string>, Written> last; // (lower section, lower key)
    const int count = in.ConsumeIntegralInRange(0, 12);
    for (int n = 0; n < count; ++n) {
        Write w;
        w.section = MakeName(in, SectionPool, std::size(SectionPool));
        w.key = MakeName(in, KeyPool, std::size(KeyPool));
        // The program writes UTF-8 only: the names it holds were typed or read as UTF-8.
        w.value = ToValidUtf8(in.ConsumeRandomLengthString(3000));
        ini.WriteString(w.section, w.key, w.value);
        last[{AsciiLower(w.section), AsciiLower(w.key)}] = {w.key, w.section, w.value};
        if (std::getenv("FUZZ_TRACE"))
            std::fprintf(stderr, "write [%s] %s = %s\n", w.section.c_str(), w.key.c_str(),
                         fuzz::Printable(w.value).c_str());
        writes.push_back(std::move(w));
    }
    const std::string after = ini.Contents();
    for (const auto &[id, w] : last) {
        const std::string got = ini.ReadString(w.sectionSpelling, w.key, "\x01missing");
        FUZZ_CHECK(got == fuzz::ReadBack(w.value), "[%s] %s wrote %s, read %s", id.first.c_str(),
                   id.second.c_str(), fuzz::Printable(w.value).c_str(), fuzz::Printable(got).c_str());
    }
    // Lines are compared as the line model parses them (a UTF-16 file's as WTF-8); the file stays
    // in the form it had.
    TIniFileForm formBefore;
    TIniFileForm formAfter;
    const std::string textBefore = DecodeIniFile(before, formBefore);
    const std::string textAfter = DecodeIniFile(after, formAfter);
    FUZZ_CHECK(formAfter.encoding == formBefore.encoding, "the writes changed the file's encoding");
    FUZZ_CHECK(TAlignment(SplitLines(textBefore), SplitLines(textAfter), writes, last, formBefore).Holds(),
               "lines changed that no write touched:\nbefore %s\nafter  %s", fuzz::Printable(before).c_str(),
               fuzz::Printable(after).c_str());

    // The file written holds those bytes, and they read back the same.
    ini.UpdateFile();
    FUZZ_CHECK(store.Get(file) == after, "the file written differs from the contents");
    store.Put(copy, after);
    const TIniFile reread(copy, store);
    for (const auto &[id, w] : last) {
        const std::string got = reread.ReadString(w.sectionSpelling, w.key, "\x01missing");
        FUZZ_CHECK(got == fuzz::ReadBack(w.value), "from disk [%s] %s wrote %s, read %s", id.first.c_str(),
                   id.second.c_str(), fuzz::Printable(w.value).c_str(), fuzz::Printable(got).c_str());
    }
    // Sections only gain names, in order.
    const std::vector<std::string> sectionsAfter = reread.ReadSections();
    FUZZ_CHECK(sectionsAfter.size() >= sectionsBefore.size() &&
                   std::equal(sectionsBefore.begin(), sectionsBefore.end(), sectionsAfter.begin()),
               "sections before the writes changed");
    return 0;
}
