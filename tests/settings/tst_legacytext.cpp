// What a file of bytes is taken to hold, and the legacy code page's bytes for a name.

#include "settings/FileText.h"
#include "settings/IniEncoding.h"

#include "tests/support/LegacyCodePage.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// One row of the byte-text table: the raw bytes of a file and the kind of byte text the decoder
// must report for them.
struct ByteTextCase
{
    const char *name;
    std::string bytes;
    // Unknown where the bytes give no sign either way, as for an empty file or plain ASCII.
    TIniByteText expected;
};
using TableRows::PrintTo;

class ByteText : public ::testing::TestWithParam<ByteTextCase>
{};

// Every row's bytes decode to themselves with encoding Bytes; only byteText differs from row to
// row.
TEST_P(ByteText, IsWhatTheFileHolds)
{
    const ByteTextCase &c = GetParam();
    TIniFileForm form;
    // A file of bytes comes back from DecodeIniFile unchanged; the decoder only fills the form.
    EXPECT_EQ(DecodeIniFile(c.bytes, form), c.bytes);
    EXPECT_EQ(form.encoding, TIniEncoding::Bytes);
    EXPECT_EQ(form.byteText, c.expected);
}

// A byte order mark alone makes the text UTF-8. Any sequence that is not valid UTF-8 makes the
// whole file Legacy, even after valid UTF-8, in a comment, as a sequence cut off at the end, or
// after 64 bytes of ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteText,
    ::testing::Values(
        ByteTextCase{"no file", "", TIniByteText::Unknown},
        ByteTextCase{"ASCII", "[Settings]\r\nComputerCount=1\r\n", TIniByteText::Unknown},
        ByteTextCase{"UTF-8", "[a]\nn=\xE4\xBC\x9A\xE8\xAD\xB0\n", TIniByteText::Utf8},
        ByteTextCase{"byte order mark alone", "\xEF\xBB\xBF[a]\n", TIniByteText::Utf8},
        ByteTextCase{"Shift-JIS", "[a]\nn=\x89\xEF\x8B\x63\n", TIniByteText::Legacy},
        ByteTextCase{"Shift-JIS after UTF-8", "n=\xE4\xBC\x9A\nm=\x89\xEF\n", TIniByteText::Legacy},
        ByteTextCase{"Shift-JIS in a comment only", "; \x93\x8C\x8B\x9E\n[a]\nn=x\n", TIniByteText::Legacy},
        ByteTextCase{"UTF-8 cut at the end", "n=\xE4\xBC", TIniByteText::Legacy},
        ByteTextCase{"a high byte after 64 of ASCII", std::string(64, 'a') + "\xB1", TIniByteText::Legacy}),
    RowName());

TEST(ByteTextTest, Utf16FileIsNotBytes)
{
    TIniFileForm form;
    // The length of 8 is given because the bytes hold NULs, which would end a plain C string
    // early.
    DecodeIniFile(std::string("\xFF\xFE[\0a\0]\0", 8), form);
    EXPECT_EQ(form.encoding, TIniEncoding::Utf16Le);
    // A UTF-16 file is not bytes, so its byteText stays Unknown.
    EXPECT_EQ(form.byteText, TIniByteText::Unknown);
}

// Shift-JIS here: CP932 on POSIX, the ANSI code page 932 of a Japanese Windows (Wine's prefix).
struct LegacyCase
{
    const char *name;
    std::string utf8;
    // nullopt where Utf8ToLegacy must give no bytes, as for ASCII and the empty string.
    std::optional<std::string> legacy;
};

class Legacy : public ::testing::TestWithParam<LegacyCase>
{};

TEST_P(Legacy, BytesReadBackAsTheSameText)
{
    const LegacyCase &c = GetParam();
    // The expected bytes are Shift-JIS, so the test is skipped elsewhere.
    if (!LegacyIsShiftJis())
        GTEST_SKIP() << NotShiftJis;
    const std::optional<std::string> got = Utf8ToLegacy(c.utf8);
    EXPECT_EQ(got, c.legacy);
    // Any bytes that come back must convert back, by their explicit length, to the same UTF-8.
    if (got) {
        EXPECT_EQ(LegacyToUtf8(*got, got->size()), c.utf8);
    }
}

// nullopt for text the code page lacks, for text outside the BMP, for a replacement character, and
// for input that is not UTF-8. Also where the bytes would read back as other text: valid UTF-8 or,
// as with the wave dash, a different character.
INSTANTIATE_TEST_SUITE_P(
    Table, Legacy,
    ::testing::Values(LegacyCase{"Japanese", "\xE4\xBC\x9A\xE8\xAD\xB0\xE5\xAE\xA4\xE3\x81\xAEPC",
                                 "\x89\xEF\x8B\x63\x8E\xBA\x82\xCCPC"},
                      LegacyCase{"half-width katakana", "\xEF\xBD\xB1", "\xB1"},
                      LegacyCase{"NEC symbol", "\xE2\x91\xA0", "\x87\x40"}, // ①
                      LegacyCase{"ASCII", "Office PC", std::nullopt}, LegacyCase{"empty", "", std::nullopt},
                      LegacyCase{"letter outside CP932", "Caf\xC3\xA9", std::nullopt},
                      LegacyCase{"Hangul", "\xED\x95\x9C", std::nullopt},
                      LegacyCase{"outside the BMP", "PC \xF0\x9F\x98\x80", std::nullopt},
                      LegacyCase{"replacement character", "\xE6\x9D\xB1\xEF\xBF\xBD", std::nullopt},
                      // C2 B1 is UTF-8 for "±".
                      LegacyCase{"bytes that are valid UTF-8", "\xEF\xBE\x82\xEF\xBD\xB1", std::nullopt},
                      // CP932 has no U+301C; its 81 60 reads as U+FF5E, so a best fit would change the name.
                      LegacyCase{"wave dash", "\xE3\x80\x9C", std::nullopt},
                      LegacyCase{"not UTF-8", "\x89\xEF", std::nullopt}),
    RowName());
