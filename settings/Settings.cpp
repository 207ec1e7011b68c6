#include "settings/Settings.h"

#include "core/HexDigit.h"
#include "settings/IniFile.h"
#include "settings/IniValue.h"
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
    if (section.size() <= EntryPrefix.size())
        return 0;
    for (std::size_t i = 0; i < EntryPrefix.size(); ++i) {
        // The prefix is all letters: bit 0x20 makes an ASCII letter lower-case and no other byte
        // one of these letters.
        if ((static_cast<unsigned char>(section[i]) | 0x20u) !=
            (static_cast<unsigned char>(EntryPrefix[i]) | 0x20u))
            return 0;
    }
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

// The text as the UTF-16 units a Windows string holds: a character past U+FFFF counts twice (as
// a pair of surrogates, neither of them a hex digit). A byte that is not part of a well-formed
// UTF-8 character counts once, as U+FFFD.
std::u32string utf16Units(std::string_view text)
{
    std::u32string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8CharLength(text, i);
        if (length == 0) {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        if (c > 0xFFFF) {
            units.push_back(0xD800);
            units.push_back(0xDC00);
        } else {
            units.push_back(c);
        }
        i += length;
    }
    return units;
}

bool isHex(char32_t c)
{
    return HexDigitValue(c) >= 0;
}

// The forms people write by hand: six pairs split by ":" or "-", or three groups of four split by ".".
bool isHandWritten(const std::u32string &t)
{
    if (t.size() == 17 && (t[2] == U':' || t[2] == U'-')) {
        for (std::size_t i = 0; i < 17; ++i) {
            if (i % 3 == 2 ? t[i] != t[2] : !isHex(t[i]))
                return false;
        }
        return true;
    }
    if (t.size() == 14) {
        for (std::size_t i = 0; i < 14; ++i) {
            if (i == 4 || i == 9 ? t[i] != U'.' : !isHex(t[i]))
                return false;
        }
        return true;
    }
    return false;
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

std::string MacToHexString(const TBytes &mac)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex(2 * mac.size(), '\0');
    char *out = hex.data();
    for (const std::uint8_t b : mac) {
        *out++ = Digits[b >> 4];
        *out++ = Digits[b & 0x0F];
    }
    return hex;
}

TBytes HexStringToMac(std::string_view text)
{
    // Stored text is hex digits alone: each byte is one unit, so no copy is needed to read it.
    if (std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; })) {
        TBytes mac(text.size() / 2, 0);
        for (std::size_t k = 0; k < mac.size(); ++k)
            mac[k] =
                static_cast<std::uint8_t>(HexDigitValue(text[2 * k]) << 4 | HexDigitValue(text[2 * k + 1]));
        return mac;
    }
    std::u32string digits = utf16Units(text);
    // Every hand-written form has a separator; stored text (plain hex) needs no pattern match.
    if (isHandWritten(digits))
        std::erase_if(digits, [](char32_t c) { return c == U':' || c == U'-' || c == U'.'; });

    TBytes mac(digits.size() / 2, 0);
    for (std::size_t k = 0; k < mac.size(); ++k) {
        const int high = HexDigitValue(digits[2 * k]);
        const int low = HexDigitValue(digits[2 * k + 1]);
        if (high >= 0 && low >= 0)
            mac[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return mac;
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
    // A file that can't be read fails below with the usual message.
    if (loaded.known && mode == TSaveMode::IfUnchanged && !ini.ReadFailed() && ini.Stamp() != loaded)
        throw ESettingsChanged(PathDisplayText(path) +
                               " は他のプログラムによって変更されています。上書きしますか?");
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
