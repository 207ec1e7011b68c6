#pragma once

#include "core/ComputerList.h"
#include "core/Errors.h"
#include "settings/FileStore.h"
#include "settings/MacText.h"
#include "settings/SettingsStamp.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The settings file of a program: workingDir, a separator, then the program file's name with
// everything from its last "." replaced by ".INI" ("netwake.exe" and "netwake" both give
// "netwake.INI"). The name is what follows the last separator ("/"; on Windows also "\" and the
// drive colon). The path keeps the system's own bytes or UTF-16 units throughout.
std::filesystem::path SettingsFilePath(const std::filesystem::path &workingDir,
                                       const std::filesystem::path &programPath);
// SettingsFilePath for this process: its working directory now and its program file's path.
std::filesystem::path CurrentSettingsFilePath();

// How many entries a load reads for a stored count: the count itself, up to the highest stored
// "ComputerInfoN" that has at most MaxMissingEntries missing entries below it, and at least
// MinLoadBound. An entry is stored when its section holds a ComputerName or MacAddress key; a bare
// "[ComputerInfoN]" header is not. Small counts hold exactly and every stored entry of a real list
// loads, while neither a count of 2147483647, nor a lone far entry, nor millions of bare headers can
// fill memory with empty rows: beyond MinLoadBound, a row costs a stored entry of the file.
// storedEntries may be in any order. Returns 0 or less when count is 0 or less.
inline constexpr int MinLoadBound = 1024;
inline constexpr int MaxMissingEntries = 65536;
int LoadBound(int count, std::vector<int> storedEntries);

// Appends the stored computers to the list, unselected, in stored order. The list is not emptied
// first. A failure in one entry keeps the rows appended before it and propagates. A missing
// file adds nothing and is not created. Reads at most LoadBound() entries. A file that exists but
// could not be read adds nothing: EIniFileUnreadable ("<path> を読み込めません (<reason>)") or, for
// one larger than MaxSettingsFileBytes, EIniFileTooLarge ("<path> は大きすぎます (64 MiB まで)")
// propagates. Returns what the load saw of the file, for the save.
TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path);
// LoadComputers through store.
TSettingsStamp LoadComputers(IComputerList &list, const std::filesystem::path &path, IFileStore &store);

// What a save does with a file that changed since the load that gave its stamp.
enum class TSaveMode
{
    IfUnchanged, // refuses with ESettingsChanged
    Overwrite,   // saves over it (the user said so), keeping what it holds beside our entries
    // For a file the load could not read: refuses with EReplaceUnread (ReplaceUnreadQuestion).
    AskReplace,
    // Replaces it whole with the list (the user said so of a file the load never read); refuses
    // with ESettingsChanged when it changed since that load.
    Replace,
    // Replaces it whole, also after that change (the user said so to both questions); a file it
    // can read now keeps what it holds beside our entries, as with Overwrite.
    ReplaceChanged
};

// The question before a save replaces a file that the load could not read.
std::string ReplaceUnreadQuestion(const std::filesystem::path &path);

// A save of a file the load could not read waits for the user's word. Message:
// ReplaceUnreadQuestion.
class EReplaceUnread : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const noexcept override { return "EReplaceUnread"; }
};

// Writes the count and every row's entry into the file as it is on disk now. All or nothing: on
// failure the file on disk is unchanged and EIniFileException ("<path> に書き込めません")
// propagates; also, before anything is written, for a file that would be larger than
// MaxSettingsFileBytes ("<path> に書き込めません (64 MiB を超えます)"), and when the path now names
// another file than the one this save read (a link or file put there meanwhile), a file too large
// to read, or a shared file whose owner or group the save can't keep, and in every mode when the
// folder is not the one loaded saw or the path is a link to another file than the one loaded saw
// (in Replace mode, any link).
// loaded is what LoadComputers (or the last save) returned: with IfUnchanged, a file that differs
// from it (another file, other bytes, another size or time of change; removed or newly made)
// throws ESettingsChanged and writes nothing; with Replace, so does a file that changed since a
// load that could not read it (loaded from EIniFileUnreadable::Stamp()). The default stamp saves
// over whatever is there.
// A question (ESettingsChanged, EReplaceUnread) comes only where its Yes can be carried out: a
// file this user may not write (IFileStore::MayWrite) throws EIniFileException at once instead.
// Returns the stamp of the file written, for a later save.
TSettingsStamp SaveComputers(const IComputerList &list, const std::filesystem::path &path,
                             const TSettingsStamp &loaded = TSettingsStamp(),
                             TSaveMode mode = TSaveMode::IfUnchanged);
// SaveComputers through store.
TSettingsStamp SaveComputers(const IComputerList &list, const std::filesystem::path &path, IFileStore &store,
                             const TSettingsStamp &loaded = TSettingsStamp(),
                             TSaveMode mode = TSaveMode::IfUnchanged);

// A short name for the settings file at path, the same in every process that uses that file (the
// path made absolute and normal, links resolved where it exists): 16 hex digits, fit for a local
// socket or a named mutex that lets a second start find the first.
std::string SettingsInstanceKey(const std::filesystem::path &path);
