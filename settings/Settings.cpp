#include "settings/Settings.h"

#include "settings/CountGrammar.h"
#include "settings/IniEncoding.h"
#include "settings/IniFile.h"
#include "settings/IniLines.h"
#include "settings/IniNames.h"
#include "settings/IniValue.h"
#include "settings/SystemPaths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view SettingsSection = "Settings";
constexpr std::string_view CountKey = "ComputerCount";
constexpr std::string_view EntryPrefix = "ComputerInfo";
constexpr std::string_view NameKey = "ComputerName";
constexpr std::string_view MacKey = "MacAddress";

// The entry number of a section named "ComputerInfo" (any letter case) followed by a decimal
// number without sign or leading zeros (the only names a load asks for), else 0.
int entryNumber(std::string_view section)
{
    if (section.size() <= EntryPrefix.size() ||
        !TIniNameEqual()(section.substr(0, EntryPrefix.size()), EntryPrefix))
        return 0;
    const std::string_view digits = section.substr(EntryPrefix.size());
    if (digits.front() == '0' || digits.size() > 10)
        return 0;
    std::int64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n <= INT_MAX ? static_cast<int>(n) : 0;
}

// Section "ComputerInfo<n>" for n >= 1, made where the prefix already stands: naming an entry
// allocates and copies nothing but its digits.
class TEntrySection
{
public:
    TEntrySection() { std::memcpy(FText, EntryPrefix.data(), EntryPrefix.size()); }
    std::string_view For(int n)
    {
        char digits[10];
        int length = 0;
        for (auto v = static_cast<unsigned>(n); v != 0 || length == 0; v /= 10)
            digits[length++] = static_cast<char>('0' + v % 10);
        char *out = FText + EntryPrefix.size();
        while (length > 0)
            *out++ = digits[--length];
        return {FText, static_cast<std::size_t>(out - FText)};
    }

private:
    char FText[EntryPrefix.size() + 10];
};

} // namespace

std::filesystem::path SettingsFilePath(const std::filesystem::path &workingDir,
                                       const std::filesystem::path &programPath)
{
    using String = std::filesystem::path::string_type;
    const String &program = programPath.native();
    String name = program.substr(FileNameStart(program));
    if (const std::size_t dot = name.rfind('.'); dot != String::npos)
        name.resize(dot);
    for (const char c : std::string_view(".INI"))
        name += static_cast<String::value_type>(c);
    // No working directory (it was removed under us): a relative name fails later, naming the file.
    if (workingDir.empty())
        return name;
    return workingDir / name;
}

std::filesystem::path CurrentSettingsFilePath()
{
    return SettingsFilePath(WorkingDirectory(), ProgramFilePath());
}

int LoadBound(int count, std::vector<int> storedEntries)
{
    if (count <= 0)
        return count;
    // A list the program wrote is in order already.
    if (!std::is_sorted(storedEntries.begin(), storedEntries.end()))
        std::sort(storedEntries.begin(), storedEntries.end());
    storedEntries.erase(std::unique(storedEntries.begin(), storedEntries.end()), storedEntries.end());
    int reach = 0;
    int stored = 0;
    for (const int entry : storedEntries) {
        if (entry <= 0)
            continue;
        if (entry > count)
            break;
        ++stored;
        // Entries beyond a wide gap would cost a row for every missing one before them.
        if (entry - stored > MaxMissingEntries)
            break;
        reach = entry;
    }
    return std::min(count, std::max(reach, MinLoadBound));
}

namespace {

// An entry's section as the file holds it: where the values of its keys are. Offsets into the
// file's bytes keep a record small, since a hostile file may hold millions of headers.
struct EntryValues
{
    static constexpr std::uint32_t Absent = UINT32_MAX;
    int number;
    std::uint32_t nameBegin = Absent, nameEnd = 0;
    std::uint32_t macBegin = Absent, macEnd = 0;

    bool Stored() const { return nameBegin != Absent || macBegin != Absent; }
};

// The value text a read gives for the bytes after a key's "=" (ReadString's rule): a view of the
// bytes themselves where they read as they are, else of decoded, which holds the text.
std::string_view valueText(std::string_view bytes, std::uint32_t begin, std::uint32_t end,
                           const TIniFileForm &form, std::string &decoded)
{
    if (begin == EntryValues::Absent)
        return {};
    const std::string_view raw = bytes.substr(begin, end - begin);
    if (const std::optional<std::string_view> same = IniValueAsUtf8(raw, MaxIniValueBytes))
        return *same;
    decoded = IniTextToUtf8(IniValueText(raw), MaxIniValueBytes, form);
    return decoded;
}

} // namespace

TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path)
{
    return LoadComputers(list, path, SystemFileStore());
}

// One pass over the lines reads what ReadString would give for the count and for each entry's two
// keys (the first section of a name and the first key of a name in it win), without a model of the
// file: no record for a line that is not an entry's header or one of its keys.
TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path, IFileStore &store)
{
    const TIniFile ini(path, store);
    // A list that can't be read is reported, not shown as an empty one.
    ini.CheckRead();
    const std::string_view bytes = ini.Bytes();
    const TIniFileForm &form = ini.Form();

    const TIniNameEqual same;
    std::vector<EntryValues> entries;
    std::optional<std::string_view> countText;
    bool settingsSeen = false;
    bool inSettings = false;
    EntryValues *entry = nullptr;
    ScanIniLines(bytes, [&](const TIniLine &line) {
        if (line.kind == TIniLine::Kind::Header) {
            entry = nullptr;
            inSettings = !settingsSeen && same(line.name, SettingsSection);
            settingsSeen = settingsSeen || inSettings;
            if (const int number = entryNumber(line.name); number > 0)
                entry = &entries.emplace_back(EntryValues{number});
            return;
        }
        if (line.kind != TIniLine::Kind::Key)
            return;
        const auto begin = static_cast<std::uint32_t>(line.eq + 1);
        const auto end = static_cast<std::uint32_t>(line.end);
        if (inSettings && !countText && same(line.name, CountKey))
            countText = bytes.substr(begin, end - begin);
        if (!entry)
            return;
        if (entry->nameBegin == EntryValues::Absent && same(line.name, NameKey)) {
            entry->nameBegin = begin;
            entry->nameEnd = end;
        } else if (entry->macBegin == EntryValues::Absent && same(line.name, MacKey)) {
            entry->macBegin = begin;
            entry->macEnd = end;
        }
    });

    const int count =
        countText ? TryStrToInt(IniTextToUtf8(IniValueText(*countText), MaxIniValueBytes, form)).value_or(0)
                  : 0;
    if (count <= 0)
        return ini.Stamp();
    std::erase_if(entries, [count](const EntryValues &e) { return e.number > count; });
    // The first section of each number in the file; a list the program wrote is in order already.
    const auto byNumber = [](const EntryValues &a, const EntryValues &b) { return a.number < b.number; };
    if (!std::is_sorted(entries.begin(), entries.end(), byNumber))
        std::stable_sort(entries.begin(), entries.end(), byNumber);
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const EntryValues &a, const EntryValues &b) { return a.number == b.number; }),
        entries.end());
    std::vector<int> stored;
    stored.reserve(entries.size());
    for (const EntryValues &e : entries) {
        if (e.Stored())
            stored.push_back(e.number);
    }

    const int last = LoadBound(count, std::move(stored));
    const TAppendRun run(list, last);
    auto next = entries.begin();
    std::string decoded;
    for (int i = 1; i <= last; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        if (next != entries.end() && next->number == i) {
            // Made at its size: assigned into the empty string, a name of 16 to 30 bytes would take 31.
            info->ComputerName = std::string(valueText(bytes, next->nameBegin, next->nameEnd, form, decoded));
            info->MacAddress = HexStringToMac(valueText(bytes, next->macBegin, next->macEnd, form, decoded));
            ++next;
        }
        // Every text a read gives is well-formed UTF-8, so the list need not check the name again.
        list.AppendNamed(std::move(info));
    }
    return ini.Stamp();
}

TSettingsStamp SaveComputers(const IComputerList &list, const std::filesystem::path &path,
                             const TSettingsStamp &loaded, TSaveMode mode)
{
    return SaveComputers(list, path, SystemFileStore(), loaded, mode);
}

TSettingsStamp SaveComputers(const IComputerList &list, const std::filesystem::path &path, IFileStore &store,
                             const TSettingsStamp &loaded, TSaveMode mode)
{
    TIniFile ini(path, store);
    const bool replace = mode == TSaveMode::AskReplace || mode == TSaveMode::Replace;
    bool changed = false;
    if (loaded.known) {
        const TSettingsStamp &now = ini.Stamp();
        // Whatever the answer to a question, nothing is written into another folder than the
        // load's, nor through a link to a file the load did not read.
        if (!now.FolderServes(loaded) ||
            (now.linked && (!now.SameFile(loaded) || replace || mode == TSaveMode::ReplaceChanged)))
            throw EIniFileException(PathDisplayText(path) + " に書き込めません");
        // A file that can't be read fails below with the usual message.
        changed = mode == TSaveMode::IfUnchanged && !ini.ReadFailed() && now != loaded;
        // One that could not be read at the load and is another now is a change too.
        changed = changed || (replace && now.DiffersFromUnread(loaded));
    }
    if (mode == TSaveMode::AskReplace || changed) {
        // A question is asked only where its Yes can be carried out.
        if (!store.MayWrite(path))
            throw EIniFileException(PathDisplayText(path) + " に書き込めません");
        if (mode == TSaveMode::AskReplace)
            throw EReplaceUnread(ReplaceUnreadQuestion(path));
        throw ESettingsChanged(ChangedQuestion(path));
    }
    if (mode == TSaveMode::Replace || (mode == TSaveMode::ReplaceChanged && ini.ReadFailed()))
        ini.DiscardContents();
    const int count = list.Count();
    ini.WriteInteger(SettingsSection, CountKey, count);
    TEntrySection entry;
    std::string mac;
    for (int i = 0; i < count; ++i) {
        const TComputerInfo *info = list.Record(i);
        const std::string_view section = entry.For(i + 1);
        ini.WriteString(section, NameKey, info ? std::string_view(info->ComputerName) : std::string_view());
        ini.WriteString(section, MacKey, info ? MacToHexString(info->MacAddress, mac) : std::string_view());
    }
    ini.UpdateFile();
    return ini.Stamp();
}

std::string ReplaceUnreadQuestion(const std::filesystem::path &path)
{
    return PathDisplayText(path) +
           " の内容は読み込まれていません。保存すると、この一覧で置き換えられます。置き換えますか？";
}

std::string SettingsInstanceKey(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    if (error) {
        full = std::filesystem::absolute(path, error);
        if (error)
            full = path;
    }
    std::uint64_t hash = HashBytes(PathIdentityBytes(full.lexically_normal()));
    static constexpr char Digits[] = "0123456789abcdef";
    std::string key(16, '0');
    for (std::size_t i = key.size(); i-- > 0; hash >>= 4)
        key[i] = Digits[hash & 0x0F];
    return key;
}
