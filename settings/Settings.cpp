#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "settings/IniNames.h"
#include "settings/SystemPaths.h"

#include <algorithm>
#include <climits>
#include <cstdint>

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

// Makes section "ComputerInfo<n>" for n >= 1. Reusing one string keeps naming an entry free of
// allocations.
void setEntrySection(std::string &section, int n)
{
    if (!section.starts_with(EntryPrefix)) {
        section.reserve(EntryPrefix.size() + 10);
        section.assign(EntryPrefix);
    }
    section.resize(EntryPrefix.size());
    char digits[10];
    int length = 0;
    for (auto v = static_cast<unsigned>(n); v != 0 || length == 0; v /= 10)
        digits[length++] = static_cast<char>('0' + v % 10);
    while (length > 0)
        section += digits[--length];
}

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

TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path)
{
    const TIniFile ini(path);
    // A list that can't be read is reported, not shown as an empty one.
    ini.CheckRead();
    const int count = ini.ReadInteger(SettingsSection, CountKey, 0);
    if (count <= 0)
        return ini.Stamp();
    std::vector<int> stored;
    for (const std::string &section : ini.ReadSections()) {
        if (const int entry = entryNumber(section); entry > 0)
            stored.push_back(entry);
    }

    const int last = LoadBound(count, std::move(stored));
    const TAppendRun run(list, last);
    std::string section;
    for (int i = 1; i <= last; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        setEntrySection(section, i);
        info->ComputerName = ini.ReadString(section, NameKey, std::string());
        info->MacAddress = HexStringToMac(ini.ReadString(section, MacKey, std::string()));
        // The list copies the text; the record itself moves in.
        const TComputerInfo &record = *info;
        list.Append(record.ComputerName, std::move(info));
    }
    return ini.Stamp();
}

TSettingsStamp SaveComputers(const IComputerList &list, const std::filesystem::path &path,
                             const TSettingsStamp &loaded, TSaveMode mode)
{
    TIniFile ini(path);
    if (loaded.known) {
        const TSettingsStamp &now = ini.Stamp();
        // Whatever the answer to a question, nothing is written into another folder than the
        // load's, nor through a link to a file the load did not read.
        if (!now.FolderServes(loaded) ||
            (now.linked && (!now.SameFile(loaded) || mode == TSaveMode::Replace)))
            throw EIniFileException(PathDisplayText(path) + " に書き込めません");
        // A file that can't be read fails below with the usual message; one that could not be
        // read at the load, and now is another or holds more, is a change too.
        if (mode != TSaveMode::Overwrite && (mode == TSaveMode::Replace || !ini.ReadFailed()) &&
            now != loaded)
            throw ESettingsChanged(ChangedQuestion(path));
    }
    if (mode == TSaveMode::Replace)
        ini.DiscardContents();
    const int count = list.Count();
    ini.WriteInteger(SettingsSection, CountKey, count);
    std::string section;
    for (int i = 0; i < count; ++i) {
        const TComputerInfo *info = list.Record(i);
        setEntrySection(section, i + 1);
        ini.WriteString(section, NameKey, info ? std::string_view(info->ComputerName) : std::string_view());
        ini.WriteString(section, MacKey, info ? MacToHexString(info->MacAddress) : std::string());
    }
    ini.UpdateFile();
    return ini.Stamp();
}

std::string ReplaceUnreadQuestion(const std::filesystem::path &path)
{
    return PathDisplayText(path) +
           " の内容は読み込まれていません。保存すると、この一覧で置き換えられます。置き換えますか?";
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
