#include "settings/Settings.h"

#include "core/HexDigit.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

const QString SettingsSection = QStringLiteral("Settings");
const QString CountKey = QStringLiteral("ComputerCount");
const QString EntryPrefix = QStringLiteral("ComputerInfo");
const QString NameKey = QStringLiteral("ComputerName");
const QString MacKey = QStringLiteral("MacAddress");

// The entry number of a section named "ComputerInfo" followed by a decimal number without
// leading zeros (the only names a load asks for), else 0.
// Whether text starts with EntryPrefix ignoring case. ASCII text is compared directly, which is
// what the full comparison does for it; that comparison took most of a load's scan of the names.
bool hasEntryPrefix(const QString &text)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return text.startsWith(EntryPrefix, Qt::CaseInsensitive);
    for (qsizetype i = 0; i < EntryPrefix.size(); ++i) {
        // The prefix is all letters: bit 0x20 makes an ASCII letter lower-case and no other ASCII
        // character a letter.
        if ((text[i].unicode() | 0x20) != (EntryPrefix[i].unicode() | 0x20))
            return false;
    }
    return true;
}

int entryNumber(const QString &section)
{
    if (section.size() <= EntryPrefix.size() || !hasEntryPrefix(section))
        return 0;
    const QStringView digits = QStringView(section).sliced(EntryPrefix.size());
    if (digits.front() == u'0')
        return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && n > 0 && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }) ? n
                                                                                                         : 0;
}

// Makes section "ComputerInfo<n>" for n >= 1. Reusing one string keeps naming an entry free of
// allocations.
void setEntrySection(QString &section, int n)
{
    if (section.size() < EntryPrefix.size() || !section.startsWith(EntryPrefix)) {
        section.clear();
        section.reserve(EntryPrefix.size() + 10);
        section.append(QStringView(EntryPrefix));
    }
    section.truncate(EntryPrefix.size());
    char16_t digits[10];
    int length = 0;
    for (auto v = static_cast<unsigned>(n); v != 0 || length == 0; v /= 10)
        digits[length++] = static_cast<char16_t>(u'0' + v % 10);
    while (length > 0)
        section.append(QChar(digits[--length]));
}

} // namespace

QString SettingsFilePath(const QString &workingDir, const QString &programPath)
{
    QString name = programPath.mid(programPath.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    name += QStringLiteral(".INI");
    // No working directory (it was removed under us): a relative name fails later, naming the file.
    if (workingDir.isEmpty())
        return name;
    return workingDir.endsWith(u'/') ? workingDir + name : workingDir + u'/' + name;
}

QString CurrentSettingsFilePath()
{
    QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // A program file replaced while it runs (a package upgrade) still names its settings file.
    const QString deleted = QStringLiteral(" (deleted)");
    if (program.endsWith(deleted) && !QFileInfo::exists(program))
        program.chop(deleted.size());
    return SettingsFilePath(QDir::currentPath(), program);
}

QString MacToHexString(const QByteArray &mac)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QString hex(2 * mac.size(), Qt::Uninitialized);
    QChar *out = hex.data();
    for (const char byte : mac) {
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(Digits[b >> 4]);
        *out++ = QChar(Digits[b & 0x0F]);
    }
    return hex;
}

QByteArray HexStringToMac(const QString &text)
{
    // The forms people write by hand: six pairs split by ":" or "-", or three groups of four
    // split by ".".
    static const QRegularExpression handWritten(
        QStringLiteral("\\A(?:[0-9A-Fa-f]{2}(?::[0-9A-Fa-f]{2}){5}|[0-9A-Fa-f]{2}(?:-[0-9A-Fa-f]{2}){5}|"
                       "[0-9A-Fa-f]{4}(?:\\.[0-9A-Fa-f]{4}){2})\\z"));
    // Every hand-written form has a separator; stored text (plain hex) needs no pattern match.
    const bool separated =
        std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c == u':' || c == u'-' || c == u'.'; });
    QString stripped;
    if (separated && handWritten.match(text).hasMatch())
        stripped = QString(text).remove(u':').remove(u'-').remove(u'.');
    // Read through a const reference: indexing a shared copy would copy it.
    const QString &digits = stripped.isNull() ? text : stripped;

    QByteArray mac(digits.size() / 2, '\0');
    for (qsizetype k = 0; k < mac.size(); ++k) {
        const int high = HexDigitValue(digits[2 * k]);
        const int low = HexDigitValue(digits[2 * k + 1]);
        if (high >= 0 && low >= 0)
            mac[k] = static_cast<char>(high << 4 | low);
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

void LoadComputers(IComputerList &list, const QString &path)
{
    const TIniFile ini(path);
    const int count = ini.ReadInteger(SettingsSection, CountKey, 0);
    if (count <= 0)
        return;
    std::vector<int> stored;
    for (const QString &section : ini.ReadSections()) {
        if (const int entry = entryNumber(section); entry > 0)
            stored.push_back(entry);
    }

    const int last = LoadBound(count, std::move(stored));
    QString section;
    for (int i = 1; i <= last; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        setEntrySection(section, i);
        info->ComputerName = ini.ReadString(section, NameKey, QString());
        info->MacAddress = HexStringToMac(ini.ReadString(section, MacKey, QString()));
        const QString text = info->ComputerName;
        list.Append(text, std::move(info));
    }
}

void SaveComputers(const IComputerList &list, const QString &path)
{
    TIniFile ini(path);
    const int count = list.Count();
    ini.WriteInteger(SettingsSection, CountKey, count);
    QString section;
    for (int i = 0; i < count; ++i) {
        const TComputerInfo *info = list.Record(i);
        setEntrySection(section, i + 1);
        ini.WriteString(section, NameKey, info ? info->ComputerName : QString());
        ini.WriteString(section, MacKey, info ? MacToHexString(info->MacAddress) : QString());
    }
    ini.UpdateFile();
}
