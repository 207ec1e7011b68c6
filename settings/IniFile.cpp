#include "settings/IniFile.h"

#include "core/SingleLine.h"
#include "settings/FileAccess.h"
#include "settings/IniEncoding.h"
#include "settings/IniLines.h"
#include "settings/IniValue.h"
#include "settings/SystemPaths.h"

namespace {

// The buffer the values were read into on Windows held 2,048 bytes with the terminator.
constexpr std::size_t MaxValueBytes = 2047;

// A value as the file stores it: on one line, so it can never start keys or sections of the file's
// own, and in one more pair of quotes when it is quoted, since reading takes one pair off.
std::string storedValue(std::string_view value)
{
    std::string oneLine = SingleLine(value);
    if (oneLine.size() >= 2 && (oneLine.front() == '"' || oneLine.front() == '\'') &&
        oneLine.back() == oneLine.front())
        oneLine = '"' + oneLine + '"';
    return oneLine;
}

const char *reasonText(TReadFailure reason)
{
    switch (reason) {
    case TReadFailure::Denied:
        return "アクセスが拒否されました";
    case TReadFailure::InUse:
        return "他のプログラムが使用中です";
    case TReadFailure::NotRegular:
        return "通常のファイルではありません";
    default:
        return "読み取りエラー";
    }
}

} // namespace

struct TIniFile::Data
{
    explicit Data(TFileRead read)
        : lines(DecodeIniFile(std::move(read.bytes), form)), readFailed(read.failed), tooLarge(read.tooLarge),
          reason(read.reason), stamp(read.stamp)
    {}

    TIniFileForm form; // set by the decode before the lines are parsed
    TIniLines lines;
    bool readFailed;
    bool tooLarge;
    TReadFailure reason;
    TSettingsStamp stamp;
    bool changed = false;
};

std::string ChangedQuestion(const std::filesystem::path &path)
{
    return PathDisplayText(path) + " は他のプログラムによって変更されています。上書きしますか?";
}

TIniFile::TIniFile(std::filesystem::path fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

TIniFile::Data &TIniFile::Loaded() const
{
    if (!FData)
        FData = std::make_unique<Data>(ReadFileBytes(FFileName));
    return *FData;
}

const TIniFile::Data &TIniFile::Readable() const
{
    const Data &data = Loaded();
    if (data.tooLarge)
        throw EIniFileTooLarge(PathDisplayText(FFileName) + " は大きすぎます (" +
                                   std::to_string(MaxSettingsFileBytes >> 20) + " MiB まで)",
                               data.stamp);
    return data;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string &def) const
{
    const Data &data = Readable();
    const TIniLines &lines = data.lines;
    // Names are found as a write of ours stores them, then as UTF-8.
    const std::string storedSection = Utf8ToIniText(section, data.form);
    const std::string storedKey = Utf8ToIniText(key, data.form);
    std::optional<std::string_view> value = lines.Value(storedSection, storedKey);
    if (!value && (storedSection != section || storedKey != key))
        value = lines.Value(section, key);
    if (!value)
        return def;
    return IniTextToUtf8(*value, MaxValueBytes, data.form);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    return TryStrToInt(ReadString(section, key, std::string())).value_or(def);
}

std::vector<std::string> TIniFile::ReadSections() const
{
    const Data &data = Readable();
    std::vector<std::string> names;
    for (const std::string_view name : data.lines.SectionNames())
        names.push_back(IniTextToUtf8(name, name.size(), data.form));
    return names;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Data &data = Loaded();
    data.lines.Set(Utf8ToIniText(section, data.form), Utf8ToIniText(key, data.form),
                   Utf8ToIniText(storedValue(value), data.form));
    data.changed = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

std::string TIniFile::Contents() const
{
    const Data &data = Loaded();
    return EncodeIniFile(data.lines.Contents(), data.form);
}

void TIniFile::UpdateFile()
{
    Data &data = Loaded();
    if (!data.changed)
        return;
    if (data.readFailed)
        throw EIniFileException(PathDisplayText(FFileName) + " に書き込めません");
    // Only the file that was read is replaced, so a link or file put at the path since is never
    // written through.
    const std::optional<TSettingsStamp> written =
        ReplaceFileAtomically(FFileName, EncodeIniFile(data.lines.Contents(), data.form), data.stamp);
    if (!written) {
        // A refusal because another program wrote the file in place while we saved: its file
        // stays, and the user is asked.
        const TFileRead now = ReadFileBytes(FFileName);
        if (data.stamp.known && data.stamp.existed && !now.failed && now.stamp.SameFolder(data.stamp) &&
            now.stamp.SameFile(data.stamp) && now.stamp != data.stamp)
            throw ESettingsChanged(ChangedQuestion(FFileName));
        throw EIniFileException(PathDisplayText(FFileName) + " に書き込めません");
    }
    data.stamp = *written;
    data.changed = false;
}

const TSettingsStamp &TIniFile::Stamp() const
{
    return Loaded().stamp;
}

bool TIniFile::ReadFailed() const
{
    return Loaded().readFailed;
}

void TIniFile::CheckRead() const
{
    const Data &data = Readable();
    if (data.readFailed)
        throw EIniFileUnreadable(
            PathDisplayText(FFileName) + " を読み込めません (" + reasonText(data.reason) + ")", data.stamp);
}

void TIniFile::DiscardContents()
{
    // An unknown stamp: the replace checks only that a regular file this user may write is there.
    FData = std::make_unique<Data>(TFileRead());
}
