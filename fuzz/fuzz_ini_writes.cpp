// Random INI text, then random writes through TIniFile. Every line no write touched keeps its
// bytes, in order; every written key reads back, from memory and from the bytes the file would
// hold; and reading the rest of the file is not disturbed.

#include "FuzzSupport.h"
#include "settings/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QHash>
#include <QSet>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// Names the writes use. Some of them meet what real files hold, in other letter cases too.
const char *const SectionPool[] = {
    "Settings", "settings", "SETTINGS", "ComputerInfo1", "computerinfo1", "ComputerInfo2",
    "a",        "A",        "b",        "Ab c",          "設定",          "Ωmega"};
const char *const KeyPool[] = {
    "ComputerCount", "computercount", "ComputerName", "MacAddress", "MACADDRESS", "a", "A", "b",
    "x y",           "名前"};

// A name that starts with a letter and holds none of the characters that give lines their shape.
std::string MakeName(FuzzedDataProvider &in, const char *const *pool, std::size_t poolSize)
{
    if (in.ConsumeBool())
        return pool[in.ConsumeIntegralInRange<std::size_t>(0, poolSize - 1)];
    static const char letters[] = "abcxyzABCXYZ";
    static const char more[] = "abcXYZ019 _.-";
    std::string name(1, letters[in.ConsumeIntegralInRange<std::size_t>(0, sizeof letters - 2)]);
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < length; ++i)
        name += more[in.ConsumeIntegralInRange<std::size_t>(0, sizeof more - 2)];
    while (name.back() == ' ')
        name.pop_back();
    return name;
}

QByteArray AsciiLower(QByteArray bytes)
{
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return bytes;
}

QByteArray TrimBlanks(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t'))
        bytes.remove(0, 1);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.chop(1);
    return bytes;
}

// A line as the bytes up to its "\n" (a "\r" before it kept), and whether a "\n" ends it. A "\r"
// before "\n" is a CRLF line end, except where a last line that ended in "\r" gained a line end.
struct Line
{
    QByteArray raw;
    bool newline;
};

std::vector<Line> SplitLines(const QByteArray &bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', pos);
        if (nl < 0) {
            lines.push_back({bytes.sliced(pos), false});
            break;
        }
        lines.push_back({bytes.sliced(pos, nl - pos), true});
        pos = nl + 1;
    }
    return lines;
}

QByteArray WithoutCr(const QByteArray &raw)
{
    return raw.endsWith('\r') ? raw.chopped(1) : raw;
}

struct Write
{
    QByteArray section; // as the write spelled it
    QByteArray key;
    QString value;
};

struct Written
{
    QByteArray key; // spelling of the last write
    QByteArray sectionSpelling;
    QString value; // the last value written
};

// Whether after is before with only written keys' lines changed in place and only new section
// headers and key lines put in between. A search over (line of before, lines put in so far):
// at most two lines are put in per write, so it stays small.
class TAlignment
{
public:
    TAlignment(const std::vector<Line> &before, const std::vector<Line> &after,
               const std::vector<Write> &writes,
               const std::map<std::pair<QByteArray, QByteArray>, Written> &last)
        : B(before), A(after), MostInserted(2 * writes.size())
    {
        for (const Write &w : writes)
            Headers.insert('[' + w.section + ']');
        for (const auto &[id, w] : last) {
            const QByteArray stored = StoredBytes(w.value);
            // A key name written in several sections: its lines may hold any of their values.
            Values[id.second].insert(stored);
            for (const Write &any : writes) {
                if (AsciiLower(any.key) == id.second)
                    NewKeys.insert(any.key, id.second);
            }
        }
    }

    bool Holds() const
    {
        if (A.size() < B.size() || A.size() - B.size() > MostInserted)
            return false;
        const std::size_t slack = A.size() - B.size();
        std::vector<std::vector<char>> seen(B.size() + 1, std::vector<char>(slack + 1, 0));
        std::vector<std::pair<std::size_t, std::size_t>> todo{{0, 0}};
        while (!todo.empty()) {
            const auto [i, d] = todo.back();
            todo.pop_back();
            if (seen[i][d])
                continue;
            seen[i][d] = 1;
            if (i == B.size() && d == slack)
                return true;
            const std::size_t j = i + d;
            if (j >= A.size())
                continue;
            if (i < B.size() && (Same(i, j) || ChangedInPlace(i, j)))
                todo.emplace_back(i + 1, d);
            if (d < slack && Inserted(j))
                todo.emplace_back(i, d + 1);
        }
        return false;
    }

    // How a write's value stands in the file: one line, a quoted value guarded by another pair.
    static QByteArray StoredBytes(const QString &value)
    {
        QString oneLine = value;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        oneLine.replace(u'\r', u' ').replace(u'\n', u' ');
        QByteArray bytes = oneLine.toUtf8();
        if (bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') &&
            bytes.back() == bytes.front())
            bytes = '"' + bytes + '"';
        return bytes;
    }

private:
    // Only a last line without a line end may gain one (LF or CRLF), when something follows it.
    bool GainedEnd(std::size_t i, std::size_t j) const
    {
        return i + 1 == B.size() && !B[i].newline && A[j].newline;
    }
    bool Same(std::size_t i, std::size_t j) const
    {
        if (GainedEnd(i, j))
            return A[j].raw == B[i].raw || A[j].raw == B[i].raw + '\r';
        return A[j].raw == B[i].raw && A[j].newline == B[i].newline;
    }
    bool ChangedInPlace(std::size_t i, std::size_t j) const
    {
        if (A[j].newline != B[i].newline && !GainedEnd(i, j))
            return false;
        const bool crlf = B[i].newline && B[i].raw.endsWith('\r');
        if (crlf && !A[j].raw.endsWith('\r'))
            return false;
        QByteArray text = crlf ? B[i].raw.chopped(1) : B[i].raw;
        const qsizetype bom = i == 0 && text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const qsizetype eq = text.indexOf('=', bom);
        if (eq < 0)
            return false;
        const auto values = Values.constFind(AsciiLower(TrimBlanks(text.sliced(bom, eq - bom))));
        if (values == Values.cend())
            return false;
        // The line keeps its key as spelled, "=" and the blanks before the old value.
        const QByteArray kept = text.left(eq + 1);
        const QByteArray after = WithoutCr(A[j].raw);
        if (!after.startsWith(kept))
            return false;
        return HoldsValue(after.sliced(kept.size()), values.value());
    }
    // A value written over another keeps the blanks that stood before the old one.
    static bool HoldsValue(const QByteArray &rest, const QSet<QByteArray> &values)
    {
        for (const QByteArray &value : values) {
            if (rest.endsWith(value) && TrimBlanks(rest.chopped(value.size())).isEmpty())
                return true;
        }
        return false;
    }
    bool Inserted(std::size_t j) const
    {
        if (!A[j].newline)
            return false;
        const QByteArray text = WithoutCr(A[j].raw);
        if (Headers.contains(text))
            return true;
        const qsizetype eq = text.indexOf('=');
        const auto key = NewKeys.constFind(text.left(eq));
        return eq > 0 && key != NewKeys.cend() && HoldsValue(text.sliced(eq + 1), Values.value(key.value()));
    }

    const std::vector<Line> &B;
    const std::vector<Line> &A;
    const std::size_t MostInserted;
    QSet<QByteArray> Headers;
    QHash<QByteArray, QByteArray> NewKeys;      // key as a write spelled it -> lower case
    QHash<QByteArray, QSet<QByteArray>> Values; // lower-case key -> stored values
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::TScratchFile file("writes");
    static const fuzz::TScratchFile copy("writes-copy");
    FuzzedDataProvider in(data, size);
    const std::string text = in.ConsumeRandomLengthString(8192);
    const QByteArray before(text.data(), static_cast<qsizetype>(text.size()));
    file.Write(before);

    TIniFile ini(file.Path());
    const QStringList sectionsBefore = ini.ReadSections();

    std::vector<Write> writes;
    std::map<std::pair<QByteArray, QByteArray>, Written> last; // (lower section, lower key)
    const int count = in.ConsumeIntegralInRange(0, 12);
    for (int n = 0; n < count; ++n) {
        Write w;
        w.section = QByteArray::fromStdString(MakeName(in, SectionPool, std::size(SectionPool)));
        w.key = QByteArray::fromStdString(MakeName(in, KeyPool, std::size(KeyPool)));
        const std::string value = in.ConsumeRandomLengthString(3000);
        w.value = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
        ini.WriteString(QString::fromUtf8(w.section), QString::fromUtf8(w.key), w.value);
        Written &slot = last[{AsciiLower(w.section), AsciiLower(w.key)}];
        slot = {w.key, w.section, w.value};
        if (std::getenv("FUZZ_TRACE"))
            std::fprintf(stderr, "write [%s] %s = %s\n", w.section.constData(), w.key.constData(),
                         fuzz::Printable(w.value.toUtf8()).constData());
        writes.push_back(std::move(w));
    }
    const QByteArray after = ini.Contents();
    for (const auto &[id, w] : last) {
        const QString got = ini.ReadString(QString::fromUtf8(w.sectionSpelling), QString::fromUtf8(w.key),
                                           QStringLiteral("\x01missing"));
        FUZZ_CHECK(got == fuzz::ReadBack(w.value), "[%s] %s wrote %s, read %s", id.first.constData(),
                   id.second.constData(), fuzz::Printable(w.value.toUtf8()).constData(),
                   fuzz::Printable(got.toUtf8()).constData());
    }
    FUZZ_CHECK(TAlignment(SplitLines(before), SplitLines(after), writes, last).Holds(),
               "lines changed that no write touched:\nbefore %s\nafter  %s",
               fuzz::Printable(before).constData(), fuzz::Printable(after).constData());

    // The bytes as the file would hold them read back the same.
    copy.Write(after);
    const TIniFile reread(copy.Path());
    for (const auto &[id, w] : last) {
        const QString got = reread.ReadString(QString::fromUtf8(w.sectionSpelling), QString::fromUtf8(w.key),
                                              QStringLiteral("\x01missing"));
        FUZZ_CHECK(got == fuzz::ReadBack(w.value), "from disk [%s] %s wrote %s, read %s",
                   id.first.constData(), id.second.constData(), fuzz::Printable(w.value.toUtf8()).constData(),
                   fuzz::Printable(got.toUtf8()).constData());
    }
    // Sections only gain names, in order.
    const QStringList sectionsAfter = reread.ReadSections();
    FUZZ_CHECK(sectionsAfter.mid(0, sectionsBefore.size()) == sectionsBefore,
               "sections before the writes changed");
    return 0;
}
