/*
 * Tests TIniFile and its count parser against files in a temporary directory or shared data files.
 * It covers reads of strings and integers, bytes a hand editor might leave, long values cut at a
 * character boundary, section listing, and writes that must leave untouched lines byte for byte.
 * Most groups are gtest tables whose rows name themselves in failure reports through RowName and
 * TableRows::PrintTo. Write tests apply WriteString calls and compare Contents with the expected
 * bytes before calling UpdateFile, so the text in memory and the disk are checked apart. Cases
 * that need the Shift-JIS ANSI code page skip elsewhere.
 */
#include "settings/IniFile.h"

#include "settings/IniEncoding.h"
#include "settings/IniValue.h"

#include "SettingsTestSupport.h"
#include "tests/support/LegacyCodePage.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace std::string_view_literals;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

using IniFileTest = TempDirTest;

// ---- The count grammar ----

struct CountCase
{
    const char *name;
    std::string text;
    // An empty optional means the text must be rejected, not read as zero.
    std::optional<int> expected;
};

class CountGrammar : public ::testing::TestWithParam<CountCase>
{};

TEST_P(CountGrammar, Parses)
{
    // TryStrToInt takes the whole string: any byte it cannot use makes it return no value, as the
    // rows with a trailing space, a tab or a trailing letter show.
    EXPECT_EQ(TryStrToInt(GetParam().text), GetParam().expected);
}

// An empty optional under a short name, so the rejecting rows of the table read plainly.
const std::optional<int> None;

// Hex forms fill 32 bits and wrap, so "$FFFFFFFF" gives -1 and "0x80000000" gives INT_MIN.
// "$100000000" has nine significant digits and fails, but leading zeros do not count, so
// "$000000001" is 1. Decimal text must fit an int: "2147483648" fails. Leading spaces are taken
// but a tab is not. A sign must come before any prefix, so "-$2" is -2 and "$-1" fails.
INSTANTIATE_TEST_SUITE_P(
    Table, CountGrammar,
    ::testing::Values(
        CountCase{"decimal", "2", 2}, CountCase{"0x", "0x2", 2}, CountCase{"0X", "0X2", 2},
        CountCase{"dollar", "$2", 2}, CountCase{"x", "x2", 2}, CountCase{"X", "X1f", 31},
        CountCase{"plus", "+2", 2}, CountCase{"minus", "-1", -1}, CountCase{"leading spaces", "  2", 2},
        CountCase{"one leading space", " 2", 2}, CountCase{"leading zeros", "0000000000002", 2},
        CountCase{"zero", "0", 0}, CountCase{"signed hex", "-$2", -2},
        CountCase{"int max", "2147483647", INT_MAX}, CountCase{"int min", "-2147483648", INT_MIN},
        CountCase{"hex all ones", "$FFFFFFFF", -1}, CountCase{"hex top bit", "0x80000000", INT_MIN},
        CountCase{"hex largest positive", "$7fffffff", INT_MAX},
        CountCase{"hex leading zeros not significant", "$000000001", 1},
        CountCase{"above int max", "2147483648", None}, CountCase{"below int min", "-2147483649", None},
        CountCase{"nine hex digits", "$100000000", None}, CountCase{"empty", "", None},
        CountCase{"only spaces", "   ", None}, CountCase{"trailing space", "2 ", None},
        CountCase{"word", "two", None}, CountCase{"trailing letter", "2a", None},
        CountCase{"sign only", "-", None}, CountCase{"space after sign", "- 2", None},
        CountCase{"two signs", "+-2", None}, CountCase{"prefix only", "0x", None},
        CountCase{"dollar only", "$", None}, CountCase{"sign after prefix", "$-1", None},
        CountCase{"hex digit in decimal", "1F", None}, CountCase{"tab", "\t2", None},
        CountCase{"decimal point", "2.0", None}, CountCase{"full-width digit", "\xEF\xBC\x92", None}),
    RowName());

TEST_F(IniFileTest, ReadInteger)
{
    const auto path = FDir.FilePath("integer.ini");
    // "Good" has blanks on both sides of its value, and the table above rejects a trailing space,
    // so the expected 16 shows the value is trimmed before it is parsed.
    ASSERT_TRUE(WriteFile(path, "[S]\nGood= 0x10 \nBad=12abc\nEmpty=\n"));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "Good", 7), 16);
    // A value that does not parse gives the default, and so does an empty one, so an empty value
    // never reads as 0.
    EXPECT_EQ(ini.ReadInteger("S", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 7), 7);
}

// ---- Reading the data files ----

struct ReadCase
{
    const char *name;
    const char *file;
    const char *section;
    const char *key;
    // The value read, or Def where the read must fall back to its default.
    std::string expected;
};

// A default that no data file holds, so a read that falls back is told apart from one that finds
// an empty value.
const std::string Def = "<default>";

class ReadString : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(ReadString, FromDataFile)
{
    const ReadCase &c = GetParam();
    SCOPED_TRACE(c.name);
    // Only this data file needs the Shift-JIS code page; the other rows run on any system.
    if (std::string(c.file) == "windows-shift-jis.INI" && !LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    // A missing file is a valid row: building the object must not fail, and every read gives the
    // default.
    const TIniFile ini(DataFile(c.file));
    EXPECT_EQ(ini.ReadString(c.section, c.key, Def), c.expected);
}

// Names match in any letter case. One pair of matching quotes comes off a value, while unbalanced
// or mixed quotes stay. An empty or blank value comes back empty rather than as the default. A
// line without "=" or a key before any header gives no key.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadString,
    ::testing::Values(
        ReadCase{"blanks around names and value", "rules.ini", "Settings", "ComputerCount", "2"},
        ReadCase{"letter case", "rules.ini", "SETTINGS", "computerCOUNT", "2"},
        ReadCase{"double quotes taken off", "rules.ini", "ComputerInfo1", "ComputerName", "Office PC"},
        ReadCase{"single quotes taken off", "rules.ini", "ComputerInfo1", "MacAddress", "001B213A4F5C"},
        ReadCase{"unbalanced quote kept", "rules.ini", "ComputerInfo1", "Quoted", "\"unbalanced"},
        ReadCase{"mixed quotes kept", "rules.ini", "ComputerInfo1", "Mixed", "\"mixed'"},
        ReadCase{"empty value is not the default", "rules.ini", "ComputerInfo1", "Empty", ""},
        ReadCase{"blank value", "rules.ini", "ComputerInfo1", "Blanks", ""},
        ReadCase{"line without = is no key", "rules.ini", "ComputerInfo1", "no equals sign here", Def},
        ReadCase{"key before any section", "rules.ini", "", "stray", Def},
        ReadCase{"unknown section", "rules.ini", "Unknown", "Whatever", "keep me"},
        ReadCase{"key only in a duplicate section", "rules.ini", "ComputerInfo1", "ComputerName",
                 "Office PC"},
        ReadCase{"later section", "rules.ini", "ComputerInfo2", "MacAddress", "00E04C680001"},
        ReadCase{"missing section", "rules.ini", "ComputerInfo9", "ComputerName", Def},
        ReadCase{"missing key", "rules.ini", "Settings", "Other", Def},
        ReadCase{"CRLF line ends", "crlf-no-final-eol.ini", "ComputerInfo1", "ComputerName", "A"},
        ReadCase{"last line without line end", "crlf-no-final-eol.ini", "ComputerInfo1", "MacAddress",
                 "0A0B0C0D0E0F"},
        ReadCase{"byte-order mark", "bom.ini", "Settings", "ComputerCount", "4"},
        ReadCase{
            "Shift-JIS value", "windows-shift-jis.INI", "ComputerInfo2", "ComputerName",
            "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x82\xB5\xE3\x83\xBC\xE3\x83\x90\xE3\x83"
            "\xBC"},
        ReadCase{"missing file", "no-such-file.ini", "Settings", "ComputerCount", Def}),
    RowName());

// ---- Hand-edited bytes, read as Windows' profile functions read them ----

struct BytesCase
{
    const char *name;
    std::string file;
    const char *section;
    const char *key;
    std::string expected;
};

class ReadHandEdited : public IniFileTest, public ::testing::WithParamInterface<BytesCase>
{};

TEST_P(ReadHandEdited, AsWindowsReads)
{
    const BytesCase &c = GetParam();
    SCOPED_TRACE(c.name);
    const auto path = FDir.FilePath("hand.ini");
    ASSERT_TRUE(WriteFile(path, c.file));
    // Each row writes its own bytes to a temporary file, so NULs, ^Z and lone CRs reach the reader
    // exactly as listed.
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(c.section, c.key, Def), c.expected);
    EXPECT_EQ(ini.Contents(), c.file); // reading changes no byte
}

// Lines may end in CR, LF, CRLF or CR CR LF. \v, \f and ^Z count as blanks around names and
// values. A NUL cuts a line where it stands, but only after blanks come off the whole line, so
// "Name= x \0 " reads as "x ". A UTF-16 file needs its byte order mark; without it the bytes are
// read as single-byte text and no key matches.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadHandEdited,
    ::testing::Values(
        BytesCase{"CR-only line ends", "[Settings]\rComputerCount=1\r[ComputerInfo1]\rComputerName=A\r",
                  "Settings", "ComputerCount", "1"},
        BytesCase{"CR-only line ends, later section",
                  "[Settings]\rComputerCount=1\r[ComputerInfo1]\rComputerName=A\r", "ComputerInfo1",
                  "ComputerName", "A"},
        BytesCase{"CR CR LF", "[Settings]\r\r\nComputerCount=1\r\r\n", "Settings", "ComputerCount", "1"},
        BytesCase{"lone CR ends the last line", "[Settings]\nComputerCount=3\r", "Settings", "ComputerCount",
                  "3"},
        BytesCase{"CR inside a line", "[Settings]\nComputerCount=1\rComputerName=x\n", "Settings",
                  "ComputerName", "x"},
        BytesCase{"^Z after the value at the end", "[Settings]\nComputerCount=1\x1a", "Settings",
                  "ComputerCount", "1"},
        BytesCase{"^Z line at the end", "[Settings]\nComputerCount=1\n\x1a", "Settings", "ComputerCount",
                  "1"},
        BytesCase{"vertical tab and form feed around names and value",
                  "[\vSettings\f]\n\f ComputerCount\v=\f1\v\n", "Settings", "ComputerCount", "1"},
        BytesCase{"^Z before a quoted value", "[S]\nName=\x1a\"a b\"\x1a\n", "S", "Name", "a b"},
        BytesCase{"NUL ends a value", "[ComputerInfo1]\nComputerName=PC\0junk\n"s, "ComputerInfo1",
                  "ComputerName", "PC"},
        BytesCase{"NUL ends a value, blanks before it stay", "[S]\nName=PC \0 junk\n"s, "S", "Name", "PC "},
        BytesCase{"NUL ends a key name", "[S]\nName\0junk=PC\n"s, "S", "Name", "PC"},
        BytesCase{"NUL ends a section name", "[Settings\0junk]\nComputerCount=2\n"s, "Settings",
                  "ComputerCount", "2"},
        BytesCase{"NUL at the start of a value", "[S]\nName=\0PC\n"s, "S", "Name", ""},
        // Blanks come off the whole line before the NUL cuts it, so those just before it stay.
        BytesCase{"blank before a NUL that ends the line", "[Settings]\nComputerCount=1 \0\n"s, "Settings",
                  "ComputerCount", "1 "},
        BytesCase{"blanks after a NUL", "[S]\nName= x \0 \n"s, "S", "Name", "x "},
        BytesCase{"quotes before a blank and a NUL stay", "[S]\nName=\"q\" \0\n"s, "S", "Name", "\"q\" "},
        BytesCase{"blank before a NUL in a key name", "[S]\nName \0=PC\n"s, "S", "Name", Def},
        BytesCase{"blank before a NUL in a section name", "[S \0]\nName=PC\n"s, "S", "Name", Def},
        // The first "]" of a header line closes its name; a "[" in it is part of it.
        BytesCase{"section name before ]]", "[B]]\nk=v\n", "B", "k", "v"},
        BytesCase{"section name before ] and more", "[C]d] ; x\nk=w\n", "C", "k", "w"},
        BytesCase{"comment ending in ] after a header", "[Settings] ;]\nComputerCount=1\n", "Settings",
                  "ComputerCount", "1"},
        BytesCase{"comment holding brackets after a header", "[ComputerInfo1] ; [2F]\nComputerName=PC\n",
                  "ComputerInfo1", "ComputerName", "PC"},
        BytesCase{"[ inside a section name", "[[a]\nk=v\n", "[a", "k", "v"},
        // A header without "]" names its section up to the line's end.
        BytesCase{"header without ]", "[Settings\nComputerCount=1\n", "Settings", "ComputerCount", "1"},
        BytesCase{"header without ] at the end of the file", "k=v\n[Settings", "Settings", "k", Def},
        BytesCase{"keys after a header without ] are its own",
                  "[Settings]\nk=v\n[ComputerInfo1\nComputerName=PC\n", "Settings", "ComputerName", Def},
        BytesCase{"header without ], blanks taken off", "[Settings]\n[ComputerInfo1 \nComputerName=PC\n",
                  "ComputerInfo1", "ComputerName", "PC"},
        // In Shift-JIS, 転 is 93 5D: its second byte closes no header.
        BytesCase{"Shift-JIS comment after a header",
                  "[ComputerInfo1] ; \x93\x5D\x91\x97\r\nComputerName=PC\r\n", "ComputerInfo1",
                  "ComputerName", "PC"},
        // UTF-16 with its byte order mark, as Notepad saves "Unicode".
        BytesCase{"UTF-16 LE", Utf16File(u"[Settings]\r\nComputerCount=2\r\n"), "Settings", "ComputerCount",
                  "2"},
        BytesCase{"UTF-16 LE name", Utf16File(u"[ComputerInfo1]\r\nComputerName=会議室のPC\r\n"),
                  "ComputerInfo1", "ComputerName", "会議室のPC"},
        BytesCase{"UTF-16 LE name outside the BMP and the ANSI code page",
                  Utf16File(u"[S]\nName=Café \U0001F600\n"), "S", "Name", "Café \U0001F600"},
        BytesCase{"UTF-16 BE", Utf16File(u"[Settings]\r\nComputerCount=3\r\n", true), "Settings",
                  "ComputerCount", "3"},
        BytesCase{"UTF-16 BE name", Utf16File(u"[ComputerInfo1]\r\nComputerName=会議室\r\n", true),
                  "ComputerInfo1", "ComputerName", "会議室"},
        BytesCase{"UTF-16 lone surrogates show as U+FFFD",
                  Utf16File(u"[S]\nName=a\xD800"
                            u"b\xDC00\n"),
                  "S", "Name", "a\uFFFDb\uFFFD"},
        BytesCase{"UTF-16 lone high surrogate at the end of the file", Utf16File(u"[S]\nName=a\xDBFF"), "S",
                  "Name", "a\uFFFD"},
        BytesCase{"UTF-16 lone CR, CR CR LF and blanks", Utf16File(u"[S]\rx=1\r\r\n\tName\v=\x1A v \0w\r"sv),
                  "S", "Name", "v "},
        BytesCase{"UTF-16 odd last byte reads as a character",
                  Utf16File(u"[Settings]\r\nComputerCount=1") + "2", "Settings", "ComputerCount", "12"},
        BytesCase{"UTF-16 BE odd last byte reads as a character",
                  Utf16File(u"[Settings]\r\nComputerCount=1", true) + "2", "Settings", "ComputerCount", "12"},
        BytesCase{"UTF-16 odd last byte after the last line end",
                  Utf16File(u"[Settings]\r\nComputerCount=1\r\n") + "\xFF", "Settings", "ComputerCount", "1"},
        BytesCase{"UTF-16 without its byte order mark reads as bytes",
                  Utf16File(u"[Settings]\r\nComputerCount=1\r\n").substr(2), "Settings", "ComputerCount",
                  Def},
        BytesCase{"UTF-8 byte order mark", "\xEF\xBB\xBF[Settings]\r\nComputerCount=4\r\n", "Settings",
                  "ComputerCount", "4"}),
    RowName());

// Names that an ASCII-case-insensitive comparison tells apart although they differ only in bit
// 0x20 ("^" and "~", "@" and "`", "_" and DEL, digits and control characters) each find their own
// value, while letter case still matches.
TEST_F(IniFileTest, NamesDifferingOutsideLettersStayApart)
{
    // Each pair differs only in bit 0x20, which a fold over all of ASCII would treat as case; only
    // letters may match across case.
    const std::string pairs[][2] = {{"^", "~"}, {"@", "`"}, {"_", "\x7f"}, {"1", "\x11"}, {"[", "{"}};
    std::vector<std::string> names;
    for (const auto &pair : pairs) {
        // The four low bits pick, one per position, which member of the pair goes into the name,
        // so each pair gives 16 names. For bits 5 (binary 0101) and the first pair the name is
        // "a~^~^", and the five pairs make 80 names.
        for (int bits = 0; bits < 16; ++bits) {
            std::string name = "a";
            for (int k = 0; k < 4; ++k)
                name += pair[(bits >> k) & 1];
            names.push_back(name);
        }
    }
    std::string text = "[Keys]\n";
    // Every name appears twice: as a key under [Keys] whose value is its index, then as a section
    // of its own holding Value=s and its index. Key names and section names are both tested.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += names[i] + "=" + std::to_string(i) + "\n";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += "[" + names[i] + "]\nValue=s" + std::to_string(i) + "\n";
    const auto path = FDir.FilePath("names.ini");
    ASSERT_TRUE(WriteFile(path, text));

    const TIniFile ini(path);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(ini.ReadString("Keys", names[i], Def), std::to_string(i));
        EXPECT_EQ(ini.ReadString(names[i], "Value", Def), "s" + std::to_string(i));
        std::string upper = names[i];
        // Only the leading letter changes case; the four characters after it must still match
        // exactly.
        upper[0] = 'A';
        EXPECT_EQ(ini.ReadString("KEYS", upper, Def), std::to_string(i));
        EXPECT_EQ(ini.ReadString(upper, "VALUE", Def), "s" + std::to_string(i));
    }
    // One section per name plus [Keys]: 81 for the 80 names.
    EXPECT_EQ(ini.ReadSections().size(), names.size() + 1);

    // Written names meet the same rule.
    TIniFile written(FDir.FilePath("written.ini"));
    for (std::size_t i = 0; i < names.size(); ++i)
        written.WriteString(names[i], names[i], std::to_string(i));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(written.ReadString(names[i], names[i], Def), std::to_string(i));
    // The sections come back in the order they were written, with no two names merged.
    EXPECT_EQ(written.ReadSections(), names);
}

// A read or write looks first at the section and key after the last one found. Whatever the
// order of the lookups, each finds what the index alone finds: the first section of a name and
// the first key of a name in it, in any letter case, and nothing for a name the file lacks.
TEST_F(IniFileTest, LookupsInAnyOrderFindTheFirstOfEachName)
{
    const auto path = FDir.FilePath("order.ini");
    // [a] and [b] repeat [A] and [B] in another case, and [A] holds both k and K, so each lookup
    // must stop at the first match of its name.
    ASSERT_TRUE(
        WriteFile(path, "[A]\nk=a1\nK=a2\nm=a3\n[B]\nk=b1\n[a]\nk=x\nn=x\n[C]\nm=c1\nk=c2\n[b]\nm=x\n"));
    struct Lookup
    {
        const char *section, *key, *expected; // nullptr: absent
    };
    // A later duplicate section such as [a] is never reached, so its n and the m of [b] are
    // absent, while "c"/"K" finds k in [C].
    const std::vector<Lookup> inFileOrder = {
        {"A", "k", "a1"}, {"A", "m", "a3"},    {"B", "k", "b1"}, {"a", "n", nullptr}, {"C", "m", "c1"},
        {"C", "k", "c2"}, {"b", "m", nullptr}, {"c", "K", "c2"}, {"D", "k", nullptr}, {"A", "n", nullptr}};
    // The orders are forward, backward, and ten orders that each put one lookup before the full
    // forward run, twelve in all. Each order starts from a fresh TIniFile, so no position left by
    // an earlier lookup carries over.
    std::vector<std::vector<Lookup>> orders = {inFileOrder, {inFileOrder.rbegin(), inFileOrder.rend()}};
    // Each lookup after each other one.
    for (const Lookup &first : inFileOrder) {
        std::vector<Lookup> order = {first};
        order.insert(order.end(), inFileOrder.begin(), inFileOrder.end());
        orders.push_back(order);
    }
    for (const auto &order : orders) {
        const TIniFile ini(path);
        for (const Lookup &lookup : order) {
            SCOPED_TRACE(std::string(lookup.section) + "/" + lookup.key);
            EXPECT_EQ(ini.ReadString(lookup.section, lookup.key, Def),
                      lookup.expected ? lookup.expected : Def);
        }
    }

    // Writes in another order than the file's replace the same keys and add the rest once.
    TIniFile ini(path);
    // "C"/"k" replaces k in [C]. "a"/"K" replaces the first key of that name in the first [A],
    // leaving K=a2 and [a] as they are. "b"/"k" lands in [B], and "B"/"m" has no match, so it goes
    // after [B]'s last key. "c"/"M" replaces m in [C].
    ini.WriteString("C", "k", "2");
    ini.WriteString("a", "K", "1");
    ini.WriteString("b", "k", "3");
    ini.WriteString("B", "m", "4");
    ini.WriteString("c", "M", "5");
    EXPECT_EQ(ini.Contents(),
              "[A]\nk=1\nK=a2\nm=a3\n[B]\nk=3\nm=4\n[a]\nk=x\nn=x\n[C]\nm=5\nk=2\n[b]\nm=x\n");
}

// ---- Cutting long values ----

struct CutCase
{
    const char *name;
    std::string value;
    std::string expected;
    // Rows holding Shift-JIS bytes run only where that is the ANSI code page.
    bool shiftJis;
};

class ReadCutsAtCharacterBoundary : public IniFileTest, public ::testing::WithParamInterface<CutCase>
{};

TEST_P(ReadCutsAtCharacterBoundary, Cuts)
{
    const CutCase &c = GetParam();
    SCOPED_TRACE(c.name);
    if (c.shiftJis && !LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    const auto path = FDir.FilePath("long.ini");
    // The value sits between CRLF line ends, so the cut falls on the value alone.
    ASSERT_TRUE(WriteFile(path, "[S]\r\nName=" + c.value + "\r\n"));
    const TIniFile ini(path);
    // Every row has the key, so the empty default is never what comes back.
    EXPECT_EQ(ini.ReadString("S", "Name", {}), c.expected);
}

const std::string Kai = "\xE4\xBC\x9A"; // 会

// A read keeps at most 2047 bytes and drops whole any character that would cross that limit. 2045
// 'a' and the three-byte Kai need 2048, so only the 'a' remain, while 2044 'a' and Kai fit
// exactly. Quotes come off before counting. A Shift-JIS pair is counted in the file's bytes: 2045
// 'a' plus two bytes is 2047, and the result reads back ending in the three-byte UTF-8 Kai.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCutsAtCharacterBoundary,
    ::testing::Values(CutCase{"ascii over the limit", std::string(3000, 'a'), std::string(2047, 'a'), false},
                      CutCase{"ascii at the limit", std::string(2047, 'a'), std::string(2047, 'a'), false},
                      CutCase{"quotes not counted", "\"" + std::string(2047, 'a') + "\"",
                              std::string(2047, 'a'), false},
                      CutCase{"utf-8 two bytes across the limit", std::string(2046, 'a') + "\xC3\xA9",
                              std::string(2046, 'a'), false},
                      CutCase{"utf-8 three bytes across the limit", std::string(2045, 'a') + Kai + "zz",
                              std::string(2045, 'a'), false},
                      CutCase{"utf-8 ending at the limit", std::string(2044, 'a') + Kai + "zz",
                              std::string(2044, 'a') + Kai, false},
                      CutCase{"shift-jis pair across the limit", std::string(2046, 'a') + "\x89\xEF",
                              std::string(2046, 'a'), true},
                      CutCase{"shift-jis pair ending at the limit", std::string(2045, 'a') + "\x89\xEFz",
                              std::string(2045, 'a') + Kai, true}),
    RowName());

// A header's name ends at its first "]", except where that byte is the second of a Shift-JIS
// character in a line that is not UTF-8; a line that is UTF-8 ends at the first "]" byte.
TEST_F(IniFileTest, SectionNamesOfShiftJisHeaders)
{
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    const auto path = FDir.FilePath("sjis.ini");
    // The headers are one whole Shift-JIS name, a 93 5D pair before a later "]", a header whose
    // only "]" byte is a second byte and so runs to the line's end, a UTF-8 name followed by
    // "]x]", and a closed header followed by a comment holding a 5D byte.
    ASSERT_TRUE(WriteFile(path, "[\x93\x5D\x91\x97]\n[A\x93\x5D]B]\n[\x93\x5D\n[\xE3\x81\x82]x]\n"
                                "[ComputerInfo1] ; \x93\x5D\n"));
    // The UTF-8 header stops at its first "]", so "x]" is no part of its name, and the comment
    // adds no section.
    EXPECT_EQ(TIniFile(path).ReadSections(),
              (std::vector<std::string>{"転送", "A転", "転", "あ", "ComputerInfo1"}));
}

TEST(IniFile, ReadSections)
{
    const TIniFile ini(DataFile("rules.ini"));
    // The expected names keep the letter case given here, "computerinfo1" included, so the list
    // holds names as spelled, not folded.
    EXPECT_EQ(ini.ReadSections(),
              (std::vector<std::string>{"Settings", "computerinfo1", "Unknown", "ComputerInfo2"}));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreated)
{
    const auto path = FDir.FilePath("never-written.ini");
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("Settings", "ComputerCount", "d"), "d");
        EXPECT_EQ(ini.ReadSections(), std::vector<std::string>());
        EXPECT_EQ(ini.Contents(), "");
        ini.UpdateFile(); // nothing written, nothing to put on disk
    }
    // Neither reading nor an UpdateFile with nothing written may create the file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---- Writes ----

struct Write
{
    std::string section, key, value;
};

struct WriteCase
{
    const char *name;
    std::string input; // a data file, or the bytes themselves when inline; empty: no file yet
    // Applied in order; a later write to the same key in any case replaces an earlier one.
    std::vector<Write> writes;
    std::string expected;
    // When true, input and expected are the bytes themselves; when false, both name data files.
    bool inlineBytes = false;
    bool newLineEnds = false; // the expected lines end as a new file's do on this system
};

class Writes : public IniFileTest, public ::testing::WithParamInterface<WriteCase>
{};

// Checks one row in three steps: the text in memory after the writes, the disk before and after
// UpdateFile, then each written key read back.
TEST_P(Writes, KeepUntouchedLines)
{
    const WriteCase &c = GetParam();
    SCOPED_TRACE(c.name);
    const auto path = FDir.FilePath("written.ini");
    // An empty input leaves no file, so such rows start from a path that does not exist yet.
    if (!c.input.empty()) {
        ASSERT_TRUE(WriteFile(path, c.inlineBytes ? c.input : ReadFile(DataFile(c.input))));
    }
    // Taken before any write, to show the disk stays unchanged until UpdateFile.
    const std::string before = ReadFile(path);
    std::string wanted = c.inlineBytes ? c.expected : ReadFile(DataFile(c.expected));
    // Rows whose new lines end as a new file's do on this system have their expected text turned
    // to those line ends here.
    if (c.newLineEnds)
        wanted = AsNewFileEnds(wanted);
    // An expected data file that was missing or empty would leave nothing to compare against, so
    // the row stops here.
    ASSERT_FALSE(wanted.empty());

    TIniFile ini(path);
    for (const Write &w : c.writes)
        ini.WriteString(w.section, w.key, w.value);
    EXPECT_EQ(ini.Contents(), wanted);
    EXPECT_EQ(ReadFile(path), before); // nothing on disk until UpdateFile
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), wanted);

    // What was written last to each key reads back, line breaks as blanks, from this object and a
    // fresh one.
    const TIniFile reread(path);
    // Folds only through std::tolower on unsigned bytes, so two names match when they differ at
    // most in ASCII letter case.
    const auto sameName = [](std::string_view a, std::string_view b) {
        return std::ranges::equal(
            a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
    };
    for (const Write &w : c.writes) {
        // Searching from the end finds the last write to the same section and key in any case, and
        // its value is the one that must read back.
        const auto last = std::find_if(c.writes.rbegin(), c.writes.rend(), [&](const Write &later) {
            return sameName(later.section, w.section) && sameName(later.key, w.key);
        });
        std::string value;
        // Each line break becomes one space: CRLF counts once, and a lone CR or LF counts once.
        // "a\r\nb\nc\r\rd" reads as "a b c  d", with two spaces for the two CRs.
        for (std::size_t i = 0; i < last->value.size(); ++i) {
            if (last->value.compare(i, 2, "\r\n") == 0) {
                value += ' ';
                ++i;
            } else {
                value += last->value[i] == '\r' || last->value[i] == '\n' ? ' ' : last->value[i];
            }
        }
        EXPECT_EQ(ini.ReadString(w.section, w.key, Def), value);
        // A fresh TIniFile reads what reached the disk, apart from the object that wrote it.
        EXPECT_EQ(reread.ReadString(w.section, w.key, Def), value);
    }
}

// Rows cover line ends kept line by line, NULs and blanks that a replaced value drops, sections of
// many keys and of few, and a later duplicate section that is never written to. They also cover
// UTF-16 files that stay UTF-16, an odd trailing byte included.
INSTANTIATE_TEST_SUITE_P(
    Table, Writes,
    ::testing::Values(
        WriteCase{"replace in place, append key and section, keep the rest",
                  "rules.ini",
                  {{"SETTINGS", "ComputerCount", "3"},
                   {"ComputerInfo1", "computername", "Desk"},
                   {"ComputerInfo1", "Added", "new"},
                   {"ComputerInfo1", "Empty", "x"},
                   {"ComputerInfo3", "ComputerName", "New"},
                   {"computerinfo2", "MacAddress", ""}},
                  "rules-written.expected.ini"},
        WriteCase{"CRLF file, last line without line end",
                  "crlf-no-final-eol.ini",
                  {{"ComputerInfo1", "Extra", "1"}, {"ComputerInfo2", "ComputerName", "B"}},
                  "crlf-no-final-eol.expected.ini"},
        WriteCase{"LF file, last line without line end",
                  "lf-no-final-eol.ini",
                  {{"Settings", "New", "x"}},
                  "lf-no-final-eol.expected.ini"},
        WriteCase{"header without line end",
                  "header-only.ini",
                  {{"Settings", "ComputerCount", "7"}},
                  "header-only.expected.ini",
                  false,
                  true},
        WriteCase{"byte-order mark kept",
                  "bom.ini",
                  {{"Settings", "ComputerCount", "5"}, {"ComputerInfo1", "ComputerName", "x"}},
                  "bom.expected.ini"},
        WriteCase{
            "new file, line breaks and quotes",
            "",
            {{"ComputerInfo1", "ComputerName", "a\r\nb\nc\r\rd"}, {"ComputerInfo1", "Next", "\"quoted\""}},
            "new-file.expected.ini",
            false,
            true},
        // Around what is stored without a look at its form: control characters, quotes, and line
        // breaks in the first, the second and only the last eight bytes.
        WriteCase{"new file, values at the edges of plain ASCII",
                  "",
                  {{"S", "k1", "a\tb"},
                   {"S", "k2",
                    "a\x1F"
                    "b"},
                   {"S", "k3", "a\x7F"},
                   {"S", "k4", "'q'"},
                   {"S", "k5", "abcdefgh\nijklmnop"},
                   {"S", "k6", "0123456\rx"},
                   {"S", "k7", "~ !"},
                   {"S", "k8", "abcdefghi\nj"}},
                  "[S]\nk1=a\tb\nk2=a\x1F"
                  "b\nk3=a\x7F\nk4=\"'q'\"\nk5=abcdefgh ijklmnop\nk6=0123456 x\nk7=~ !\nk8=abcdefghi j\n",
                  true,
                  true},
        WriteCase{
            "CR-only file",
            "; mine\r[Settings]\rComputerCount=1\r[Other]\rk=v",
            {{"Settings", "ComputerCount", "2"},
             {"Settings", "New", "x"},
             {"ComputerInfo1", "ComputerName", "A"}},
            "; mine\r[Settings]\rComputerCount=2\rNew=x\r[Other]\rk=v\r[ComputerInfo1]\rComputerName=A\r",
            true},
        WriteCase{"CR CR LF file",
                  "[Settings]\r\r\nComputerCount=1\r\r\n[Other]\r\r\nk=v\r\r\n",
                  {{"Settings", "ComputerCount", "2"}, {"Other", "New", "x"}},
                  "[Settings]\r\r\nComputerCount=2\r\r\n[Other]\r\r\nk=v\rNew=x\r\r\n",
                  true},
        WriteCase{"a new line ending in CR before an empty line ending in LF keeps both lines",
                  "[S]\rk=v\r\n\n[T]\r",
                  {{"S", "New", "x"}},
                  "[S]\rk=v\r\nNew=x\r\n\n[T]\r",
                  true},
        WriteCase{"mixed line ends kept line by line",
                  "[Settings]\r\nComputerCount=1\r; a\n; b\r[S]\nk=v",
                  {{"Settings", "ComputerCount", "4"}, {"S", "New", "x"}},
                  "[Settings]\r\nComputerCount=4\r; a\n; b\r[S]\nk=v\r\nNew=x\r\n",
                  true},
        WriteCase{"^Z, \\v and \\f around a replaced value",
                  "[Settings]\n\vComputerCount\f=\x1a 1\x1a\n\x1a",
                  {{"Settings", "ComputerCount", "2"}},
                  "[Settings]\n\vComputerCount\f=\x1a 2\n\x1a",
                  true},
        WriteCase{"NUL in a replaced value",
                  "[ComputerInfo1]\nComputerName=PC\0junk\n[S]\nk=\0v\n"s,
                  {{"ComputerInfo1", "ComputerName", "Desk"}, {"S", "k", "w"}},
                  "[ComputerInfo1]\nComputerName=Desk\n[S]\nk=w\n",
                  true},
        // A section of many keys finds them through the index, a section of few among its own;
        // either way a key written again is replaced where it stands, never added twice.
        WriteCase{"a section of many keys, in any letter case",
                  "[S]\nk1=a\nk2=b\nk3=c\nk4=d\nk5=e\nk6=f\nk7=g\nk8=h\nk9=i\nk10=j\n[T]\nx=1\n",
                  {{"s", "K10", "J"},
                   {"S", "k1", "A"},
                   {"S", "k11", "new"},
                   {"s", "K11", "newer"},
                   {"S", "k5", "E"}},
                  "[S]\nk1=A\nk2=b\nk3=c\nk4=d\nk5=E\nk6=f\nk7=g\nk8=h\nk9=i\nk10=J\nk11=newer\n[T]\nx=1\n",
                  true},
        WriteCase{"keys written into a section until it has many",
                  "[S]\na=1\n[T]\nz=0\n",
                  {{"S", "n1", "1"},
                   {"S", "n2", "1"},
                   {"S", "n3", "1"},
                   {"S", "n4", "1"},
                   {"S", "n5", "1"},
                   {"S", "n6", "1"},
                   {"S", "n7", "1"},
                   {"S", "n8", "1"},
                   {"S", "n9", "1"},
                   {"s", "A", "2"},
                   {"S", "N3", "x"},
                   {"S", "n9", "y"}},
                  "[S]\na=2\nn1=1\nn2=1\nn3=x\nn4=1\nn5=1\nn6=1\nn7=1\nn8=1\nn9=y\n[T]\nz=0\n",
                  true},
        WriteCase{"sections written in the file's order, one spelled in another case, one a later duplicate",
                  "[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n[C]\nk=4\n",
                  {{"A", "k", "x"}, {"b", "k", "y"}, {"c", "k", "w"}, {"a", "n", "new"}, {"D", "k", "5"}},
                  "[A]\nk=x\nn=new\n[B]\nk=y\n[a]\nk=3\n[C]\nk=w\n[D]\nk=5\n",
                  true},
        WriteCase{
            "a later duplicate of many keys is not written to",
            "[A]\nk=1\n[a]\nk1=1\nk2=2\nk3=3\nk4=4\nk5=5\nk6=6\nk7=7\nk8=8\nk9=9\nk10=10\n[C]\nk=4\n",
            {{"a", "k5", "new"}, {"A", "k", "x"}, {"C", "k", "w"}},
            "[A]\nk=x\nk5=new\n[a]\nk1=1\nk2=2\nk3=3\nk4=4\nk5=5\nk6=6\nk7=7\nk8=8\nk9=9\nk10=10\n[C]\nk=w\n",
            true},
        WriteCase{"a value emptied, the only write", "[S]\nk=v\n", {{"S", "k", ""}}, "[S]\nk=\n", true},
        WriteCase{"a blank value and one after blanks",
                  "[S]\nk=  \nj= v\n",
                  {{"S", "k", "x"}, {"S", "j", "w"}},
                  "[S]\nk=x\nj= w\n",
                  true},
        // A UTF-16 file stays UTF-16: new lines too, whatever the ANSI code page holds, and every
        // untouched line keeps its units, surrogates without their partner too.
        WriteCase{
            "UTF-16 LE file",
            Utf16File(u"; 会議室 \xD800 mine\r\n[Settings]\r\nComputerCount=1\r\n[Other]\r\nk=\xDC00v\r\n"),
            {{"Settings", "ComputerCount", "2"},
             {"Other", "New", "Café \U0001F600"},
             {"ComputerInfo2", "ComputerName", "会議室"}},
            Utf16File(u"; 会議室 \xD800 mine\r\n[Settings]\r\nComputerCount=2\r\n[Other]\r\nk=\xDC00v\r\n"
                      u"New=Café \U0001F600\r\n[ComputerInfo2]\r\nComputerName=会議室\r\n"),
            true},
        WriteCase{"UTF-16 BE file",
                  Utf16File(u"; 会議室 \xD800 mine\n[Settings]\nComputerCount=1\n", true),
                  {{"Settings", "ComputerCount", "2"}, {"ComputerInfo1", "ComputerName", "Café \U0001F600"}},
                  Utf16File(u"; 会議室 \xD800 mine\n[Settings]\nComputerCount=2\n[ComputerInfo1]\n"
                            u"ComputerName=Café \U0001F600\n",
                            true),
                  true},
        WriteCase{"UTF-16 odd last byte kept after a line put before it",
                  Utf16File(u"[S]\nk=v\n") + "x",
                  {{"S", "New", "1"}},
                  Utf16File(u"[S]\nk=v\nNew=1\n") + "x",
                  true},
        WriteCase{"UTF-16 odd last byte a whole unit once a line follows it",
                  Utf16File(u"[S]\nk=v") + "x",
                  {{"T", "a", "1"}},
                  Utf16File(u"[S]\nk=vx\n[T]\na=1\n"),
                  true},
        WriteCase{"UTF-16 odd last byte in a replaced value",
                  Utf16File(u"[S]\nk=v") + "x",
                  {{"S", "k", "w"}},
                  Utf16File(u"[S]\nk=w"),
                  true}),
    RowName());

// Written text is kept in blocks; values longer than a block, and many that fill several, all come
// out whole and in place.
TEST_F(IniFileTest, WrittenTextBeyondABlock)
{
    const auto path = FDir.FilePath("written.ini");
    ASSERT_TRUE(WriteFile(path, "[S]\nk=v\n"));
    TIniFile ini(path);
    // One value of 100000 bytes, far longer than a block of written text, replaces v in place.
    std::string wanted = "[S]\nk=" + std::string(100000, 'a') + "\n";
    ini.WriteString("S", "k", std::string(100000, 'a'));
    for (int i = 0; i < 100; ++i) {
        // Letters cycle through 20 values from 'b', so n99 holds 'b' + 99 % 20, that is 'b' + 19,
        // which is 'u'.
        const std::string value(1000, static_cast<char>('b' + i % 20));
        ini.WriteString("S", "n" + std::to_string(i), value);
        wanted += "n" + std::to_string(i) + "=" + value + "\n";
    }
    // A new section after 100 appended keys shows appended text still goes at the end of the file.
    ini.WriteString("T", "m", "1");
    wanted += "[T]\nm=1\n";
    EXPECT_EQ(ini.Contents(), wanted);
    ini.UpdateFile();
    EXPECT_EQ(ReadFile(path), wanted);
    // A fresh object reads the last of the many keys back from disk.
    EXPECT_EQ(TIniFile(path).ReadString("S", "n99", Def),
              std::string(1000, static_cast<char>('b' + 99 % 20)));
}

} // namespace
