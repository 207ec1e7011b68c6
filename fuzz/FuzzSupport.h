#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// A failed check prints what it saw and aborts, so libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);              \
            std::fprintf(stderr, __VA_ARGS__);                                                               \
            std::fputc('\n', stderr);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace fuzz {

// A file of this process's own in the temporary directory, removed when the process ends.
// TIniFile reads from disk only, so each input goes through it.
class TScratchFile
{
public:
    explicit TScratchFile(const char *tag)
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/pellmora-fuzz-" + tag + "-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        FUZZ_CHECK(fd >= 0, "mkstemp %s", pattern.constData());
        ::close(fd);
        FPath = QFile::decodeName(pattern);
    }
    ~TScratchFile() { QFile::remove(FPath); }
    TScratchFile(const TScratchFile &) = delete;
    TScratchFile &operator=(const TScratchFile &) = delete;

    const QString &Path() const { return FPath; }

    void Write(const char *data, qsizetype size) const
    {
        QFile file(FPath);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "open %s", qPrintable(FPath));
        FUZZ_CHECK(file.write(data, size) == size, "write %s", qPrintable(FPath));
    }
    void Write(const QByteArray &bytes) const { Write(bytes.constData(), bytes.size()); }

private:
    QString FPath;
};

// What ReadString gives back for a value WriteString stored. Line breaks were written as blanks;
// a value that starts or ends with a blank loses those blanks on reading, and then one pair of
// matching quotes; any other value comes back whole (the write guarded its quotes). At most 2,047
// bytes of UTF-8 come back, cut on a character boundary.
inline QString ReadBack(const QString &written)
{
    QString oneLine = written;
    oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    QByteArray bytes = oneLine.toUtf8();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    if (!bytes.isEmpty() && (blank(bytes.front()) || blank(bytes.back()))) {
        while (!bytes.isEmpty() && blank(bytes.front()))
            bytes.remove(0, 1);
        while (!bytes.isEmpty() && blank(bytes.back()))
            bytes.chop(1);
        if (bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') &&
            bytes.back() == bytes.front())
            bytes = bytes.sliced(1, bytes.size() - 2);
    }
    if (bytes.size() > 2047) {
        qsizetype cut = 2047;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return QString::fromUtf8(bytes);
}

inline QByteArray Printable(const QByteArray &bytes)
{
    return bytes.left(200).toPercentEncoding(" =[];#\"'");
}

} // namespace fuzz
