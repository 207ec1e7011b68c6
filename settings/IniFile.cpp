#include "settings/IniFile.h"

#include "core/SingleLine.h"
#include "settings/FileAccess.h"
#include "settings/FileStore.h"
#include "settings/FileText.h"
#include "settings/IniEncoding.h"
#include "settings/IniLines.h"
#include "settings/IniValue.h"
#include "settings/SystemPaths.h"

#include <algorithm>

namespace {

// A value as the file stores it: on one line, so it can never start keys or sections of the file's
// own, and in one more pair of quotes when it is quoted, since reading takes one pair off. Nearly
// every value is stored as it is, without a copy; one that changes is made in buffer.
std::string_view storedValue(std::string_view value, std::string &buffer)
{
    if (IsSingleLine(value) && !IsQuotedIniText(value))
        return value;
    buffer = SingleLine(value);
    if (IsQuotedIniText(buffer))
        buffer = '"' + buffer + '"';
    return buffer;
}

// ASCII from the space on (no line break, no NUL): on one line, and stored as it is on every system
// and in every form of file.
bool isPlainAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b < 0x80;
    });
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
        : bytes(DecodeIniFile(std::move(read.bytes), form)), readFailed(read.failed), tooLarge(read.tooLarge),
          reason(read.reason), stamp(read.stamp)
    {}

    // The line model is made on the first read or write.
    TIniLines &Lines()
    {
        if (!lines)
            lines = std::make_unique<TIniLines>(std::move(bytes), form.encoding == TIniEncoding::Bytes);
        return *lines;
    }

    TIniFileForm form; // set by the decode before the bytes are kept
    std::string bytes; // as the line model parses them, until the lines take them
    std::unique_ptr<TIniLines> lines;
    bool readFailed;
    bool tooLarge;
    TReadFailure reason;
    TSettingsStamp stamp;
    bool changed = false;
};

std::string ChangedQuestion(const std::filesystem::path &path)
{
    return PathDisplayText(path) + " は他のプログラムによって変更されています。上書きしますか？";
}

TIniFile::TIniFile(std::filesystem::path fileName) : TIniFile(std::move(fileName), SystemFileStore()) {}

TIniFile::TIniFile(std::filesystem::path fileName, IFileStore &store)
    : FFileName(std::move(fileName)), FStore(store)
{}

TIniFile::~TIniFile() = default;

TIniFile::Data &TIniFile::Loaded() const
{
    if (!FData)
        FData = std::make_unique<Data>(FStore.Read(FFileName));
    return *FData;
}

TIniFile::Data &TIniFile::Readable() const
{
    Data &data = Loaded();
    if (data.tooLarge)
        throw EIniFileTooLarge(PathDisplayText(FFileName) + " は大きすぎます (" +
                                   std::to_string(MaxSettingsFileBytes >> 20) + " MiB まで)",
                               data.stamp);
    return data;
}

std::optional<std::string_view> TIniFile::Find(std::string_view section, std::string_view key) const
{
    Data &data = Readable();
    const TIniLines &lines = data.Lines();
    // Names are found as a write of ours stores them, then as UTF-8.
    std::string sectionBuffer, keyBuffer;
    const std::string_view storedSection = Utf8ToIniText(section, data.form, sectionBuffer);
    const std::string_view storedKey = Utf8ToIniText(key, data.form, keyBuffer);
    std::optional<std::string_view> value = lines.Value(storedSection, storedKey);
    if (!value && (storedSection != section || storedKey != key))
        value = lines.Value(section, key);
    return value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, const std::string &def) const
{
    const std::optional<std::string_view> value = Find(section, key);
    if (!value)
        return def;
    return IniTextToUtf8(*value, MaxIniValueBytes, Loaded().form);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return Find(section, key).has_value();
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    return TryStrToInt(ReadString(section, key, std::string())).value_or(def);
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    ForEachSection([&names](std::string_view name) { names.emplace_back(name); });
    return names;
}

void TIniFile::ForEachSection(const std::function<void(std::string_view)> &onSection) const
{
    Data &data = Readable();
    const TIniLines &lines = data.Lines();
    for (std::size_t s = 0; s < lines.SectionCount(); ++s) {
        const std::string_view name = lines.SectionName(s);
        if (isPlainAscii(name))
            onSection(name);
        else
            onSection(IniTextToUtf8(name, name.size(), data.form));
    }
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Data &data = Loaded();
    // A save's names and nearly all its values go on as they are, without a look at each one's
    // form.
    if (isPlainAscii(section) && isPlainAscii(key) && isPlainAscii(value) && !IsQuotedIniText(value)) {
        data.Lines().Set(section, key, value);
        data.changed = true;
        return;
    }
    std::string sectionBuffer, keyBuffer, valueBuffer, storedBuffer;
    data.Lines().Set(Utf8ToIniText(section, data.form, sectionBuffer),
                     Utf8ToIniText(key, data.form, keyBuffer),
                     Utf8ToIniText(storedValue(value, valueBuffer), data.form, storedBuffer));
    data.changed = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

std::string TIniFile::Contents() const
{
    Data &data = Loaded();
    return EncodeIniFile(data.lines ? data.lines->Contents() : data.bytes, data.form);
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
    // A file the next load would refuse is never written.
    const auto refuseTooLarge = [this](std::size_t size) {
        if (size > static_cast<std::size_t>(MaxSettingsFileBytes))
            throw EIniFileException(PathDisplayText(FFileName) + " に書き込めません (" +
                                    std::to_string(MaxSettingsFileBytes >> 20) + " MiB を超えます)");
    };
    const TIniLines &lines = data.Lines();
    // A file of bytes is written as the lines hold it: unchanged, the bytes read themselves.
    std::string made;
    std::string_view bytes = lines.Raw();
    if (data.form.encoding != TIniEncoding::Bytes || lines.Edited()) {
        made = EncodeIniFile(lines.Contents(), data.form);
        bytes = made;
    }
    refuseTooLarge(bytes.size());
    const std::optional<TSettingsStamp> written = FStore.Replace(FFileName, bytes, data.stamp);
    if (!written) {
        // A refusal because another program wrote the file in place while we saved: its file
        // stays, and the user is asked.
        const TFileRead now = FStore.Read(FFileName);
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
