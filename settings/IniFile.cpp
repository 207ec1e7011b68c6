#include "settings/IniFile.h"

#include "core/HexDigit.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The buffer the values were read into on Windows held 2,048 bytes with the terminator.
constexpr qsizetype MaxValueBytes = 2047;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmedBlanks(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && isBlank(bytes[from]))
        ++from;
    while (to > from && isBlank(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from);
}

// A QByteArray over bytes that outlive it, without a copy.
QByteArray borrowed(QByteArrayView bytes)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size());
}

// Largest prefix of at most max bytes that ends on a character boundary.
qsizetype utf8CutLength(QByteArrayView bytes, qsizetype max)
{
    if (bytes.size() <= max)
        return bytes.size();
    qsizetype cut = max;
    // bytes[cut] is the first byte left out; back off while it continues a character.
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

bool isCp932Lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

qsizetype cp932CutLength(QByteArrayView bytes, qsizetype max)
{
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype width = isCp932Lead(static_cast<unsigned char>(bytes[pos])) ? 2 : 1;
        if (pos + width > max)
            break;
        pos += width;
    }
    return std::min(pos, bytes.size());
}

// Bytes iconv can't convert become U+FFFD, one per byte, so a damaged name still shows.
QString decodeCp932(const QByteArray &bytes)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out;
    QByteArray buffer(4 * bytes.size() + 16, Qt::Uninitialized);
    QByteArray in = bytes;
    char *inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = static_cast<size_t>(buffer.size());
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.constData(), outPtr - buffer.constData());
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out.append("\xEF\xBF\xBD");
            ++inPtr;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return QString::fromUtf8(out);
}

// UTF-8 where the bytes are valid UTF-8, else Shift-JIS as Japanese Windows wrote it; cut to
// max bytes without splitting a character of whichever encoding applies.
QString decodeValue(QByteArrayView bytes, qsizetype max)
{
    // Checked in place: decoding just to look for errors cost a string per value read.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes.first(utf8CutLength(bytes, max)));
    return decodeCp932(bytes.first(cp932CutLength(bytes, max)).toByteArray());
}

// Names match ignoring the case of ASCII letters only, as QByteArray::toLower() folds them.
char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalFolded(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty() || std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0)
        return true; // nearly always spelled alike
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    }
    return true;
}

size_t hashFolded(QByteArrayView bytes, size_t seed)
{
    // FNV-1a, so no lower-cased copy per lookup. Setting bit 0x20 of every byte treats upper- and
    // lower-case letters alike (and a few other pairs, which only costs a comparison).
    std::uint64_t h = 0xcbf29ce484222325u ^ seed;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c) | 0x20u;
        h *= 0x100000001b3u;
    }
    return static_cast<size_t>(h ^ (h >> 32));
}

// Appends text as UTF-8; ASCII text straight into out's room, without an array in between.
void appendUtf8(QByteArray &out, QStringView text)
{
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        out.append(text.toUtf8());
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *p = out.data() + at;
    for (const QChar c : text)
        *p++ = static_cast<char>(c.unicode());
}

// A section name as the index holds it.
struct Name
{
    QByteArray bytes;
    bool operator==(const Name &other) const { return equalFolded(bytes, other.bytes); }
};

size_t qHash(const Name &name, size_t seed = 0)
{
    return hashFolded(name.bytes, seed);
}

// The UTF-8 bytes of a name asked for: on the stack for a short ASCII name (nearly all of them),
// so a lookup allocates nothing. Valid while this object lives.
class Utf8Name
{
public:
    explicit Utf8Name(const QString &name)
    {
        if (name.size() <= static_cast<qsizetype>(sizeof FBuffer)) {
            qsizetype n = 0;
            for (const QChar c : name) {
                if (c.unicode() >= 0x80)
                    break;
                FBuffer[n++] = static_cast<char>(c.unicode());
            }
            if (n == name.size()) {
                FBytes = QByteArray::fromRawData(FBuffer, n);
                return;
            }
        }
        FBytes = name.toUtf8();
    }
    Utf8Name(const Utf8Name &) = delete;
    Utf8Name &operator=(const Utf8Name &) = delete;

    const QByteArray &Bytes() const { return FBytes; }

private:
    char FBuffer[64];
    QByteArray FBytes;
};

enum class Eol : std::uint8_t
{
    None,
    Lf,
    CrLf
};

QByteArrayView eolBytes(Eol eol)
{
    switch (eol) {
    case Eol::Lf:
        return "\n";
    case Eol::CrLf:
        return "\r\n";
    case Eol::None:
        break;
    }
    return {};
}

struct Line
{
    QByteArray text; // without its line end
    Eol eol = Eol::None;
    qsizetype eq = -1; // position of the "=" of a key line, else -1
};

struct Section
{
    bool hasHeader = false; // false only for the lines before the first header
    Line header;
    QByteArray name;           // as the header spells it, blanks taken off
    std::vector<Line> body;    // up to and including the last key line
    std::vector<Line> trailer; // comments and blank lines after the last key
};

struct KeyRef
{
    qsizetype section;
    QByteArray key; // as the file or the write spells it
    bool operator==(const KeyRef &other) const
    {
        return section == other.section && equalFolded(key, other.key);
    }
};

// A line of a section's body; -1 until a key's first line is entered.
struct KeyLine
{
    qsizetype line = -1;
};

size_t qHash(const KeyRef &ref, size_t seed = 0)
{
    return hashFolded(ref.key, ::qHash(ref.section, seed));
}

QByteArrayView valueBytes(const Line &line)
{
    QByteArrayView value = trimmedBlanks(QByteArrayView(line.text).sliced(line.eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value;
}

class PosixError
{};

void writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError();
        }
        p += n;
        left -= n;
    }
}

// Follows a chain of symbolic links to the file a write must replace, so the links stay.
QByteArray resolveLinks(QByteArray path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0 || n >= target.size())
            throw PosixError();
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : path.left(slash + 1));
        }
        path = target;
    }
    throw PosixError();
}

} // namespace

std::optional<int> TryStrToInt(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && (text[pos] == u'$' || text[pos] == u'x' || text[pos] == u'X')) {
        base = 16;
        pos += 1;
    } else if (pos + 1 < text.size() && text[pos] == u'0' &&
               (text[pos + 1] == u'x' || text[pos + 1] == u'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return std::nullopt;

    std::uint64_t value = 0;
    int significant = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigitValue(text[pos]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        if (value == 0 && digit == 0)
            continue; // leading zeros don't count towards the limits
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (++significant > (base == 16 ? 8 : 10))
            return std::nullopt;
    }

    if (base == 16) {
        // A 32-bit pattern: eight digits with the top bit set are negative.
        std::uint32_t pattern = static_cast<std::uint32_t>(value);
        if (negative)
            pattern = 0u - pattern;
        return static_cast<int>(pattern);
    }
    const std::int64_t signedValue =
        negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return std::nullopt;
    return static_cast<int>(signedValue);
}

struct TIniFile::Data
{
    // The bytes read. Lines, names and keys read from the file point into it rather than copy it,
    // so it never changes while they live.
    QByteArray raw;
    std::vector<Section> sections;       // [0] holds the lines before the first header
    QHash<Name, qsizetype> sectionIndex; // name -> first section of that name (never 0)
    QHash<KeyRef, KeyLine> keyIndex;     // (section, key) -> first such line of body
    Eol newLineEnd = Eol::Lf;
    bool readFailed = false; // present but unreadable: a write must not replace what was never seen
    bool changed = false;

    void parse(QByteArray read);
    Line *lastLineOfFile();
    const Line *findKey(const QString &section, const QString &key) const;
};

namespace {

void moveTrailer(Section &s, qsizetype lastKey)
{
    const auto split = s.body.begin() + (lastKey + 1);
    s.trailer.assign(std::make_move_iterator(split), std::make_move_iterator(s.body.end()));
    s.body.erase(split, s.body.end());
}

} // namespace

void TIniFile::Data::parse(QByteArray read)
{
    raw = std::move(read);
    const QByteArray &bytes = raw;
    const auto headers = std::count(bytes.cbegin(), bytes.cend(), '[');
    sections.reserve(static_cast<size_t>(headers) + 1);
    sectionIndex.reserve(headers);
    keyIndex.reserve(std::count(bytes.cbegin(), bytes.cend(), '=') + 1);
    sections.emplace_back();
    bool indexed = false; // the current section is the first of its name
    qsizetype lastKey = -1;
    bool eolSeen = false;
    const qsizetype bomLength = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;

    qsizetype pos = 0;
    while (pos < bytes.size()) {
        Line line;
        const qsizetype nl = bytes.indexOf('\n', pos);
        qsizetype end = nl < 0 ? bytes.size() : nl;
        if (nl >= 0) {
            line.eol = (end > pos && bytes[end - 1] == '\r') ? Eol::CrLf : Eol::Lf;
            if (line.eol == Eol::CrLf)
                --end;
            if (!eolSeen)
                newLineEnd = line.eol;
            eolSeen = true;
        }
        line.text = borrowed(QByteArrayView(bytes).sliced(pos, end - pos));
        const qsizetype start = pos == 0 ? bomLength : 0;
        pos = nl < 0 ? bytes.size() : nl + 1;

        const QByteArrayView text(line.text);
        qsizetype i = start;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const bool other = i == text.size() || text[i] == ';' || text[i] == '#';
        if (!other && text[i] == '[') {
            const qsizetype close = text.indexOf(']', i + 1);
            if (close >= 0) {
                moveTrailer(sections.back(), lastKey);
                lastKey = -1;
                QByteArray name = borrowed(trimmedBlanks(text.sliced(i + 1, close - i - 1)));
                // One lookup: a new entry starts as 0, which no section with a header has.
                qsizetype &first = sectionIndex[Name{name}];
                indexed = first == 0;
                if (indexed)
                    first = static_cast<qsizetype>(sections.size());
                Section &s = sections.emplace_back();
                s.body.reserve(2); // a computer's entry: its name and its MAC address
                s.hasHeader = true;
                s.header = std::move(line);
                s.name = std::move(name);
                continue;
            }
        } else if (!other) {
            const qsizetype eq = text.indexOf('=', i);
            const QByteArray key = eq < 0 ? QByteArray() : borrowed(trimmedBlanks(text.sliced(i, eq - i)));
            if (!key.isEmpty()) {
                line.eq = eq;
                Section &s = sections.back();
                lastKey = static_cast<qsizetype>(s.body.size());
                if (indexed) {
                    KeyLine &first = keyIndex[KeyRef{static_cast<qsizetype>(sections.size() - 1), key}];
                    if (first.line < 0)
                        first.line = lastKey;
                }
            }
        }
        sections.back().body.push_back(std::move(line));
    }
    moveTrailer(sections.back(), lastKey);
}

Line *TIniFile::Data::lastLineOfFile()
{
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        if (!s->trailer.empty())
            return &s->trailer.back();
        if (!s->body.empty())
            return &s->body.back();
        if (s->hasHeader)
            return &s->header;
    }
    return nullptr;
}

const Line *TIniFile::Data::findKey(const QString &section, const QString &key) const
{
    const Utf8Name sectionName(section);
    const auto s = sectionIndex.constFind(Name{sectionName.Bytes()});
    if (s == sectionIndex.cend())
        return nullptr;
    const Utf8Name keyName(key);
    const auto k = keyIndex.constFind(KeyRef{s.value(), keyName.Bytes()});
    if (k == keyIndex.cend())
        return nullptr;
    return &sections[static_cast<size_t>(s.value())].body[static_cast<size_t>(k.value().line)];
}

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

TIniFile::Data &TIniFile::Loaded() const
{
    if (FData)
        return *FData;
    auto data = std::make_unique<Data>();
    QByteArray bytes;
    const int fd = ::open(QFile::encodeName(FFileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        data->readFailed = errno != ENOENT && errno != ENOTDIR;
    } else {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            data->readFailed = true;
        } else {
            if (st.st_size > 0)
                bytes.reserve(static_cast<qsizetype>(st.st_size));
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    data->readFailed = true;
                    bytes.clear();
                }
                if (n <= 0)
                    break;
                bytes.append(buffer, n);
            }
        }
        ::close(fd);
    }
    data->parse(std::move(bytes));
    FData = std::move(data);
    return *FData;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Line *line = Loaded().findKey(section, key);
    if (!line)
        return def;
    return decodeValue(valueBytes(*line), MaxValueBytes);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return TryStrToInt(ReadString(section, key, QString())).value_or(def);
}

QStringList TIniFile::ReadSections() const
{
    const Data &data = Loaded();
    QStringList names;
    for (size_t i = 1; i < data.sections.size(); ++i) {
        const QByteArray &name = data.sections[i].name;
        if (data.sectionIndex.value(Name{name}) == static_cast<qsizetype>(i))
            names.append(decodeValue(name, name.size()));
    }
    return names;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Data &data = Loaded();

    // A raw line break would start new keys or sections of the file's own.
    QString oneLine = value;
    if (value.contains(u'\r') || value.contains(u'\n')) {
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
    }
    // Reading takes one pair of quotes off; another pair keeps a quoted name as it was typed.
    // (Quotes are ASCII, so the text's first and last characters are its first and last bytes.)
    const bool quoted = oneLine.size() >= 2 && (oneLine.front() == u'"' || oneLine.front() == u'\'') &&
                        oneLine.back() == oneLine.front();
    const qsizetype valueSize = oneLine.size() + (quoted ? 2 : 0); // in bytes, for ASCII
    const auto appendValue = [&oneLine, quoted](QByteArray &out) {
        if (quoted)
            out.append('"');
        appendUtf8(out, oneLine);
        if (quoted)
            out.append('"');
    };

    const Utf8Name sectionName(section);
    auto s = data.sectionIndex.constFind(Name{sectionName.Bytes()});
    if (s == data.sectionIndex.cend()) {
        if (Line *last = data.lastLineOfFile(); last && last->eol == Eol::None)
            last->eol = data.newLineEnd;
        Section &added = data.sections.emplace_back();
        added.hasHeader = true;
        added.header.text.reserve(section.size() + 2);
        appendUtf8(added.header.text.append('['), section);
        added.header.text.append(']');
        added.header.eol = data.newLineEnd;
        added.name = section.toUtf8();
        s = data.sectionIndex.insert(Name{added.name}, static_cast<qsizetype>(data.sections.size() - 1));
    }
    Section &target = data.sections[static_cast<size_t>(s.value())];

    const Utf8Name keyName(key);
    if (const auto k = data.keyIndex.constFind(KeyRef{s.value(), keyName.Bytes()});
        k != data.keyIndex.cend()) {
        Line &line = target.body[static_cast<size_t>(k.value().line)];
        // The file keeps its own spelling of the key and its blanks before the value.
        qsizetype prefix = line.eq + 1;
        if (!valueBytes(line).isEmpty())
            while (prefix < line.text.size() && isBlank(line.text[prefix]))
                ++prefix;
        QByteArray text;
        text.reserve(prefix + valueSize);
        appendValue(text.append(QByteArrayView(line.text).first(prefix)));
        line.text = std::move(text);
    } else {
        Line &before = target.body.empty() ? target.header : target.body.back();
        if (before.eol == Eol::None)
            before.eol = data.newLineEnd;
        Line &line = target.body.emplace_back();
        QByteArray keyBytes = key.toUtf8(); // owned: the index outlives this line's text
        line.text.reserve(keyBytes.size() + 1 + valueSize);
        appendValue(line.text.append(keyBytes).append('='));
        line.eq = keyBytes.size();
        line.eol = data.newLineEnd;
        data.keyIndex.insert(KeyRef{s.value(), std::move(keyBytes)},
                             KeyLine{static_cast<qsizetype>(target.body.size() - 1)});
    }
    data.changed = true;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

QByteArray TIniFile::Contents() const
{
    const Data &data = Loaded();
    qsizetype total = 0;
    const auto count = [&total](const Line &l) { total += l.text.size() + 2; };
    for (const Section &s : data.sections) {
        if (s.hasHeader)
            count(s.header);
        std::for_each(s.body.begin(), s.body.end(), count);
        std::for_each(s.trailer.begin(), s.trailer.end(), count);
    }
    if (total == 0)
        return {};
    // Copied straight into one buffer: appending line by line cost more than the copying.
    QByteArray out(total, Qt::Uninitialized);
    char *p = out.data();
    const auto add = [&p](const Line &l) {
        if (!l.text.isEmpty())
            std::memcpy(p, l.text.constData(), static_cast<size_t>(l.text.size()));
        p += l.text.size();
        for (const char c : eolBytes(l.eol))
            *p++ = c;
    };
    for (const Section &s : data.sections) {
        if (s.hasHeader)
            add(s.header);
        std::for_each(s.body.begin(), s.body.end(), add);
        std::for_each(s.trailer.begin(), s.trailer.end(), add);
    }
    out.truncate(p - out.constData());
    return out;
}

void TIniFile::UpdateFile()
{
    Data &data = Loaded();
    if (!data.changed)
        return;
    const auto fail = [this]() { return EIniFileException(FFileName + QStringLiteral(" に書き込めません")); };
    if (data.readFailed)
        throw fail();

    QByteArray tempPath;
    int fd = -1;
    try {
        const QByteArray target = resolveLinks(QFile::encodeName(FFileName));
        struct stat old;
        const bool exists = ::stat(target.constData(), &old) == 0;
        if (!exists && errno != ENOENT)
            throw PosixError();
        // Replacing by rename would get past a file this user may not write; refuse as a direct
        // write would.
        if (exists &&
            (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0))
            throw PosixError();

        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray dir = slash < 0    ? QByteArray(".")
                               : slash == 0 ? QByteArray("/")
                                            : target.left(slash);
        const QByteArray base = target.mid(slash + 1);
        for (int attempt = 0; fd < 0; ++attempt) {
            tempPath = (slash < 0 ? QByteArray() : target.left(slash + 1)) + '.' + base + '.' +
                       QByteArray::number(QRandomGenerator::global()->generate(), 36);
            fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && (errno != EEXIST || attempt > 100)) {
                tempPath.clear();
                throw PosixError();
            }
        }
        if (exists) {
            // Best effort, before the mode (a change of owner clears set-id bits): only root can
            // give the file back to its owner.
            [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                throw PosixError();
        }
        writeAll(fd, Contents());
        if (::fsync(fd) != 0)
            throw PosixError();
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0)
            throw PosixError();
        if (::rename(tempPath.constData(), target.constData()) != 0)
            throw PosixError();
        tempPath.clear();
        // The new file is in place; a directory that can't be synced loses nothing we could save.
        if (const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    } catch (const PosixError &) {
        if (fd >= 0)
            ::close(fd);
        if (!tempPath.isEmpty())
            ::unlink(tempPath.constData());
        throw fail();
    }
    data.changed = false;
}
