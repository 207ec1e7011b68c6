#pragma once

#include "core/Errors.h"
#include "settings/CountGrammar.h"
#include "settings/SettingsStamp.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IFileStore;
class TIniLines;

// A write to the settings file failed. Message: "<full path> に書き込めません", for a file that
// would be larger than MaxSettingsFileBytes "<full path> に書き込めません (64 MiB を超えます)".
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const noexcept override { return "EIniFileException"; }
};

// The file changed on disk since it was loaded, by another program or another Pellmora (or was
// removed). Message: "<full path> は他のプログラムによって変更されています。上書きしますか？", a
// question for the user; a save that may overwrite is then run again.
class ESettingsChanged : public EIniFileException
{
public:
    using EIniFileException::EIniFileException;
    const char *ClassName() const noexcept override { return "ESettingsChanged"; }
};

// A file that exists but could not be read. Message: "<full path> を読み込めません (<reason>)".
class EIniFileUnreadable : public Exception
{
public:
    explicit EIniFileUnreadable(std::string message, const TSettingsStamp &stamp = TSettingsStamp())
        : Exception(std::move(message)), FStamp(stamp)
    {}
    const char *ClassName() const noexcept override { return "EIniFileUnreadable"; }
    // What the load saw of the file, so a later save can tell a change made since.
    const TSettingsStamp &Stamp() const noexcept { return FStamp; }

private:
    TSettingsStamp FStamp;
};

// A read of a file larger than MaxSettingsFileBytes. Message: "<full path> は大きすぎます (64 MiB まで)".
class EIniFileTooLarge : public EIniFileUnreadable
{
public:
    using EIniFileUnreadable::EIniFileUnreadable;
    const char *ClassName() const noexcept override { return "EIniFileTooLarge"; }
};

// The question of ESettingsChanged for the file at path.
std::string ChangedQuestion(const std::filesystem::path &path);

// An INI file as Windows' profile functions treat it: names match ignoring the case of ASCII
// letters, the first of duplicate sections or keys wins, a section's name ends at the first "]"
// of its header (or the line's end), a line ends at LF, CRLF or a lone CR, and
// every line no write touches keeps its exact bytes. Names and values are UTF-8. A file with a
// UTF-16 byte order mark is read and saved in that UTF-16 (IniEncoding.h).
//
// Construction only remembers the path; the file is read once, on first use. Reads never create or
// change the file. Writes change the copy in memory; UpdateFile() puts them on disk in one atomic
// replace.
class TIniFile
{
public:
    explicit TIniFile(std::filesystem::path fileName);
    // Reads and replaces the file through store, which must outlive this.
    TIniFile(std::filesystem::path fileName, IFileStore &store);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const std::filesystem::path &FileName() const { return FFileName; }

    // The value after "=" with the blanks (space, tab, \v, \f, ^Z) at its ends taken off, then up to
    // a NUL byte, then one pair of matching quotes taken off, cut to its first 2,047 bytes (never in
    // the middle of a character). UTF-8, or the legacy encoding (Shift-JIS) where the bytes are not
    // valid UTF-8.
    // Returns def when the file, section or key is missing. Every read throws EIniFileTooLarge
    // for a file larger than MaxSettingsFileBytes.
    std::string ReadString(std::string_view section, std::string_view key, const std::string &def) const;
    // ReadString with an empty default, parsed by TryStrToInt; def when that fails.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // Whether the section holds the key, so ReadString would not give its default.
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names in file order, first occurrence of each.
    std::vector<std::string> ReadSections() const;
    // Calls onSection with each name ReadSections gives, without a list of them all (a file may
    // hold millions); a name is valid during its call.
    void ForEachSection(const std::function<void(std::string_view)> &onSection) const;

    // Replaces the key's value where it stands (the file keeps its spelling of the key), or appends
    // the key after the last key of its section, or appends the section at the end of the file; new
    // lines end as the file's first line does (in a new file CR LF on Windows, LF elsewhere). Line
    // breaks and NUL bytes in the value are written as blanks; a value in matching quotes gets one
    // more pair so it reads back unchanged. Names and value are stored as Utf8ToIniText gives them,
    // in a UTF-16 file as the text itself.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // Replaces the file on disk with the contents in memory, atomically: a crash leaves either the
    // old file or the new one. A symbolic link is followed and stays; the old file's mode is kept.
    // Does nothing without writes. Throws EIniFileException naming the full path, leaving the file
    // as it was, when it can't, also when the file exists but this user may not write it or it
    // could not be read or was too large (so content never seen is never replaced), when the
    // path no longer names the file that was read, and, before anything is written, when the
    // contents are larger than MaxSettingsFileBytes (a load would refuse the file). Another
    // program's change to the file while the save ran is kept, and throws ESettingsChanged
    // (ChangedQuestion) instead.
    void UpdateFile();

    // Which file was read and what it held; after an UpdateFile(), the file written.
    const TSettingsStamp &Stamp() const;
    // Whether the file exists but could not be read whole; a save of it is refused.
    bool ReadFailed() const;
    // Throws EIniFileTooLarge or EIniFileUnreadable, naming the reason, when ReadFailed().
    void CheckRead() const;
    // Forgets the file's content, read or not: UpdateFile() then replaces whatever regular file
    // is at the path with what was written since (the user chose to replace a file never read).
    void DiscardContents();

    // The file's bytes as UpdateFile() would write them: the bytes read, with the writes applied.
    std::string Contents() const;

private:
    struct Data;
    Data &Loaded() const;
    // The value's text as the file holds it, or nothing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // Loaded(), refusing a file too large to read.
    Data &Readable() const;

    std::filesystem::path FFileName;
    IFileStore &FStore;
    mutable std::unique_ptr<Data> FData;
};
