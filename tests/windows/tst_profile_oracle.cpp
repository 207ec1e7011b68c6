// Every value the program reads from a settings file (the count, and each entry's name and MAC
// text) reads the same through our TIniFile as through the system's GetPrivateProfileStringA, for
// files as Windows writes them and for hand-edited ones, except where docs/settings-file.md says
// otherwise and, under Wine, where Wine is known to read a header otherwise than Windows.

#include "settings/IniFile.h"
#include "tests/support/TempDirTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestNames.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_view_literals;

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// A key neither reader finds reads as this, so "missing" and "empty" stay apart.
const std::string Missing = "<missing>";

bool IsUtf8(std::string_view bytes)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                               nullptr, 0) > 0;
}

std::string AnsiToUtf8(std::string_view bytes)
{
    const int inLength = static_cast<int>(bytes.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, bytes.data(), inLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(wideLength, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), inLength, wide.data(), wideLength);
    const int outLength =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(outLength, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out.data(), outLength, nullptr, nullptr);
    return out;
}

// The value as the original program read it: GetPrivateProfileStringA with a buffer of 2,048 bytes.
// Its bytes are in the ANSI code page; they are given as UTF-8 by the settings file's rule (text
// that is valid UTF-8 is UTF-8, anything else is in the legacy code page), so that a file a Japanese
// Windows system wrote and a file saved by us compare alike.
std::string SystemRead(const std::filesystem::path &file, const std::string &section, const std::string &key)
{
    char buffer[2048];
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), Missing.c_str(), buffer,
                                                  sizeof buffer, file.string().c_str());
    const std::string_view bytes(buffer, length);
    return IsUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes);
}

struct Departure
{
    const char *file;
    const char *section;
    const char *key;
    const char *why;
};

// Where our reader knowingly differs from the system's, as docs/settings-file.md says. Each entry
// must still differ, so the list can't outlive its reason. The other documented difference, UTF-8
// values, is in SystemRead's decoding; the hand-written MAC forms lie above this layer, where both
// readers give the same text.
const Departure Departures[] = {
    // The cut falls before a character that would not fit, never between its two bytes; the system
    // cuts the bytes wherever the buffer ends.
    {"shift_jis_pair_across_the_limit", "ComputerInfo1", "ComputerName",
     "a value is cut at 2,047 bytes, never in the middle of a character"},
    // The system's ANSI function gives the default character "?" for it.
    {"utf16_lone_surrogate", "ComputerInfo1", "ComputerName",
     "a surrogate without its partner in a UTF-16 file shows as U+FFFD"},
};

const Departure *FindDeparture(const std::string &file, const std::string &section, const std::string &key)
{
    for (const Departure &d : Departures) {
        if (file == d.file && section == d.section && key == d.key)
            return &d;
    }
    return nullptr;
}

// Where Wine 8, the system these tests run on, reads a header otherwise than Windows, as a
// published suite of tests run on real Windows shows: Windows ends a section's name at the first
// "]" of its header line, and a header without "]" at the line's end, where Wine takes the last
// "]" and reads a header without one as a key. Our reader follows Windows, so these values are
// Windows' reading. Under Wine each must still differ from what Wine reads, so the list can't
// outlive its reason; on Windows the system itself is the oracle.
struct WineDifference
{
    const char *file;
    const char *section;
    const char *key;
    const char *windows; // what Windows reads
};

const WineDifference WineDifferences[] = {
    {"header_without_its_bracket", "Settings", "ComputerCount", "1"},
    {"header_without_its_bracket_at_the_end_of_the_file", "Settings", "ComputerCount", "1"},
    {"keys_after_a_header_without_its_bracket", "ComputerInfo1", "ComputerName", "one"},
    {"keys_after_a_header_without_its_bracket", "ComputerInfo2", "MacAddress", "001B213A4F5C"},
    {"brackets_inside_a_header", "ComputerInfo1", "ComputerName", "one"},
    {"brackets_inside_a_header", "ComputerInfo2", "ComputerName", "two"},
    {"comment_ending_in_a_bracket_after_a_header", "Settings", "ComputerCount", "1"},
    {"comment_holding_brackets_after_a_header", "ComputerInfo1", "ComputerName", "PC"},
};

bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

const WineDifference *FindWineDifference(const std::string &file, const std::string &section,
                                         const std::string &key)
{
    for (const WineDifference &d : WineDifferences) {
        if (file == d.file && section == d.section && key == d.key)
            return &d;
    }
    return nullptr;
}

// What Windows reads: the system's reading, or under Wine, where Wine is known to differ, the
// table's. Under Wine it checks that Wine still differs there.
std::string WindowsRead(const char *file, const std::filesystem::path &path, const std::string &section,
                        const std::string &key)
{
    const std::string system = SystemRead(path, section, key);
    const WineDifference *d = UnderWine() ? FindWineDifference(file, section, key) : nullptr;
    if (!d)
        return system;
    EXPECT_NE(system, d->windows) << "listed as a Wine difference, but Wine reads it as Windows does";
    return d->windows;
}

struct OracleCase
{
    const char *name;
    std::string_view bytes; // the file, or empty for dataFile
    const char *dataFile;
    bool needsCp932; // holds Shift-JIS bytes, which only a Japanese system reads as such
};

const std::string LongValue(3000, 'x');
const std::string LongFile = "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=" + LongValue +
                             "\r\nMacAddress=001B213A4F5C\r\n";
// A Shift-JIS pair (会) whose first byte is the 2,047th of the value.
const std::string SjisAcrossLimit =
    "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=" + std::string(2046, 'x') +
    "\x89\xef" + "\r\n";
// A Shift-JIS pair that ends with the 2,047th byte.
const std::string SjisAtLimit =
    "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=" + std::string(2045, 'x') +
    "\x89\xef" + "\r\n";

// As Notepad saves "Unicode": UTF-16 with its byte order mark.
const std::u16string Utf16List =
    u"[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\nComputerName=会議室のPC\r\n"
    u"MacAddress=001B213A4F5C\r\n[ComputerInfo2]\r\nComputerName=NAS\r\n";
const std::string Utf16Le = Utf16File(Utf16List);
const std::string Utf16Be = Utf16File(Utf16List, true);
const std::string Utf16WithoutMark = Utf16Le.substr(2);
const std::string Utf16LoneSurrogate =
    Utf16File(u"[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=a\xD800"
              u"b\r\nMacAddress=001B213A4F5C\r\n");
// Wine's profile functions read an odd last byte together with whatever lies past the file's end
// in their buffer ("1A" on one run and "1?" on the next for "ComputerCount=1" and "A"), so only an
// odd byte after the last line end, which makes a line of its own that reads as nothing, has a
// fixed answer to compare with.
const std::string Utf16OddByteAfterLineEnd =
    Utf16File(u"[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=PC\r\n") + "\x41";
const std::string Utf16Blanks =
    Utf16File(u"[Settings]\rComputerCount=1 \r\r\n[ ComputerInfo1 ]\n\tComputerName\v=\x1A\"PC\" \0x\r\n"sv);

const OracleCase Cases[] = {
    {"windows_shift_jis_fixture", {}, "windows-shift-jis.INI", true},
    {"as_the_program_writes_it",
     "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\nComputerName=Office "
     "PC\r\nMacAddress=001B213A4F5C\r\n"
     "[ComputerInfo2]\r\nComputerName=NAS\r\nMacAddress=00E04C680001\r\n"sv,
     nullptr, false},
    {"lf_line_ends_and_no_final_line_end",
     "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=PC\nMacAddress=001B213A4F5C"sv, nullptr,
     false},
    {"names_in_other_letter_case",
     "[settings]\nCOMPUTERCOUNT=2\n[computerinfo1]\ncomputername=Pc\nMACADDRESS=001b213a4f5c\n"
     "[COMPUTERINFO2]\nComputerNAME=Two\nmacaddress=00:1b:21:3a:4f:5c\n"sv,
     nullptr, false},
    {"sections_in_another_order",
     "[ComputerInfo2]\nMacAddress=00E04C680001\nComputerName=NAS\n[ComputerInfo1]\nComputerName=PC\n"
     "[Settings]\nComputerCount=2\n"sv,
     nullptr, false},
    {"blanks_around_names_and_values",
     "  [Settings]  \n  ComputerCount  =  2  \n[ComputerInfo1]\n\tComputerName\t=\t Two  words \t\n"
     "MacAddress = 00-1B-21-3A-4F-5C \n[ ComputerInfo2 ]\nComputerName= x\n"sv,
     nullptr, false},
    {"empty_values_and_no_equals_sign",
     "[Settings]\nComputerCount=\n[ComputerInfo1]\nComputerName=\nMacAddress\n[ComputerInfo2]\nComputerName\n"sv,
     nullptr, false},
    {"quotes",
     "[Settings]\nComputerCount=8\n[ComputerInfo1]\nComputerName=\"Quoted "
     "PC\"\n[ComputerInfo2]\nComputerName='Single'\n"
     "[ComputerInfo3]\nComputerName=\"half'\n[ComputerInfo4]\nComputerName=\"open\n[ComputerInfo5]"
     "\nComputerName=\"\n"
     "[ComputerInfo6]\nComputerName=\"\"\n[ComputerInfo7]\nComputerName=a\"b\"c\n[ComputerInfo8]\n"
     "ComputerName=  \" padded \"  \nMacAddress=\"001B213A4F5C\"\n"sv,
     nullptr, false},
    {"quoted_count", "[Settings]\nComputerCount=\"1\"\n[ComputerInfo1]\nComputerName='PC'\n"sv, nullptr,
     false},
    {"duplicate_sections_and_keys",
     "[Settings]\nComputerCount=1\nComputerCount=2\n[ComputerInfo1]\nComputerName=first\nComputerName="
     "second\n"
     "[ComputerInfo2]\nComputerName=two\n[computerinfo1]\nComputerName=third\nMacAddress=0A0B0C0D0E0F\n"
     "[Settings]\nComputerCount=3\n"sv,
     nullptr, false},
    {"lone_cr_line_ends",
     "[Settings]\rComputerCount=1\r[ComputerInfo1]\rComputerName=CR only\rMacAddress=001B213A4F5C\r"sv,
     nullptr, false},
    {"cr_cr_lf_line_ends",
     "[Settings]\r\r\nComputerCount=1\r\r\n[ComputerInfo1]\r\r\nComputerName=PC\r\r\nMacAddress=001B213A4F5C\r\r\n"sv,
     nullptr, false},
    {"ctrl_z_at_the_end_of_the_file", "[Settings]\r\nComputerCount=1\x1a"sv, nullptr, false},
    {"ctrl_z_vt_ff_around_names_and_values",
     "[Settings]\n\x0b ComputerCount\x0c=\x1a"
     "1\x0b\n[ComputerInfo1]\n\x1a"
     "ComputerName\x1a=\x0cPC\x0c\nMacAddress=\x0b"
     "001B213A4F5C\x1a\n"sv,
     nullptr, false},
    {"nul_in_a_value",
     "[Settings]\nComputerCount=1\0 2\n[ComputerInfo1]\nComputerName=PC\0junk\nMacAddress=001B\0"
     "213A4F5C\n"sv,
     nullptr, false},
    {"keys_before_any_section",
     "ComputerCount=5\nComputerName=orphan\n[Settings]\nComputerCount=1\n[ComputerInfo1]\nMacAddress=001B213A4F5C\n"sv,
     nullptr, false},
    {"comments",
     "; a comment\n# another\n[Settings]\n;ComputerCount=9\n#ComputerCount=8\nComputerCount=1 ; not a "
     "comment\n"
     "[ComputerInfo1]\n; ComputerName=commented\nComputerName=PC # not one either\n"sv,
     nullptr, false},
    {"text_after_a_section_header",
     "[Settings] ; trailing\nComputerCount=1\n[ComputerInfo1]x\nComputerName=PC\n"sv, nullptr, false},
    {"value_of_3000_bytes", LongFile, nullptr, false},
    {"utf8_name", "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=会議室のPC\n"sv, nullptr,
     false},
    {"shift_jis_name",
     "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=\x89\xef\x8b\x63\x8e\xba PC\r\n"sv,
     nullptr, true},
    {"shift_jis_pair_across_the_limit", SjisAcrossLimit, nullptr, true},
    {"shift_jis_pair_ending_at_the_limit", SjisAtLimit, nullptr, true},
    {"utf16_le", Utf16Le, nullptr, true},
    {"utf16_be", Utf16Be, nullptr, true},
    {"utf16_without_its_byte_order_mark", Utf16WithoutMark, nullptr, false},
    {"utf16_lone_surrogate", Utf16LoneSurrogate, nullptr, false},
    {"utf16_odd_byte_after_the_last_line_end", Utf16OddByteAfterLineEnd, nullptr, false},
    {"utf16_blanks_quotes_and_a_nul", Utf16Blanks, nullptr, false},
    {"utf8_byte_order_mark",
     "\xEF\xBB\xBF[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=PC\r\n"sv, nullptr, false},
    {"header_without_its_bracket", "[Settings\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=PC\r\n"sv,
     nullptr, false},
    {"keys_after_a_header_without_its_bracket",
     "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1\r\nComputerName=one\r\n[ComputerInfo2 \r\n"
     "MacAddress=001B213A4F5C\r\n"sv,
     nullptr, false},
    {"brackets_inside_a_header",
     "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]]\r\nComputerName=one\r\n[ComputerInfo2] ; note ]\r\n"
     "ComputerName=two\r\n[ComputerInfo1]\r\nComputerName=first\r\n"sv,
     nullptr, false},
    {"header_without_its_bracket_at_the_end_of_the_file",
     "[ComputerInfo1]\r\nComputerName=PC\r\n[Settings\r\nComputerCount=1"sv, nullptr, false},
    {"comment_ending_in_a_bracket_after_a_header",
     "[Settings] ;]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=PC\r\n"sv, nullptr, false},
    {"comment_holding_brackets_after_a_header",
     "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1] ; [2F]\r\nComputerName=PC\r\n"sv, nullptr, false},
    // 転 is 93 5D in Shift-JIS: Windows and Wine alike read that 5D as part of the character.
    {"shift_jis_comment_after_a_header",
     "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1] ; \x93\x5D\x91\x97\r\nComputerName=PC\r\n"sv, nullptr,
     true},
    {"blank_before_a_nul_in_the_count",
     "[Settings]\r\nComputerCount=1 \0\r\n[ComputerInfo1]\r\nComputerName=PC\r\n"sv, nullptr, false},
    {"blanks_and_quotes_before_a_nul",
     "[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=\"PC\" \0\r\nMacAddress= 001B213A4F5C \0 \r\n"sv,
     nullptr, false},
    {"blank_before_a_nul_in_names",
     "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1 \0]\r\nComputerName=one\r\n[ComputerInfo2]\r\n"
     "ComputerName \0=two\r\n"sv,
     nullptr, false},
};

class ProfileOracle : public TempDirTest, public ::testing::WithParamInterface<OracleCase>
{};

TEST_P(ProfileOracle, ReadsAsTheSystemDoes)
{
    const OracleCase &c = GetParam();
    if (c.needsCp932 && GetACP() != 932)
        GTEST_SKIP() << "Shift-JIS values read as such only where the ANSI code page is 932 (a Japanese "
                        "system, or Wine with LC_ALL=ja_JP.UTF-8); here it is "
                     << GetACP();
    const std::filesystem::path file = Path();
    ASSERT_TRUE(WriteFile(file, c.dataFile ? ReadFile(DataFile(c.dataFile)) : std::string(c.bytes)));

    const TIniFile ini(file);
    std::vector<std::pair<std::string, std::string>> keys = {{"Settings", "ComputerCount"}};
    const std::string count = WindowsRead(c.name, file, "Settings", "ComputerCount");
    EXPECT_EQ(ini.ReadInteger("Settings", "ComputerCount", 0),
              TryStrToInt(count == Missing ? "" : count).value_or(0));
    // The entries up to the count, and a few more, in case the readers disagree on the count.
    const int entries = std::clamp(TryStrToInt(count).value_or(0), 0, 16) + 2;
    for (int i = 1; i <= entries; ++i) {
        keys.emplace_back("ComputerInfo" + std::to_string(i), "ComputerName");
        keys.emplace_back("ComputerInfo" + std::to_string(i), "MacAddress");
    }
    for (const auto &[section, key] : keys) {
        SCOPED_TRACE(section + "/" + key);
        const std::string ours = ini.ReadString(section, key, Missing);
        const std::string system = WindowsRead(c.name, file, section, key);
        if (const Departure *d = FindDeparture(c.name, section, key))
            EXPECT_NE(ours, system) << "listed as a departure (" << d->why << "), but both read it alike";
        else
            EXPECT_EQ(ours, system);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileOracle, ::testing::ValuesIn(Cases), RowName());

std::wstring WideFromUtf8(std::string_view text)
{
    const int inLength = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), inLength, wide.data(), length);
    return wide;
}

// A file we wrote reads back through the system's profile functions (A and W) as the names we
// wrote wherever a name converts to the ANSI code page; a name that doesn't is written as UTF-8,
// which only we read back as written.
struct WrittenCase
{
    const char *name;
    std::string text;
    bool inAnsi; // every character converts, so the system's W function reads it too
};

class WrittenFile : public TempDirTest, public ::testing::WithParamInterface<WrittenCase>
{};

TEST_P(WrittenFile, ReadsBackThroughTheSystem)
{
    const WrittenCase &c = GetParam();
    if (GetACP() != 932)
        GTEST_SKIP() << "the names are chosen for the ANSI code page 932 (a Japanese system, or Wine with "
                        "LC_ALL=ja_JP.UTF-8); here it is "
                     << GetACP();
    const std::filesystem::path file = Path();
    TIniFile ini(file);
    ini.WriteInteger("Settings", "ComputerCount", 1);
    ini.WriteString("ComputerInfo1", "ComputerName", c.text);
    ini.WriteString("ComputerInfo1", "MacAddress", "001B213A4F5C");
    ini.UpdateFile();

    const std::string bytes = ReadFile(file);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "a line of a new file ends without CR LF";
        }
    }
    EXPECT_EQ(SystemRead(file, "Settings", "ComputerCount"), "1");
    // A value written as UTF-8 passes the system's ANSI conversion only where its bytes happen to be
    // valid in the code page, so the system gives it back as written only when it is in ANSI.
    if (c.inAnsi) {
        EXPECT_EQ(SystemRead(file, "ComputerInfo1", "ComputerName"), c.text);
    }
    EXPECT_EQ(TIniFile(file).ReadString("ComputerInfo1", "ComputerName", Missing), c.text);
    EXPECT_EQ(SystemRead(file, "ComputerInfo1", "MacAddress"), "001B213A4F5C");
    wchar_t buffer[2048];
    const DWORD length = GetPrivateProfileStringW(L"ComputerInfo1", L"ComputerName", L"", buffer,
                                                  static_cast<DWORD>(std::size(buffer)), file.c_str());
    const std::wstring read(buffer, length);
    if (c.inAnsi) {
        EXPECT_EQ(read, WideFromUtf8(c.text));
    } else {
        EXPECT_NE(read, WideFromUtf8(c.text)) << "written as UTF-8, which the system reads as ANSI";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, WrittenFile,
    ::testing::Values(WrittenCase{"ascii", "Office PC", true},
                      WrittenCase{"japanese", "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4\xE3\x81\xAEPC", true},
                      WrittenCase{"half_width_katakana", "\xEF\xBD\xB1\xEF\xBD\xB2", true},
                      WrittenCase{"letter_outside_cp932", "Caf\xC3\xA9", false},
                      WrittenCase{"japanese_beside_an_emoji", "\xE4\xBC\x9A PC \xF0\x9F\x98\x80", false}),
    RowName());

// A UTF-16 file we saved reads back through the system's W function as every name we wrote, also
// those outside the ANSI code page, since the save keeps the file in UTF-16.
class WrittenUtf16File : public TempDirTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(WrittenUtf16File, ReadsBackThroughTheSystem)
{
    const std::filesystem::path file = Path();
    ASSERT_TRUE(WriteFile(file, Utf16File(u"; kept\r\n[Settings]\r\nComputerCount=1\r\n", GetParam())));
    const std::string name = "Caf\xC3\xA9 \xE4\xBC\x9A \xF0\x9F\x98\x80";
    TIniFile ini(file);
    ini.WriteInteger("Settings", "ComputerCount", 2);
    ini.WriteString("ComputerInfo2", "ComputerName", name);
    ini.UpdateFile();

    EXPECT_TRUE(ReadFile(file).starts_with(Utf16File(u"; kept\r\n[Settings]\r\n", GetParam())));
    EXPECT_EQ(SystemRead(file, "Settings", "ComputerCount"), "2");
    wchar_t buffer[2048];
    const DWORD length = GetPrivateProfileStringW(L"ComputerInfo2", L"ComputerName", L"", buffer,
                                                  static_cast<DWORD>(std::size(buffer)), file.c_str());
    EXPECT_EQ(std::wstring(buffer, length), WideFromUtf8(name));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, WrittenUtf16File, ::testing::Values(false, true),
                         [](const auto &row) { return row.param ? "big_endian" : "little_endian"; });

} // namespace
