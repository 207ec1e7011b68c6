/*
 * Tests the settings file that holds the computer list. They cover where the file lives, MAC text
 * in both directions, how a load reads counts, entry sections, hand-edited files and encodings,
 * and how a save keeps lines it doesn't write. They also check that a save refuses files changed
 * since the load, too large or not regular, clears its own temporaries, and how the stamp's hash
 * and the per-file instance key behave. Most tests use the SettingsTest fixture, whose Path()
 * names a file in a fresh temporary directory; a few go through an in-memory store. The stamp a
 * load or save returns is handed to the next save, which compares it with the file as it is now.
 */
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "SettingsTestSupport.h"
#include "core/ComputerList.h"
#include "core/Errors.h"
#include "tests/support/LegacyCodePage.h"
#include "tests/support/MemoryFileStore.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <cwctype>
#include <fstream>
#include <sstream>

using namespace std::string_literals;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

#ifdef _WIN32
// Only the instance-key test reads this, to check that a path differing in letter case gives the
// same key on Windows.
constexpr bool OnWindows = true;
#else
constexpr bool OnWindows = false;
#endif

// A list that refuses the row after `capacity` rows, as a full list control does.
class TLimitedList : public TMemoryComputerList
{
public:
    // capacity is how many rows the list accepts; the Append after them throws.
    explicit TLimitedList(int capacity) : FCapacity(capacity) {}
    void Append(const std::string &text, std::unique_ptr<TComputerInfo> record) override
    {
        // The check runs before the base Append, so exactly capacity rows are kept and the ones
        // already added stay when the throw ends a load.
        if (Count() >= FCapacity)
            throw EOutOfResources();
        TMemoryComputerList::Append(text, std::move(record));
    }

private:
    const int FCapacity;
};

using SettingsTest = TempDirTest;

// ---- Where the file lives ----

class PathRule : public ::testing::TestWithParam<PathCase>
{};

// ExpectPathRule takes a directory and a program path and checks the settings path built from
// them.
TEST_P(PathRule, NamesTheFile)
{
    ExpectPathRule(GetParam());
}

// Only the text after the last dot of the program's file name is replaced by ".INI", and a name
// with none gains it. A dot in a directory name is no extension. The file always goes in the given
// directory, even "/", where it becomes "/pellmora.INI".
INSTANTIATE_TEST_SUITE_P(
    Table, PathRule,
    ::testing::Values(
        PathCase{"extension replaced", "/home/u", "/opt/bin/netwake.exe", "/home/u/netwake.INI"},
        PathCase{"only the last dot", "/home/u", "/opt/bin/net.wake.exe", "/home/u/net.wake.INI"},
        PathCase{"no extension", "/home/u", "/opt/bin/netwake", "/home/u/netwake.INI"},
        PathCase{"dot in a directory only", "/w", "/opt/v1.2/pellmora", "/w/pellmora.INI"},
        PathCase{"bare name", "/w", "pellmora", "/w/pellmora.INI"},
        PathCase{"root directory", "/", "/usr/bin/pellmora", "/pellmora.INI"}),
    RowName());

// The working directory is restored before the check, so a failing expectation leaves the process
// where it was. The expected name comes from this test binary, tst_settings, and the directory is
// compared in canonical form.
TEST_F(SettingsTest, CurrentPathUsesWorkingDirectoryAndProgramName)
{
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(FDir.Path());
    const std::filesystem::path current = CurrentSettingsFilePath();
    std::filesystem::current_path(before);
    EXPECT_EQ(current, std::filesystem::canonical(FDir.Path()) / "tst_settings.INI");
}

// ---- MAC text ----

struct MacCase
{
    const char *name;
    // Bytes of the address; no bytes and seven bytes are rows too, so the length is not fixed at
    // six.
    TBytes mac;
    std::string text;
};

class MacToHex : public ::testing::TestWithParam<MacCase>
{};

// The second call writes into a buffer already holding 32 hex digits, longer than any row's
// result. Its result shows the buffer is replaced whole, not only overwritten up to the new text's
// length.
TEST_P(MacToHex, Writes)
{
    EXPECT_EQ(MacToHexString(GetParam().mac), GetParam().text);
    // Into a buffer an earlier, longer address left text in.
    std::string buffer = "00112233445566778899AABBCCDDEEFF";
    EXPECT_EQ(MacToHexString(GetParam().mac, buffer), GetParam().text);
}

// Each byte becomes two upper-case hex digits with no separator, for any byte count; "no bytes"
// gives empty text.
INSTANTIATE_TEST_SUITE_P(Table, MacToHex,
                         ::testing::Values(MacCase{"six bytes", ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s),
                                                   "001B213A4F5C"},
                                           MacCase{"no bytes", {}, ""},
                                           MacCase{"seven bytes, zeros", TBytes(7, 0), "00000000000000"},
                                           MacCase{"high bytes", ToBytes("\xFF\xA0"), "FFA0"}),
                         RowName());

class HexToMac : public ::testing::TestWithParam<MacCase>
{};

// The first check compares hex text, so a failure shows readable digits; the second compares the
// bytes themselves, which also catches a length difference.
TEST_P(HexToMac, Reads)
{
    SCOPED_TRACE(GetParam().name);
    EXPECT_EQ(MacToHexString(HexStringToMac(GetParam().text)), MacToHexString(GetParam().mac));
    EXPECT_EQ(HexStringToMac(GetParam().text), GetParam().mac);
}

// The six-byte address every separator form must read back as.
const TBytes Six = ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s);

// Digits are taken in pairs, counted in UTF-16 units. "00:1B-21:3A:4F:5C" is no known form, so it
// pairs as "00", ":1", "B-", "21", ":3", "A:", "4F", ":5", and a pair with a non-hex digit gives
// 00; the lone "C" is dropped, giving 00 00 00 21 00 00 4F 00. "0G1F" gives 00 1F. "éé0A" gives 00
// 0A, since "éé" is one pair of two characters. An emoji, two UTF-16 units, is one pair alone.
INSTANTIATE_TEST_SUITE_P(
    Table, HexToMac,
    ::testing::Values(
        MacCase{"upper case", Six, "001B213A4F5C"}, MacCase{"lower case", Six, "001b213a4f5c"},
        MacCase{"odd length drops the last digit", TBytes(Six.begin(), Six.begin() + 5), "001B213A4F5"},
        MacCase{"seven bytes", ToBytes("\x00\x1B\x21\x3A\x4F\x5C\x6D"s), "001B213A4F5C6D"},
        MacCase{"empty", {}, ""}, MacCase{"one digit", {}, "A"}, MacCase{"colons", Six, "00:1B:21:3a:4f:5c"},
        MacCase{"dashes", Six, "00-1B-21-3A-4F-5C"}, MacCase{"dotted groups", Six, "001b.213A.4F5C"},
        MacCase{"mixed separators are not a form", ToBytes("\x00\x00\x00\x21\x00\x00\x4F\x00"s),
                "00:1B-21:3A:4F:5C"},
        MacCase{"five colon pairs are not a form", ToBytes("\x00\x00\x00\x21\x00\x00\x4F"s),
                "00:1B:21:3A:4F"},
        MacCase{"non-hex pair gives zero", ToBytes("\x00\x00\x5C"s), "00ZZ5C"},
        MacCase{"half-hex pair gives zero", ToBytes("\x00\x1F"s), "0G1F"},
        MacCase{"blank inside", TBytes(2, 0), "00 1B"},
        MacCase{"characters, not bytes", TBytes{0x00, 0x0A},
                "\xC3\xA9\xC3\xA9"
                "0A"},
        MacCase{"a character past U+FFFF counts twice", TBytes{0x00, 0x0A},
                "\xF0\x9F\x98\x80"
                "0A"}),
    RowName());

// ---- Loads ----

struct LoadCase
{
    const char *name;
    const char *file;
    TRows expected;
};

class LoadRows : public ::testing::TestWithParam<LoadCase>
{};

// LoadedRows loads the named data file into "name|MAC" rows for comparison.
TEST_P(LoadRows, FromDataFile)
{
    SCOPED_TRACE(GetParam().name);
    EXPECT_EQ(LoadedRows(DataFile(GetParam().file)), GetParam().expected);
}

// In the sparse file the count is 3 but entry 2 has no section, so its row loads as "|", empty
// name and MAC, in its place. "no mac key" loads with an empty MAC as well.
INSTANTIATE_TEST_SUITE_P(Table, LoadRows,
                         ::testing::Values(LoadCase{"count 3, entries 1 and 3 stored",
                                                    "load-sparse.ini",
                                                    {"First|001B213A4F5C", "|", "Third|0A0B0C0D0E0F"}},
                                           LoadCase{"letter case and order",
                                                    "load-letter-case.ini",
                                                    {"Office PC|001B213A4F5C", "NAS|00E04C680001"}},
                                           LoadCase{"MAC text forms",
                                                    "load-mac-forms.ini",
                                                    {"odd|001B213A4F", "seven|001B213A4F5C6D",
                                                     "colons|001B213A4F5C", "empty|", "no mac key|",
                                                     "dots|001B213A4F5C"}}),
                         RowName());

// Hand-edited files as Windows reads them; a save keeps every line it does not write, line ends too.
struct HandEditedCase
{
    const char *name;
    std::string file;
    TRows expected;
    // The exact bytes expected on disk; lines the save doesn't write keep their own line ends.
    std::string saved; // after a save of the loaded rows
};

class LoadHandEdited : public SettingsTest, public ::testing::WithParamInterface<HandEditedCase>
{};

// The rows are saved unchanged, so the saved bytes show only what the save adds or rewrites. The
// reload at the end shows the saved file still gives the same rows.
TEST_P(LoadHandEdited, LoadsAndSavesInPlace)
{
    const HandEditedCase &c = GetParam();
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFile(Path(), c.file));
    TMemoryComputerList list;
    LoadComputers(list, Path());
    EXPECT_EQ(Rows(list), c.expected);
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()), c.saved);
    EXPECT_EQ(LoadedRows(Path()), c.expected);
}

// A value ends at its first NUL, and the save writes it back without what followed. A ^Z ends the
// file's text and the save drops it. Keys the save adds follow the line-end form of the lines
// around them. In "blank before a NUL", "1 \0" gives no count, so nothing loads and the save
// writes ComputerCount=0 while ComputerInfo1 stays as it was. A UTF-16 LE file comes back byte for
// byte.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadHandEdited,
    ::testing::Values(
        HandEditedCase{
            "CR-only line ends",
            "; mine\r[Settings]\rComputerCount=1\r[ComputerInfo1]\rComputerName=A\rMacAddress=0A0B0C0D0E0F\r",
            {"A|0A0B0C0D0E0F"},
            "; "
            "mine\r[Settings]\rComputerCount=1\r[ComputerInfo1]\rComputerName=A\rMacAddress=0A0B0C0D0E0F\r"},
        HandEditedCase{
            "CR CR LF line ends",
            "[Settings]\r\r\nComputerCount=1\r\r\n[ComputerInfo1]\r\r\nComputerName=A\r\r\n",
            {"A|"},
            "[Settings]\r\r\nComputerCount=1\r\r\n[ComputerInfo1]\r\r\nComputerName=A\rMacAddress=\r\r\n"},
        HandEditedCase{
            "^Z at the end of the file",
            "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=A\x1a",
            {"A|"},
            "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=A\r\nMacAddress=\r\n"},
        HandEditedCase{"count followed by ^Z",
                       "[Settings]\nComputerCount=1\x1a",
                       {"|"},
                       "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=\nMacAddress=\n"},
        HandEditedCase{
            "NUL after a name",
            "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=PC\0junk\nMacAddress=0A0B0C0D0E0F\0FF\n"s,
            {"PC|0A0B0C0D0E0F"},
            "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=PC\nMacAddress=0A0B0C0D0E0F\n"},
        // Windows takes the blanks off before the NUL cuts the value: "1 " is no count.
        HandEditedCase{"blank before a NUL in the count",
                       "[Settings]\nComputerCount=1 \0\n[ComputerInfo1]\nComputerName=A\n"s,
                       {},
                       "[Settings]\nComputerCount=0\n[ComputerInfo1]\nComputerName=A\n"},
        // A header's name ends at its first "]", or at the line's end without one; the save writes
        // into the sections so named.
        HandEditedCase{"header without ]",
                       "[Settings\nComputerCount=1\n[ComputerInfo1]\nComputerName=A\n",
                       {"A|"},
                       "[Settings\nComputerCount=1\n[ComputerInfo1]\nComputerName=A\nMacAddress=\n"},
        HandEditedCase{"comments after headers ending in ] and holding brackets",
                       "[Settings] ;]\nComputerCount=2\n[ComputerInfo1] ; [2F]\nComputerName=A\n"
                       "[ComputerInfo2\nMacAddress=0B\n",
                       {"A|", "|0B"},
                       "[Settings] ;]\nComputerCount=2\n[ComputerInfo1] ; [2F]\nComputerName=A\nMacAddress=\n"
                       "[ComputerInfo2\nMacAddress=0B\nComputerName=\n"},
        // 転 is 93 5D in Shift-JIS: that 5D closes no header.
        HandEditedCase{
            "Shift-JIS comment after a header",
            "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1] ; \x93\x5D\x91\x97\r\nComputerName=A\r\n",
            {"A|"},
            "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1] ; \x93\x5D\x91\x97\r\nComputerName=A\r\n"
            "MacAddress=\r\n"},
        HandEditedCase{
            "UTF-16 LE",
            Utf16File(u"[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=会議室\r\n"
                      u"MacAddress=0A0B0C0D0E0F\r\n"),
            {"会議室|0A0B0C0D0E0F"},
            Utf16File(u"[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=会議室\r\n"
                      u"MacAddress=0A0B0C0D0E0F\r\n")}),
    RowName());

// A file in UTF-16 with its byte order mark, as Notepad saves "Unicode", loads, and a save of a
// changed list keeps it UTF-16: the lines it doesn't write byte for byte, the new ones in UTF-16 too.
class Utf16RoundTrip : public SettingsTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(Utf16RoundTrip, SavesAChangedListInUtf16)
{
    // Each row runs the same text once as little endian and once as big endian.
    const bool bigEndian = GetParam();
    // The kept lines hold a lone high surrogate, D800, which is no valid character; it must still
    // come back unchanged.
    const std::u16string kept = u"; メモ \xD800 kept\r\n[Other]\r\nk=v\r\n";
    // The last line has no line end, so the save must add CRLF before the new entry it writes
    // after it.
    ASSERT_TRUE(WriteFile(Path(), Utf16File(kept + u"[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\n"
                                                   u"ComputerName=会議室のPC\r\nMacAddress=001B213A4F5C\r\n"
                                                   u"[ComputerInfo2]\r\nComputerName=NAS\r\n"
                                                   u"MacAddress=00E04C680001",
                                            bigEndian)));
    TMemoryComputerList list;
    LoadComputers(list, Path());
    ASSERT_EQ(Rows(list), (TRows{"会議室のPC|001B213A4F5C", "NAS|00E04C680001"}));

    // Both the stored record and the row's text get the new name, so list and record agree. The
    // emoji past U+FFFF must be written as a surrogate pair.
    list.Record(0)->ComputerName = "Café \U0001F600";
    list.SetRowText(0, "Café \U0001F600");
    // The third entry's section doesn't exist yet, so the save must append it and raise
    // ComputerCount from 2 to 3.
    list.Add("新しいPC", ToBytes("\x0A\x0B\x0C\x0D\x0E\x0F"s));
    SaveComputers(list, Path());
    // Everything before [Settings] is unchanged; entry 2's last line gains "\r\n", and the new
    // lines are UTF-16 in the same byte order.
    EXPECT_EQ(ReadFile(Path()),
              Utf16File(kept + u"[Settings]\r\nComputerCount=3\r\n[ComputerInfo1]\r\n"
                               u"ComputerName=Café \U0001F600\r\nMacAddress=001B213A4F5C\r\n"
                               u"[ComputerInfo2]\r\nComputerName=NAS\r\n"
                               u"MacAddress=00E04C680001\r\n[ComputerInfo3]\r\n"
                               u"ComputerName=新しいPC\r\nMacAddress=0A0B0C0D0E0F\r\n",
                        bigEndian));
    EXPECT_EQ(LoadedRows(Path()),
              (TRows{"Café \U0001F600|001B213A4F5C", "NAS|00E04C680001", "新しいPC|0A0B0C0D0E0F"}));
}

// Rows are named by byte order, since a bool has no printable name.
INSTANTIATE_TEST_SUITE_P(ByteOrders, Utf16RoundTrip, ::testing::Values(false, true),
                         [](const auto &row) { return row.param ? "big_endian" : "little_endian"; });

struct CountFormCase
{
    // The value text exactly as written after "ComputerCount=", blanks and quotes included.
    std::string count;
    int expected;
};

// The count is shown in quotes so an empty or blank count is visible in a failure report.
void PrintTo(const CountFormCase &row, std::ostream *os)
{
    *os << '"' << row.count << '"';
}

class LoadCountForms : public SettingsTest, public ::testing::WithParamInterface<CountFormCase>
{};

// Two entries are always stored; only the count's written form decides how many load, capped at
// the two.
TEST_P(LoadCountForms, ReadsEntries)
{
    SCOPED_TRACE("\"" + GetParam().count + "\"");
    ASSERT_TRUE(
        WriteFile(Path(), "[Settings]\nComputerCount=" + GetParam().count +
                              "\n[ComputerInfo1]\nComputerName=a\n[ComputerInfo2]\nComputerName=b\n"));
    EXPECT_EQ(static_cast<int>(LoadedRows(Path()).size()), GetParam().expected);
}

// A count may be plain, "0x" or "$" hex, signed with "+", padded with blanks or in single quotes.
// A negative count, a word, an empty value, 2147483648 (one past INT_MAX) and 0 load nothing. Each
// test name ends in the row's index.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadCountForms,
    ::testing::Values(CountFormCase{"2", 2}, CountFormCase{"0x2", 2}, CountFormCase{"$2", 2},
                      CountFormCase{"+2", 2}, CountFormCase{" 2 ", 2}, CountFormCase{"'2'", 2},
                      CountFormCase{"-1", 0}, CountFormCase{"two", 0}, CountFormCase{"", 0},
                      CountFormCase{"2147483648", 0}, CountFormCase{"0", 0}),
    [](const auto &p) { return TestName("count " + p.param.count + " " + std::to_string(p.index)); });

struct BoundCase
{
    const char *name;
    int count;
    // Entry numbers that get a section with a ComputerName key.
    std::vector<int> stored;
    // The number of rows the load must give.
    int expected;
};

class LoadBoundTest : public SettingsTest, public ::testing::WithParamInterface<BoundCase>
{};

// Each stored entry i gets the name "n" followed by i.
TEST_P(LoadBoundTest, Limits)
{
    const BoundCase &c = GetParam();
    SCOPED_TRACE(c.name);
    std::string text = "[Settings]\nComputerCount=" + std::to_string(c.count) + "\n";
    for (int i : c.stored)
        text += "[ComputerInfo" + std::to_string(i) + "]\nComputerName=n" + std::to_string(i) + "\n";
    // Headers whose numbers are 0, have a leading zero or plus sign, or are not digits at all:
    // none of them may count as an entry or raise the bound.
    text += "[ComputerInfo0]\n[ComputerInfo09999]\n[ComputerInfo+9999]\n[ComputerInfoX]\n"; // not entries
    ASSERT_TRUE(WriteFile(Path(), text));

    const TRows loaded = LoadedRows(Path());
    // The number of rows is the bound the load chose; entries without a section within it load as
    // "|".
    ASSERT_EQ(static_cast<int>(loaded.size()), c.expected);
    for (int i : c.stored) {
        // Only stored entries within the bound are checked at their place; one past it, such as
        // entry 3 when the count is 2, must not load.
        if (i <= c.expected) {
            EXPECT_EQ(loaded[static_cast<std::size_t>(i - 1)], "n" + std::to_string(i) + "|");
        }
    }
}

// A count up to the bound loads exactly that many rows, and a negative count none. A huge count is
// cut to the highest stored entry reached, but never below MinLoadBound: {1, 3000} loads 3000
// rows, {1, 2} loads MinLoadBound. An entry beyond a gap wider than MaxMissingEntries is not
// reached, so entry INT_MAX alone leaves the bound at MinLoadBound. The gap from 1 to 5000 is
// crossed, giving 5001. A count of MinLoadBound + 1 with only entry 1 is cut to MinLoadBound.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadBoundTest,
    ::testing::Values(BoundCase{"small count, fewer stored", 5, {1, 2}, 5},
                      BoundCase{"small count, more stored", 2, {1, 2, 3}, 2},
                      BoundCase{"huge count, few stored", INT_MAX, {1, 2}, MinLoadBound},
                      BoundCase{"huge count, high entry stored", INT_MAX, {1, 3000}, 3000},
                      BoundCase{"huge count, entry beyond a wide gap",
                                INT_MAX,
                                {1, 2, MaxMissingEntries + 10},
                                MinLoadBound},
                      BoundCase{"huge count, lone entry 2147483647", INT_MAX, {1, INT_MAX}, MinLoadBound},
                      BoundCase{"huge count, entries past a narrow gap", INT_MAX, {1, 5000, 5001}, 5001},
                      BoundCase{"count at the floor", MinLoadBound + 1, {1}, MinLoadBound},
                      BoundCase{"negative", -5, {1}, 0}),
    RowName());

// Which section of a number a load reads, and which headers count as stored entries for the bound:
// the first section of a name wins, in any order, and a header without keys stores nothing.
struct EntrySectionCase
{
    const char *name;
    // Text appended after the Settings section; it may hold any number of sections.
    std::string sections; // after "[Settings]\nComputerCount=<count>\n"
    int count;
    TRows expected;
};

class LoadEntrySections : public SettingsTest, public ::testing::WithParamInterface<EntrySectionCase>
{};

TEST_P(LoadEntrySections, ReadsTheFirstOfEachName)
{
    const EntrySectionCase &c = GetParam();
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        WriteFile(Path(), "[Settings]\nComputerCount=" + std::to_string(c.count) + "\n" + c.sections));
    EXPECT_EQ(LoadedRows(Path()), c.expected);
}

// Sections with no keys for numbers from through to, both included; from greater than to gives
// empty text.
std::string BareHeaders(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "[ComputerInfo" + std::to_string(i) + "]\n";
    return text;
}

// rows must be at least 1: the first row is as given and the rest are "|", as entries with no keys
// load.
TRows NamedThenEmpty(const std::string &first, int rows)
{
    TRows out(static_cast<std::size_t>(rows), "|");
    out[0] = first;
    return out;
}

// A later section of the same number is ignored even in other letter case, and a bare first
// section hides a later one with keys. Key names match in any case, the first of a name wins, and
// blanks around a value are trimmed: "computername = a " gives "a". Bare headers up to
// MinLoadBound + 2000 leave the bound at MinLoadBound. One stored key at MinLoadBound + 2000
// raises the bound to it, though every header between is bare.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadEntrySections,
    ::testing::Values(
        EntrySectionCase{"out of order",
                         "[ComputerInfo2]\nComputerName=b\n[ComputerInfo1]\nComputerName=a\nMacAddress=0A\n",
                         2,
                         {"a|0A", "b|"}},
        EntrySectionCase{"a later section of the same name is ignored",
                         "[ComputerInfo1]\nComputerName=a\n[computerinfo1]\nComputerName=x\nMacAddress=0B\n",
                         1,
                         {"a|"}},
        EntrySectionCase{"a bare first section hides a later one",
                         "[ComputerInfo1]\n[ComputerInfo1]\nComputerName=x\n",
                         1,
                         {"|"}},
        EntrySectionCase{"first key of a name wins, keys of any case",
                         "[ComputerInfo1]\ncomputername = a \nComputerName=b\nMACADDRESS=0C\n",
                         1,
                         {"a|0C"}},
        EntrySectionCase{"bare headers do not stretch the bound",
                         "[ComputerInfo1]\nComputerName=a\n" + BareHeaders(2, MinLoadBound + 2000), INT_MAX,
                         NamedThenEmpty("a|", MinLoadBound)},
        EntrySectionCase{"stored entries past bare headers still load",
                         "[ComputerInfo1]\nComputerName=a\n" + BareHeaders(2, MinLoadBound + 1999) +
                             "[ComputerInfo" + std::to_string(MinLoadBound + 2000) + "]\nMacAddress=01\n",
                         INT_MAX,
                         [] {
                             TRows rows = NamedThenEmpty("a|", MinLoadBound + 2000);
                             // The last entry stores only a MAC, so its row has an empty name.
                             rows.back() = "|01";
                             return rows;
                         }()}),
    RowName());

// Through a store in memory, a load and a save read and write its files alone, with the same
// rules: a file changed since the load is refused, one over the limit is neither read nor written.
TEST(SettingsStoreTest, LoadAndSaveGoThroughTheStore)
{
    TMemoryFileStore store;
    const std::filesystem::path path = "/nowhere/pellmora.INI";
    store.Put(path,
              "; mine\n[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=A\nMacAddress=0A0B\n");
    TMemoryComputerList list;
    // The load through the store returns the stamp the save below checks.
    TSettingsStamp stamp = LoadComputers(list, path, store);
    EXPECT_EQ(Rows(list), TRows{"A|0A0B"});
    list.Add("B", TBytes(2, 0x01));
    // The save's stamp replaces the load's, so a later save is compared with what this save wrote.
    stamp = SaveComputers(list, path, store, stamp);
    EXPECT_EQ(store.Get(path),
              "; mine\n[Settings]\nComputerCount=2\n[ComputerInfo1]\nComputerName=A\nMacAddress=0A0B\n"
              "[ComputerInfo2]\nComputerName=B\nMacAddress=0101\n");
    // The store's path has nothing on disk: all reads and writes stayed in memory.
    EXPECT_FALSE(std::filesystem::exists(path));

    // A change in the store after that stamp makes the save throw ESettingsChanged and leaves the
    // store's bytes as they are.
    store.Put(path, "[Settings]\nComputerCount=0\n");
    EXPECT_THROW(SaveComputers(list, path, store, stamp), ESettingsChanged);
    EXPECT_EQ(store.Get(path), "[Settings]\nComputerCount=0\n");

    // One byte over MaxSettingsFileBytes: the load throws EIniFileTooLarge, and a save with no
    // stamp throws EIniFileException and leaves the file at its size.
    store.Put(path, std::string(static_cast<std::size_t>(MaxSettingsFileBytes) + 1, '\n'));
    TMemoryComputerList none;
    EXPECT_THROW(LoadComputers(none, path, store), EIniFileTooLarge);
    EXPECT_THROW(SaveComputers(list, path, store), EIniFileException);
    EXPECT_EQ(store.Get(path)->size(), static_cast<std::size_t>(MaxSettingsFileBytes) + 1);
}

// A save never writes a file the next load would refuse: it fails first, leaving the file as it was.
TEST_F(SettingsTest, SaveRefusesAFileTooLargeToLoad)
{
    const std::string head = "[Settings]\nComputerCount=0\n; ";
    // The file is exactly MaxSettingsFileBytes long: head, then MaxSettingsFileBytes - head.size()
    // - 1 of 'x', then the newline. A load accepts it, but any added entry would push the save
    // past the limit.
    std::string text =
        head + std::string(static_cast<std::size_t>(MaxSettingsFileBytes) - head.size() - 1, 'x');
    text += '\n';
    ASSERT_TRUE(WriteFile(Path(), text));
    TMemoryComputerList list;
    const TSettingsStamp stamp = LoadComputers(list, Path());
    list.Add("NAS", TBytes(6, 0x02));
    try {
        SaveComputers(list, Path(), stamp);
        ADD_FAILURE() << "the save reported success";
    } catch (const EIniFileException &e) {
        // The message names the file and the 64 MiB limit; the class is the plain write failure,
        // not the too-large one.
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません (64 MiB を超えます)");
        EXPECT_STREQ(e.ClassName(), "EIniFileException");
    }
    // Compared with == inside EXPECT_TRUE, so a failure doesn't print two 64 MiB strings.
    EXPECT_TRUE(ReadFile(Path()) == text);
    // The failed save leaves no temporary file beside the settings file.
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
    // A file of the largest size a load reads is still written.
    TMemoryComputerList none;
    // An empty list with count 0 writes the same bytes, so a file of exactly the largest size a
    // load reads is saved, not refused.
    SaveComputers(none, Path(), LoadComputers(none, Path()));
    EXPECT_EQ(ReadFile(Path()).size(), text.size());
}

// A file the load could not even open (Windows: held open without sharing) tells nothing of a
// change since; once the user chose to replace it, the save replaces it without a second question.
TEST_F(SettingsTest, ReplaceOfAFileTheLoadCouldNotOpenAsksNothingMore)
{
    ASSERT_TRUE(WriteFile(Path(), "[Settings]\nComputerCount=0\n"));
    // A stamp that only says a file existed at the load, with its other fields left at their
    // defaults.
    TSettingsStamp unopened;
    unopened.known = true;
    unopened.existed = true;
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    // In Replace mode the save writes the list over the file without ESettingsChanged.
    SaveComputers(list, Path(), unopened, TSaveMode::Replace);
    EXPECT_EQ(LoadedRows(Path()), TRows{"NAS|020202020202"});
}

TEST_F(SettingsTest, LoadShiftJisFileFromWindows)
{
    // The expected rows are in Shift-JIS, so the test is skipped unless the legacy code page is
    // Shift-JIS.
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    // Each expected line is a name, a tab and MAC text with blanks between the digits. Lines
    // without a tab are skipped, and the blanks are removed to match the "name|MAC" rows.
    std::istringstream expectedFile(ReadFile(DataFile("windows-shift-jis.expected.txt")));
    TRows expected;
    for (std::string line; std::getline(expectedFile, line);) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        std::string mac = line.substr(tab + 1);
        std::erase(mac, ' ');
        expected.push_back(line.substr(0, tab) + '|' + mac);
    }
    // A guard against a data file whose lines parse into the wrong number of rows.
    ASSERT_EQ(expected.size(), 3u);

    std::filesystem::copy_file(DataFile("windows-shift-jis.INI"), Path());
    TMemoryComputerList list;
    LoadComputers(list, Path());
    EXPECT_EQ(Rows(list), expected);

    // A file of Shift-JIS stays Shift-JIS on every system: it comes back as Windows wrote it.
    SaveComputers(list, Path());
    // The saved file equals the data file byte for byte: neither the names nor the line ends
    // change.
    EXPECT_EQ(ReadFile(Path()), ReadFile(DataFile("windows-shift-jis.INI")));
    EXPECT_EQ(LoadedRows(Path()), expected);
}

TEST_F(SettingsTest, LoadAppendsAndCreatesNoFile)
{
    TMemoryComputerList list;
    list.Add("kept", TBytes(6, 0x01));
    // With no file, the load leaves the row already in the list and creates no file.
    LoadComputers(list, Path());
    EXPECT_EQ(Rows(list), TRows{"kept|010101010101"});
    EXPECT_FALSE(std::filesystem::exists(Path()));

    std::filesystem::copy_file(DataFile("load-letter-case.ini"), Path());
    const std::string before = ReadFile(Path());
    // A load appends after the list's existing rows instead of clearing them, and leaves the
    // file's bytes untouched.
    LoadComputers(list, Path());
    EXPECT_EQ(Rows(list), (TRows{"kept|010101010101", "Office PC|001B213A4F5C", "NAS|00E04C680001"}));
    EXPECT_EQ(ReadFile(Path()), before);
}

TEST_F(SettingsTest, FailedLoadKeepsEarlierRows)
{
    std::filesystem::copy_file(DataFile("load-mac-forms.ini"), Path());
    TLimitedList list(2);
    // TLimitedList(2) refuses the third row. The two rows appended before the throw stay in the
    // list.
    EXPECT_THROW(LoadComputers(list, Path()), EOutOfResources);
    EXPECT_EQ(Rows(list), (TRows{"odd|001B213A4F", "seven|001B213A4F5C6D"}));
}

// ---- Saves ----

TEST_F(SettingsTest, SaveNewFileAsWindowsWrites)
{
    TMemoryComputerList list;
    list.Add("Office PC", ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    list.Add("NAS", ToBytes("\x00\xE0\x4C\x68\x00\x01"s));
    SaveComputers(list, Path());
    // A new file must match the expected data file after AsNewFileEnds is applied to it.
    EXPECT_EQ(ReadFile(Path()), AsNewFileEnds(ReadFile(DataFile("new-two-computers.expected.ini"))));
}

// How a name is stored: in the ANSI code page (here CP932) on Windows where that loses nothing and
// reads back as the same name, else as UTF-8; always UTF-8 on POSIX. It reads back either way.
struct StoredNameCase
{
    const char *name;
    std::string text;
    // Empty in rows where even Windows must fall back to UTF-8.
    std::string ansi; // its CP932 bytes when Windows stores those, else empty: UTF-8
};

class StoredName : public SettingsTest, public ::testing::WithParamInterface<StoredNameCase>
{};

TEST_P(StoredName, WrittenAsTheSystemStoresItAndReadBack)
{
    const StoredNameCase &c = GetParam();
    // Skipped only where names are stored in the ANSI code page and that code page isn't
    // Shift-JIS; where StoresAnsi is false, every row runs.
    if (StoresAnsi && !LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    TMemoryComputerList list;
    list.Add(c.text, ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    SaveComputers(list, Path());
    // The CP932 bytes only where the system stores ANSI and the row gives them, else the UTF-8
    // text itself.
    const std::string stored = StoresAnsi && !c.ansi.empty() ? c.ansi : c.text;
    // The name is looked for as a whole line, from the line end before it to the one after.
    EXPECT_NE(ReadFile(Path()).find(AsNewFileEnds("\nComputerName=" + stored + "\n")), std::string::npos);
    EXPECT_EQ(LoadedRows(Path()), TRows{c.text + "|001B213A4F5C"});
}

// Empty ansi rows stay UTF-8 even on Windows: CP932 bytes that would also read as valid UTF-8, a
// letter CP932 lacks even beside Japanese it has, the wave dash, and a character outside the BMP.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredName,
    ::testing::Values(StoredNameCase{"ASCII", "Office PC", "Office PC"},
                      StoredNameCase{"Japanese", "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4\xE3\x81\xAEPC",
                                     "\x89\xEF\x8B\x63\x8E\xBA\x82\xCCPC"},
                      StoredNameCase{"lone half-width katakana", "\xEF\xBD\xB1", "\xB1"},
                      // "ﾂｱ" is C2 B1 in CP932, which is UTF-8 for "±": stored so, it would read back as "±".
                      StoredNameCase{"CP932 bytes that are valid UTF-8", "\xEF\xBE\x82\xEF\xBD\xB1", ""},
                      StoredNameCase{"letter outside CP932", "Caf\xC3\xA9", ""},
                      StoredNameCase{"Japanese beside a letter outside CP932",
                                     "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4 Caf\xC3\xA9", ""},
                      // CP932 has no U+301C; its 81 60 reads as U+FF5E, so a best fit would change the name.
                      StoredNameCase{"wave dash",
                                     "10\xE3\x80\x9C"
                                     "20",
                                     ""},
                      StoredNameCase{"outside the BMP", "PC \xF0\x9F\x98\x80", ""}),
    RowName());

TEST_F(SettingsTest, SaveThenLoadGivesSameRows)
{
    TMemoryComputerList list;
    // 2045 'n' bytes plus the two-byte é make 2,047 bytes, which load back whole.
    const std::string longest = std::string(2045, 'n') + "\xC3\xA9"; // 2,047 bytes of UTF-8
    list.Add("\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4\xE3\x81\xAEPC", ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    // An empty name with no MAC bytes round-trips as "|".
    list.Add("", {});
    list.Add("\"quoted\"", TBytes(7, 0));
    list.Add("'single' and = sign ; not a comment", TBytes(6, 0xFF));
    list.Add(longest, TBytes(6, 0x7F));
    // A name that looks like a section header stays a value and doesn't open a section.
    list.Add("[Settings]", TBytes(1, 0x01));
    SaveComputers(list, Path());
    EXPECT_EQ(LoadedRows(Path()), Rows(list));

    TMemoryComputerList tooLong;
    // A 3000-byte name is written in full, but a load reads only its first 2047 bytes.
    tooLong.Add(std::string(3000, 'x'), TBytes(6, 0x02));
    SaveComputers(tooLong, Path());
    EXPECT_NE(ReadFile(Path()).find(std::string(3000, 'x')), std::string::npos);
    EXPECT_EQ(LoadedRows(Path()), TRows{std::string(2047, 'x') + "|020202020202"});
}

TEST_F(SettingsTest, SaveKeepsUnknownContent)
{
    std::filesystem::copy_file(DataFile("unknown-content.ini"), Path());
    TMemoryComputerList list;
    list.Add("Office PC", ToBytes("\x00\x1B\x21\x3A\x4F\x5C"s));
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()), ReadFile(DataFile("unknown-content.expected.ini")));
}

// The file is replaced by another program after the load, and the save has no stamp. The save
// builds on the file's new content, keeping [Other] and adding our sections after it, rather than
// on what the load saw.
TEST_F(SettingsTest, SaveRereadsFileReplacedSinceLoad)
{
    ASSERT_TRUE(
        WriteFile(Path(), "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=a\nMacAddress=\n"));
    TMemoryComputerList list;
    LoadComputers(list, Path());
    ASSERT_TRUE(WriteFile(Path(), "[Other]\nAdded=by another program\n"));
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()), "[Other]\nAdded=by another program\n[Settings]\nComputerCount=1\n"
                                "[ComputerInfo1]\nComputerName=a\nMacAddress=\n");
}

// The name holds "\n", "\r\n" and "\r". Each line break, "\r\n" counted as one, becomes a single
// blank, so the file has only three sections and the injected count and MAC never take effect.
TEST_F(SettingsTest, LineBreakInNameCantChangeOtherEntries)
{
    TMemoryComputerList list;
    list.Add("evil\n[Settings]\r\nComputerCount=99\r[ComputerInfo2]\nMacAddress=FFFFFFFFFFFF",
             TBytes(6, 0x01));
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Settings", "ComputerInfo1", "ComputerInfo2"}));
    EXPECT_EQ(LoadedRows(Path()),
              (TRows{"evil [Settings] ComputerCount=99 [ComputerInfo2] MacAddress=FFFFFFFFFFFF|010101010101",
                     "NAS|020202020202"}));
}

TEST_F(SettingsTest, ShorterListLeavesHigherEntries)
{
    TMemoryComputerList list;
    for (int i = 1; i <= 5; ++i)
        list.Add("PC" + std::to_string(i), TBytes(6, static_cast<std::uint8_t>(i)));
    SaveComputers(list, Path());
    const std::string fiveSaved = ReadFile(Path());
    // The offset of entry 4 in the five-entry file; it must not be at the start, so there is text
    // before it to compare.
    const std::size_t entry4 = fiveSaved.find("[ComputerInfo4]");
    ASSERT_TRUE(entry4 != std::string::npos && entry4 > 0);

    // Delete(3) removes PC4, and then Delete(0) removes PC1, leaving PC2, PC3 and PC5.
    list.Delete(3);
    list.Delete(0);
    SaveComputers(list, Path());
    const std::string threeSaved = ReadFile(Path());
    EXPECT_EQ(TIniFile(Path()).ReadInteger("Settings", "ComputerCount", -1), 3);
    // With the count at 3 the save rewrites entries 1 to 3 and leaves sections 4 and 5 byte for
    // byte at the end. Entry 4 still names PC4, but it lies past the count and doesn't load.
    EXPECT_TRUE(threeSaved.ends_with(fiveSaved.substr(entry4))); // entries 4 and 5 byte for byte
    EXPECT_EQ(LoadedRows(Path()), (TRows{"PC2|020202020202", "PC3|030303030303", "PC5|050505050505"}));

    list.Clear();
    SaveComputers(list, Path());
    // After Clear the count is 0, yet Settings and all five entry sections remain: six sections,
    // none of them loaded.
    EXPECT_EQ(TIniFile(Path()).ReadInteger("Settings", "ComputerCount", -1), 0);
    EXPECT_EQ(TIniFile(Path()).ReadSections().size(), 6u);
    EXPECT_EQ(LoadedRows(Path()), TRows());
}

TEST_F(SettingsTest, SaveLeavesNoTempFile)
{
    ASSERT_TRUE(WriteFile(Path(), "; mine\n"));
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());
    // A second save over the file the first one wrote.
    SaveComputers(list, Path());
    // The user's comment stays first, and the Settings section follows it only once.
    EXPECT_TRUE(ReadFile(Path()).starts_with("; mine\n[Settings]\nComputerCount=1\n"));
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

TEST_F(SettingsTest, FailedSaveNamesTheFile)
{
    // A directory at the settings path makes any save of the file fail.
    std::filesystem::create_directory(Path());
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    try {
        SaveComputers(list, Path());
        ADD_FAILURE() << "the save reported success";
    } catch (const EIniFileException &e) {
        // The message is the file's path in UTF-8 followed by the write-failure text.
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません");
        EXPECT_STREQ(e.ClassName(), "EIniFileException");
    }
    // The failed save neither removed the directory nor left a temporary beside it.
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

// ---- A file changed since the load ----

struct ChangedCase
{
    const char *name;
    bool fileAtLoad;
    // "same size" is also handled; any value not otherwise named removes the file.
    std::string how; // rename, rewrite, touch, remove, create
};

class ChangedSinceLoad : public SettingsTest, public ::testing::WithParamInterface<ChangedCase>
{};

// Another program (or another Pellmora) changed the file after our load: the save asks instead of
// dropping their change, and saves over it, keeping what it holds beside our entries, when told to.
TEST_P(ChangedSinceLoad, AsksThenOverwrites)
{
    const ChangedCase &c = GetParam();
    const std::string ours = "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=a\nMacAddress=\n";
    if (c.fileAtLoad) {
        ASSERT_TRUE(WriteFile(Path(), ours));
    }
    TMemoryComputerList list;
    // The load's stamp is what every later save in this test is checked against.
    const TSettingsStamp loaded = LoadComputers(list, Path());
    // The stamp is known even when the load found no file; existed records whether it did.
    EXPECT_TRUE(loaded.known);
    EXPECT_EQ(loaded.existed, c.fileAtLoad);
    list.Add("b", TBytes(6, 0x02));

    const std::string theirs = "[Other]\nAdded=by another program\n";
    // "rename" puts a new file in place, "rewrite" and "create" write at the path, "same size"
    // changes one byte, and the rest remove the file.
    if (c.how == "rename") {
        ASSERT_TRUE(WriteFile(FDir.FilePath("staged"), theirs));
        std::filesystem::rename(FDir.FilePath("staged"), Path());
    } else if (c.how == "rewrite" || c.how == "create") {
        ASSERT_TRUE(WriteFile(Path(), theirs));
    } else if (c.how == "same size") {
        std::string other = ours;
        // "=a" becomes "!a": the file keeps its size, so the change shows only in its bytes.
        other[other.find("=a")] = '!';
        ASSERT_TRUE(WriteFile(Path(), other));
    } else {
        ASSERT_TRUE(std::filesystem::remove(Path()));
    }
    const bool existsNow = std::filesystem::exists(Path());
    // The state after the outside change, which a refused save must leave as it is.
    const std::string before = existsNow ? ReadFile(Path()) : std::string();

    try {
        SaveComputers(list, Path(), loaded);
        ADD_FAILURE() << "the save went over the changed file";
    } catch (const ESettingsChanged &e) {
        EXPECT_EQ(e.Message(),
                  PathUtf8(Path()) + " は他のプログラムによって変更されています。上書きしますか？");
        EXPECT_STREQ(e.ClassName(), "ESettingsChanged");
    }
    // The refused save kept the file's existence and bytes, and left no temporary; after "remove"
    // the directory stays empty.
    EXPECT_EQ(std::filesystem::exists(Path()), existsNow);
    EXPECT_EQ(existsNow ? ReadFile(Path()) : std::string(), before);
    EXPECT_EQ(Entries(FDir.Path()),
              existsNow ? std::vector<std::string>{"pellmora.INI"} : std::vector<std::string>{});

    // Overwrite saves despite the change. Where the other program's file is there, its [Other]
    // section stays beside our entries, and entry "a" loads only if the load found a file.
    const TSettingsStamp saved = SaveComputers(list, Path(), loaded, TSaveMode::Overwrite);
    EXPECT_EQ(LoadedRows(Path()), (c.fileAtLoad ? TRows{"a|", "b|020202020202"} : TRows{"b|020202020202"}));
    if (c.how == "rename" || c.how == "rewrite" || c.how == "create") {
        EXPECT_EQ(TIniFile(Path()).ReadString("Other", "Added", ""), "by another program");
    }
    // The stamp of that save lets the next one through; a change after it is found again.
    list.Add("c", TBytes(6, 0x03));
    // The stamp from the Overwrite save lets this save through without a question.
    const TSettingsStamp again = SaveComputers(list, Path(), saved);
    EXPECT_EQ(LoadedRows(Path()), Rows(list));
    // Appending a comment changes the bytes after the last save, so its stamp now makes the next
    // save throw.
    ASSERT_TRUE(WriteFile(Path(), ReadFile(Path()) + "; touched\n"));
    EXPECT_THROW(SaveComputers(list, Path(), again), ESettingsChanged);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedSinceLoad,
                         ::testing::Values(ChangedCase{"replaced by a rename", true, "rename"},
                                           ChangedCase{"rewritten in place", true, "rewrite"},
                                           ChangedCase{"rewritten with the same size", true, "same size"},
                                           ChangedCase{"removed", true, "remove"},
                                           ChangedCase{"made where the load found none", false, "create"}),
                         RowName());

TEST_F(SettingsTest, UnchangedFileSavesWithItsStamp)
{
    ASSERT_TRUE(WriteFile(Path(), "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=a\n"));
    TMemoryComputerList list;
    const TSettingsStamp loaded = LoadComputers(list, Path());
    list.Add("b", TBytes(6, 0x02));
    const TSettingsStamp saved = SaveComputers(list, Path(), loaded);
    EXPECT_TRUE(saved.known && saved.existed);
    // The save's stamp differs from the load's, since the save changed the file.
    EXPECT_FALSE(saved == loaded);
    EXPECT_EQ(LoadedRows(Path()), (TRows{"a|", "b|020202020202"}));

    // No file at the load and none now: the save makes it.
    const std::filesystem::path fresh = FDir.FilePath("fresh.INI");
    TMemoryComputerList none;
    // The load finds no file: its stamp is known, but existed is false.
    const TSettingsStamp nothing = LoadComputers(none, fresh);
    EXPECT_TRUE(nothing.known);
    EXPECT_FALSE(nothing.existed);
    none.Add("n", TBytes(6, 0x01));
    // No file at the load and none at the save counts as unchanged, so the save creates the file.
    SaveComputers(none, fresh, nothing);
    EXPECT_EQ(LoadedRows(fresh), TRows{"n|010101010101"});
}

// What killed saves left beside the file goes with the next save, found by its fixed name; other
// names stay.
TEST_F(SettingsTest, SaveRemovesStaleTemporaries)
{
    // Only ".pellmora.INI.new-1" goes. A different suffix, the ".bak" name and another file's
    // temporary stay, as the sorted listing after the save shows.
    for (const char *name :
         {".pellmora.INI.new-1", ".pellmora.INI.new-k2x9", ".pellmora.INI.bak", ".other.INI.new-a"})
        ASSERT_TRUE(WriteFile(FDir.FilePath(name), "[Settings]\nComputerCount=1\n"));
    TMemoryComputerList list;
    list.Add("NAS", TBytes(6, 0x02));
    SaveComputers(list, Path());
    EXPECT_EQ(Entries(FDir.Path()), (std::vector<std::string>{".other.INI.new-a", ".pellmora.INI.bak",
                                                              ".pellmora.INI.new-k2x9", "pellmora.INI"}));
}

// ---- Files too large to be a list ----

struct LargeCase
{
    const char *name;
    std::uintmax_t size;
};

class TooLargeFile : public SettingsTest, public ::testing::WithParamInterface<LargeCase>
{};

// Refused before a byte is read (the file is sparse: reading it would cost its whole size), and
// never replaced.
TEST_P(TooLargeFile, RefusedAtLoadAndSave)
{
    ASSERT_TRUE(WriteFile(Path(), "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=a\n"));
    // resize_file grows the file to the row's size without writing its bytes.
    std::filesystem::resize_file(Path(), GetParam().size);
    TMemoryComputerList list;
    try {
        LoadComputers(list, Path());
        ADD_FAILURE() << "the load read the file";
    } catch (const EIniFileTooLarge &e) {
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " は大きすぎます (64 MiB まで)");
        EXPECT_STREQ(e.ClassName(), "EIniFileTooLarge");
    }
    // The refused load appended no row.
    EXPECT_EQ(list.Count(), 0);

    list.Add("b", TBytes(6, 0x02));
    try {
        SaveComputers(list, Path());
        ADD_FAILURE() << "the save replaced the file";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.Message(), PathUtf8(Path()) + " に書き込めません");
        EXPECT_STREQ(e.ClassName(), "EIniFileException");
    }
    // The refused save left the file at its full size and made no temporary beside it.
    EXPECT_EQ(std::filesystem::file_size(Path()), GetParam().size);
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});

    // Told to replace it, the save writes the list alone in its place.
    SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace);
    EXPECT_EQ(LoadedRows(Path()), TRows{"b|020202020202"});
    EXPECT_EQ(TIniFile(Path()).ReadSections(), (std::vector<std::string>{"Settings", "ComputerInfo1"}));
    EXPECT_EQ(Entries(FDir.Path()), std::vector<std::string>{"pellmora.INI"});
}

// A folder at the path is no list: the load says so instead of showing an empty one, and no save
// replaces it.
TEST_F(SettingsTest, FolderAtThePathIsReportedAtLoad)
{
    ASSERT_TRUE(std::filesystem::create_directories(Path() / "inside"));
    // The load must fail with the message that the path is not a regular file.
    EXPECT_EQ(ExpectReadFailure(Path(), " を読み込めません (通常のファイルではありません)"), "");
    TMemoryComputerList list;
    list.Add("b", TBytes(6, 0x02));
    // Even in Replace mode the save refuses to write over the folder, and what it holds stays.
    EXPECT_THROW(SaveComputers(list, Path(), TSettingsStamp(), TSaveMode::Replace), EIniFileException);
    EXPECT_TRUE(std::filesystem::is_directory(Path() / "inside"));
}

// One byte past 64 MiB, and 2 GiB (2 << 30).
INSTANTIATE_TEST_SUITE_P(Table, TooLargeFile,
                         ::testing::Values(LargeCase{"one byte over 64 MiB", (std::uintmax_t{64} << 20) + 1},
                                           LargeCase{"2 GB", std::uintmax_t{2} << 30}),
                         RowName());

// ---- Names the window may hand over ----

TEST_F(SettingsTest, ByteOrderMarkAndNulInNames)
{
    TMemoryComputerList list;
    // Names that start with, or are only, the UTF-8 byte order mark must keep it.
    list.Add("\xEF\xBB\xBFPC", TBytes(6, 0x01));
    list.Add("\xEF\xBB\xBF", TBytes(6, 0x02));
    // NULs inside a name are stored as blanks: "a\0b\0" loads as "a b ", and the file holds no
    // NUL.
    list.Add("a\0b\0"s + "\xEF\xBB\xBF", TBytes(6, 0x03));
    SaveComputers(list, Path());
    EXPECT_EQ(ReadFile(Path()).find('\0'), std::string::npos);
    EXPECT_EQ(LoadedRows(Path()), (TRows{"\xEF\xBB\xBFPC|010101010101", "\xEF\xBB\xBF|020202020202",
                                         "a b \xEF\xBB\xBF|030303030303"}));
    // Saved again over itself, the mark at the start of a name still stays.
    TMemoryComputerList loaded;
    // The loaded names still start with the mark, and saving them again keeps it.
    LoadComputers(loaded, Path());
    SaveComputers(loaded, Path());
    EXPECT_EQ(LoadedRows(Path()), Rows(loaded));
}

// ---- The stamp's hash ----

// Bytes 0..n-1 of a fixed pattern that holds every byte value.
std::string HashPattern(std::size_t n)
{
    // 37 is odd, so for i from 0 to 255, (i * 37 + 11) % 256 takes each byte value once. Byte 0 is
    // 11, byte 1 is 48 and byte 7 is 270 % 256 = 14.
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

struct HashCase
{
    std::size_t length;
    std::uint64_t hash;
};

// XXH64 with seed 0 as the xxHash library gives it, at lengths that reach each part of it: the
// bytes alone, words of four and eight, blocks of 32 with and without what follows them.
TEST(StampHashTest, IsXxh64OfTheBytes)
{
    // Each row gives the expected hash of the pattern's first length bytes; length 0 hashes empty
    // input.
    const HashCase cases[] = {
        {0, 0xef46db3751d8e999u},   {1, 0xf592c0c7639c4cb6u},  {3, 0x22c08528601d4f27u},
        {4, 0xfb1e5cf2f1ae4d95u},   {5, 0x9d213eca1f68f273u},  {8, 0x57cb2b7521f3e21au},
        {12, 0x2f53b00266039e64u},  {31, 0xe4a0e629e519a4aeu}, {32, 0xcc6b8aaada790b2du},
        {33, 0x35ec49850475a832u},  {39, 0x22984e41b53c1210u}, {64, 0x155ccce4bf32befcu},
        {100, 0x4826e367566ea023u}, {200, 0x2f074b6dd9094e34u}};
    for (const HashCase &c : cases)
        EXPECT_EQ(HashBytes(HashPattern(c.length)), c.hash) << c.length << " bytes";
}

// A change of any one byte, wherever it falls, changes the hash.
TEST(StampHashTest, EveryByteCounts)
{
    // Lengths 7 and 31 end before eight bytes and before one 32-byte block; 77 is two blocks plus
    // a 13-byte tail.
    for (const std::size_t length : {std::size_t{7}, std::size_t{31}, std::size_t{77}}) {
        const std::string bytes = HashPattern(length);
        for (std::size_t i = 0; i < length; ++i) {
            std::string changed = bytes;
            // Flipping the lowest bit of one byte at a time covers every position of each length.
            changed[i] = static_cast<char>(changed[i] ^ 0x01);
            EXPECT_NE(HashBytes(changed), HashBytes(bytes)) << "byte " << i << " of " << length;
        }
        // An added NUL must change the hash, so the length counts and not only the byte values.
        EXPECT_NE(HashBytes(bytes + '\0'), HashBytes(bytes)) << length;
    }
}

// ---- One key per settings file ----

TEST_F(SettingsTest, InstanceKeyNamesTheFile)
{
    const std::string key = SettingsInstanceKey(Path());
    // The key is 16 lower-case hex digits.
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Paths through "." or "sub/..", where sub doesn't exist, give the same key as the plain path.
    EXPECT_EQ(SettingsInstanceKey(FDir.Path() / "." / "pellmora.INI"), key);
    EXPECT_EQ(SettingsInstanceKey(FDir.Path() / "sub" / ".." / "pellmora.INI"), key);
    EXPECT_NE(SettingsInstanceKey(FDir.FilePath("other.INI")), key);
    // The key is the same before the file exists, and after WriteFile creates it.
    EXPECT_EQ(SettingsInstanceKey(Path()), key); // the file's existence doesn't matter
    ASSERT_TRUE(WriteFile(Path(), ""));
    EXPECT_EQ(SettingsInstanceKey(Path()), key);

    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(FDir.Path());
    // A relative path is resolved against the working directory, which is restored before the
    // comparison.
    const std::string relative = SettingsInstanceKey("pellmora.INI");
    std::filesystem::current_path(before);
    EXPECT_EQ(relative, key);
    // On Windows, where file names ignore letter case, the path upper-cased one character at a
    // time must give the same key.
    if (OnWindows) {
        auto upper = Path().native();
        for (auto &c : upper)
            c = static_cast<std::remove_reference_t<decltype(c)>>(std::towupper(static_cast<std::wint_t>(c)));
        EXPECT_EQ(SettingsInstanceKey(std::filesystem::path(upper)), key);
    }
}

} // namespace
