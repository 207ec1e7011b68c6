#pragma once

#include "core/Errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A write to the settings file failed. Message: "<full path> に書き込めません".
class EIniFileException : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const noexcept override { return "EIniFileException"; }
};

// Parses a "ComputerCount"-style number: optional leading spaces, optional sign, then decimal digits
// or hex digits after "$", "x", "X", "0x" or "0X" (at most 8 significant hex digits, read as a 32-bit
// pattern). Nothing may follow. Returns nothing for any other text or a value out of 32-bit range.
std::optional<int> TryStrToInt(const QString &text);

// An INI file as Windows' profile functions treat it: names match case-insensitively, the first of
// duplicate sections or keys wins, and every line no write touches keeps its exact bytes.
//
// Construction only remembers the path; the file is read once, on first use. Reads never create or
// change the file. Writes change the copy in memory; UpdateFile() puts them on disk in one atomic
// replace.
class TIniFile
{
public:
    explicit TIniFile(QString fileName);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    // The value after "=", blanks around it and one pair of matching quotes taken off, cut to its
    // first 2,047 bytes (never in the middle of a character). UTF-8, or Shift-JIS where the bytes
    // are not valid UTF-8. Returns def when the file, section or key is missing.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // ReadString with an empty default, parsed by TryStrToInt; def when that fails.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    // Section names in file order, first occurrence of each.
    QStringList ReadSections() const;

    // Replaces the key's value where it stands (the file keeps its spelling of the key), or appends
    // the key after the last key of its section, or appends the section at the end of the file; new
    // lines end as the file's first line does (LF in a new file). Line breaks in the value are
    // written as blanks; a value in matching quotes gets one more pair so it reads back unchanged.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

    // Replaces the file on disk with the contents in memory, atomically: a crash leaves either the
    // old file or the new one. A symbolic link is followed and stays; the old file's mode is kept.
    // Does nothing without writes. Throws EIniFileException naming the full path, leaving the file
    // as it was, when it can't, also when the file exists but this user may not write it or it
    // could not be read (so content never seen is never replaced).
    void UpdateFile();

    // The file's bytes as UpdateFile() would write them: the bytes read, with the writes applied.
    QByteArray Contents() const;

private:
    struct Data;
    Data &Loaded() const;

    QString FFileName;
    mutable std::unique_ptr<Data> FData;
};
