#include "settings/Settings.h"

#include "settings/IniFile.h"
#include "settings/IniNames.h"
#include "settings/SystemPaths.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::string_view SettingsSection = "Settings";
constexpr std::string_view CountKey = "ComputerCount";
constexpr std::string_view EntryPrefix = "ComputerInfo";
constexpr std::string_view NameKey = "ComputerName";
constexpr std::string_view MacKey = "MacAddress";

// The entry number of a section named "ComputerInfo" followed by a decimal number without sign or
// leading zeros, in any letter case (the names a load asks for), else 0.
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

TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path)
{
    return LoadComputers(list, path, SystemFileStore());
}

TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path, IFileStore &store)
{
    const TIniFile ini(path, store);
    // A list that can't be read is reported, not shown as an empty one.
    ini.CheckRead();
    const int count = ini.ReadInteger(SettingsSection, CountKey, 0);
    if (count <= 0)
        return ini.Stamp();

    // The entries the file stores, which bound how many rows a large count gives.
    std::vector<int> stored;
    ini.ForEachSection([&](std::string_view section) {
        if (const int n = entryNumber(section);
            n > 0 && n <= count && (ini.ValueExists(section, NameKey) || ini.ValueExists(section, MacKey)))
            stored.push_back(n);
    });
    const int last = LoadBound(count, std::move(stored));

    const TAppendRun run(list, last);
    TEntrySection entry;
    for (int i = 1; i <= last; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        const std::string_view section = entry.For(i);
        info->ComputerName = ini.ReadString(section, NameKey, std::string());
        info->MacAddress = HexStringToMac(ini.ReadString(section, MacKey, std::string()));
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
