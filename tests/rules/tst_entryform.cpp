/*
 * Table-driven GoogleTest suites fix the rules of a computer entry form. They cover which typed
 * characters a MAC octet field accepts, how its text is lower-cased, when a field takes input or
 * moves on, how six octet texts convert to and from bytes, which field a close attempt refuses
 * first, and how a name is flattened to one line. Each suite pairs a row struct with a
 * TestWithParam fixture and a one-line TEST_P, and INSTANTIATE_TEST_SUITE_P supplies the rows;
 * rows that carry a name field also pass RowName() as the name generator. The only shared data are
 * the constant rows Six and Full.
 */
#include "rules/Captions.h"
#include "rules/EntryCheck.h"
#include "rules/OctetFields.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

// --- The typed-character filter ------------------------------------------------------------------

struct KeyCase
{
    const char *name;
    char32_t typed;
    // Expected result of OctetKeyPasses for the character typed.
    bool passes;
};

class OctetKeyTest : public testing::TestWithParam<KeyCase>
{};

TEST_P(OctetKeyTest, OnlyLowerHexDigitsAndBackspacePass)
{
    EXPECT_EQ(OctetKeyPasses(GetParam().typed), GetParam().passes);
}

// The rows accept only '0' to '9', 'a' to 'f' and code 8; the neighbours '/' and '`' just below
// '0' and 'a', upper-case hex, control codes, fullwidth forms and kana are all refused.
INSTANTIATE_TEST_SUITE_P(
    Characters, OctetKeyTest,
    testing::Values(KeyCase{"digit 0", U'0', true}, KeyCase{"digit 9", U'9', true},
                    KeyCase{"letter a", U'a', true}, KeyCase{"letter f", U'f', true},
                    KeyCase{"backspace", 8, true}, KeyCase{"upper A", U'A', false},
                    KeyCase{"upper F", U'F', false}, KeyCase{"letter g", U'g', false},
                    KeyCase{"upper G", U'G', false}, KeyCase{"colon", U':', false},
                    KeyCase{"hyphen", U'-', false}, KeyCase{"blank", U' ', false},
                    KeyCase{"slash before 0", U'/', false}, KeyCase{"backquote before a", U'`', false},
                    KeyCase{"Ctrl C", 3, false}, KeyCase{"Ctrl V", 22, false}, KeyCase{"Ctrl X", 24, false},
                    KeyCase{"Ctrl Z", 26, false}, KeyCase{"Ctrl A", 1, false}, KeyCase{"tab", 9, false},
                    KeyCase{"return", 13, false}, KeyCase{"escape", 27, false}, KeyCase{"delete", 127, false},
                    KeyCase{"fullwidth digit", U'０', false}, KeyCase{"fullwidth a", U'ａ', false},
                    KeyCase{"hiragana", U'あ', false}),
    RowName());

// --- Lower case and the auto-advance --------------------------------------------------------------

char32_t LowerLatin1(char32_t c)
{
    // Characters from 0xC0 to 0xDE, except 0xD7, move up by 0x20; for example É (U+00C9) becomes é
    // (U+00E9), which the "ÉA" row expects.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    // Everything outside that range goes to the ASCII lowering.
    return AsciiLowerCase(c);
}

struct LowerCase
{
    const char *text;
    const char *ascii;
    // Expected output when LowerLatin1 is passed as the lowering function.
    const char *latin1;
};

class LowerCaseTest : public testing::TestWithParam<LowerCase>
{};

TEST_P(LowerCaseTest, EveryLetterEntersLowerCased)
{
    EXPECT_EQ(LowerCaseOctetText(GetParam().text), GetParam().ascii);
    // The rows show that the default lowers only ASCII ("ÉA" gives "Éa") and that the supplied
    // function widens it ("éa"); "東" is unchanged either way.
    EXPECT_EQ(LowerCaseOctetText(GetParam().text, LowerLatin1), GetParam().latin1);
}

INSTANTIATE_TEST_SUITE_P(Texts, LowerCaseTest,
                         testing::Values(LowerCase{"", "", ""}, LowerCase{"AB", "ab", "ab"},
                                         LowerCase{"Cd", "cd", "cd"}, LowerCase{"eF", "ef", "ef"},
                                         LowerCase{"0A", "0a", "0a"}, LowerCase{"1", "1", "1"},
                                         LowerCase{"ZZ", "zz", "zz"}, LowerCase{"@[", "@[", "@["},
                                         LowerCase{"ÉA", "Éa", "éa"}, LowerCase{"東", "東", "東"}));

struct AdvanceCase
{
    bool visible;
    std::size_t length;
    bool advances;
};

class AutoAdvanceTest : public testing::TestWithParam<AdvanceCase>
{};

TEST_P(AutoAdvanceTest, OnlyAVisibleDialogWithAFullField)
{
    // Only a visible dialog whose field holds exactly two characters advances; three characters
    // does not, as the rows for length 3 expect.
    EXPECT_EQ(OctetAutoAdvances(GetParam().visible, GetParam().length), GetParam().advances);
}

INSTANTIATE_TEST_SUITE_P(Lengths, AutoAdvanceTest,
                         testing::Values(AdvanceCase{true, 0, false}, AdvanceCase{true, 1, false},
                                         AdvanceCase{true, 2, true}, AdvanceCase{true, 3, false},
                                         AdvanceCase{false, 0, false}, AdvanceCase{false, 1, false},
                                         AdvanceCase{false, 2, false}));

struct InputCase
{
    const char *name;
    std::size_t length;
    std::size_t selected;
    bool takes;
};

class OctetInputTest : public testing::TestWithParam<InputCase>
{};

TEST_P(OctetInputTest, OnlyAFullFieldWithNothingSelectedRefuses)
{
    // The rows refuse only when the length is two or more and nothing is selected; selecting one
    // or both characters of a full field lets it take input again.
    EXPECT_EQ(OctetFieldTakesInput(GetParam().length, GetParam().selected), GetParam().takes);
}

INSTANTIATE_TEST_SUITE_P(Fields, OctetInputTest,
                         testing::Values(InputCase{"empty", 0, 0, true}, InputCase{"one digit", 1, 0, true},
                                         InputCase{"one digit selected", 1, 1, true},
                                         InputCase{"full", 2, 0, false},
                                         InputCase{"full with one selected", 2, 1, true},
                                         InputCase{"full all selected", 2, 2, true},
                                         InputCase{"over the limit", 3, 0, false}),
                         RowName());

// --- Octet texts and bytes ------------------------------------------------------------------------

struct ByteCase
{
    const char *name;
    const char *text;
    int byte;
};

class HexOctetToByteTest : public testing::TestWithParam<ByteCase>
{};

TEST_P(HexOctetToByteTest, ReadsUpToTwoHexDigits)
{
    // Reads at most two leading hex digits in either case, stopping at the first other character:
    // "abc" gives 0xab, "1g" gives 0x01, "a" gives 0x0a, and "g1", "" and "東1" give 0.
    EXPECT_EQ(HexOctetToByte(GetParam().text), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HexOctetToByteTest,
    testing::Values(ByteCase{"00", "00", 0x00}, ByteCase{"0a", "0a", 0x0a}, ByteCase{"ff", "ff", 0xff},
                    ByteCase{"upper case", "FF", 0xff}, ByteCase{"mixed case", "aB", 0xab},
                    ByteCase{"high nibble first", "1b", 0x1b}, ByteCase{"one digit", "a", 0x0a},
                    ByteCase{"one decimal digit", "7", 0x07}, ByteCase{"past two is ignored", "abc", 0xab},
                    ByteCase{"stops at a non-hex character", "1g", 0x01},
                    ByteCase{"no leading digit", "g1", 0x00}, ByteCase{"empty", "", 0x00},
                    ByteCase{"a double-byte character", "東1", 0x00},
                    ByteCase{"digit then a double-byte character", "1東", 0x01}),
    RowName());

struct ReadCase
{
    const char *name;
    TOctetTexts octets;
    TBytes mac;
};

class ReadMacTest : public testing::TestWithParam<ReadCase>
{};

TEST_P(ReadMacTest, SixFieldsGiveSixBytes)
{
    const TBytes mac = OctetTextsToMac(GetParam().octets);
    // The result must have six bytes even when fewer octet texts are given.
    EXPECT_EQ(mac.size(), 6u);
    EXPECT_EQ(mac, GetParam().mac);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ReadMacTest,
    testing::Values(
        ReadCase{"six octets in order",
                 {"00", "1b", "2c", "3d", "4e", "5f"},
                 {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f}},
        ReadCase{"0a and ff", {"0a", "ff", "a0", "0f", "ff", "0a"}, {0x0a, 0xff, 0xa0, 0x0f, 0xff, 0x0a}},
        ReadCase{"zero bytes stay", {"00", "00", "00", "00", "00", "00"}, TBytes(6, 0)},
        ReadCase{"one digit is its value", {"1", "2", "3", "a", "b", "f"}, {1, 2, 3, 10, 11, 15}},
        ReadCase{"empty fields read as zero", {}, TBytes(6, 0)}),
    RowName());

struct WriteCase
{
    const char *name;
    TBytes mac;
    TOctetTexts octets;
    TBytes readBack;
};

class WriteMacTest : public testing::TestWithParam<WriteCase>
{};

TEST_P(WriteMacTest, BytesFillTheFieldsInLowerCase)
{
    // Bytes become lower-case two-digit texts; fewer than six bytes leave the remaining fields
    // empty, and more than six show only the first six.
    const TOctetTexts octets = MacToOctetTexts(GetParam().mac);
    EXPECT_EQ(octets, GetParam().octets);
    // Reading the texts back pads empty fields with zero, so four bytes come back as six.
    EXPECT_EQ(OctetTextsToMac(octets), GetParam().readBack);
}

// Used both as input and as the expected read-back when eight bytes are cut to six.
const TBytes Six{0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};

INSTANTIATE_TEST_SUITE_P(
    Bytes, WriteMacTest,
    testing::Values(WriteCase{"six bytes", Six, {"00", "1b", "2c", "3d", "4e", "5f"}, Six},
                    WriteCase{"0a and ff in lower case",
                              {0x0a, 0xff, 0x0a, 0x0a, 0xff, 0xff},
                              {"0a", "ff", "0a", "0a", "ff", "ff"},
                              {0x0a, 0xff, 0x0a, 0x0a, 0xff, 0xff}},
                    WriteCase{"four bytes leave the last two empty",
                              {0xa1, 0xb2, 0xc3, 0xd4},
                              {"a1", "b2", "c3", "d4", "", ""},
                              {0xa1, 0xb2, 0xc3, 0xd4, 0, 0}},
                    WriteCase{"one byte", {0x7f}, {"7f", "", "", "", "", ""}, {0x7f, 0, 0, 0, 0, 0}},
                    WriteCase{"eight bytes show the first six",
                              {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71},
                              {"00", "1b", "2c", "3d", "4e", "5f"},
                              Six},
                    WriteCase{"empty empties all six", {}, {}, TBytes(6, 0)}),
    RowName());

// --- The close check ------------------------------------------------------------------------------

struct CheckCase
{
    const char *name;
    // False stands for a cancel, which the rows expect to check nothing.
    bool ok;
    const char *computerName;
    TOctetTexts octets;
    bool refused;
    // Field and message are compared only when refused is true.
    TEntryField field;
    const char *message;
};

// Six valid octets, so rows that use it test only the name.
const TOctetTexts Full{"00", "1b", "2c", "3d", "4e", "5f"};

class CloseCheckTest : public testing::TestWithParam<CheckCase>
{};

TEST_P(CloseCheckTest, FirstEmptyFieldInTabOrder)
{
    const CheckCase &c = GetParam();
    const std::optional<TEntryRefusal> refusal = CheckEntry(c.ok, c.computerName, c.octets);
    // ASSERT stops the test here on a mismatch, so the refusal is dereferenced below only when it
    // exists.
    ASSERT_EQ(refusal.has_value(), c.refused);
    if (!refusal)
        return;
    EXPECT_EQ(refusal->Field, c.field);
    // STREQ compares the text, not the pointer, of the expected message.
    EXPECT_STREQ(refusal->Message, c.message);
}

// The name is checked before any octet, then the octets in order from 1 to 6; a non-hex or
// double-byte octet counts as empty. Upper-case hex passes here even though the key filter refuses
// it, and a name of blanks passes because nothing is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Fields, CloseCheckTest,
    testing::Values(
        CheckCase{"all empty: the name first",
                  true,
                  "",
                  {},
                  true,
                  TEntryField::ComputerName,
                  ComputerNameMissingMessage},
        CheckCase{"name empty, octets full", true, "", Full, true, TEntryField::ComputerName,
                  ComputerNameMissingMessage},
        CheckCase{"first octet empty",
                  true,
                  "pc",
                  {"", "1b", "2c", "3d", "4e", "5f"},
                  true,
                  TEntryField::MacEdit1,
                  MacAddressMissingMessage},
        CheckCase{"third octet is the first empty one",
                  true,
                  "pc",
                  {"00", "1b", "", "3d", "", "5f"},
                  true,
                  TEntryField::MacEdit3,
                  MacAddressMissingMessage},
        CheckCase{"sixth octet empty",
                  true,
                  "pc",
                  {"00", "1b", "2c", "3d", "4e", ""},
                  true,
                  TEntryField::MacEdit6,
                  MacAddressMissingMessage},
        CheckCase{"non-hex octet fails like an empty one",
                  true,
                  "pc",
                  {"00", "1b", "2c", "g1", "", "5f"},
                  true,
                  TEntryField::MacEdit4,
                  MacAddressMissingMessage},
        CheckCase{"double-byte octet fails",
                  true,
                  "pc",
                  {"00", "東", "2c", "3d", "4e", "5f"},
                  true,
                  TEntryField::MacEdit2,
                  MacAddressMissingMessage},
        CheckCase{
            "upper-case hex passes", true, "pc", {"AB", "1b", "2c", "3d", "4e", "5F"}, false, {}, nullptr},
        CheckCase{
            "one digit per field passes", true, "pc", {"1", "2", "3", "a", "b", "c"}, false, {}, nullptr},
        CheckCase{"a name of blanks passes", true, "   ", Full, false, {}, nullptr},
        CheckCase{"blanks around the name are kept", true, " pc 1 ", Full, false, {}, nullptr},
        CheckCase{"cancel with everything empty examines nothing", false, "", {}, false, {}, nullptr},
        CheckCase{"cancel with a bad octet examines nothing", false, "pc", {"zz"}, false, {}, nullptr}),
    RowName());

TEST(CloseCheck, OneFieldPerAttemptAsTheUserFillsThem)
{
    // The user fills a field after each refusal; each attempt names the next empty field.
    std::string name;
    TOctetTexts octets;
    std::vector<TEntryField> refused;
    // Seven refusals are expected, so ten attempts leave room, and the cap ends the loop if
    // CheckEntry never stops refusing.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::optional<TEntryRefusal> refusal = CheckEntry(true, name, octets);
        if (!refusal)
            break;
        refused.push_back(refusal->Field);
        if (refusal->Field == TEntryField::ComputerName)
            name = "pc";
        else
            octets[static_cast<std::size_t>(static_cast<int>(refusal->Field) - 1)] = "11";
    }
    // The order shows that one attempt reports only the first empty field.
    EXPECT_EQ(refused,
              (std::vector<TEntryField>{TEntryField::ComputerName, TEntryField::MacEdit1,
                                        TEntryField::MacEdit2, TEntryField::MacEdit3, TEntryField::MacEdit4,
                                        TEntryField::MacEdit5, TEntryField::MacEdit6}));
    // Every slot was filled with "11", so each byte reads back as 0x11.
    EXPECT_EQ(OctetTextsToMac(octets), TBytes(6, 0x11));
}

struct LineCase
{
    // A std::string keeps embedded NULs, which the rows build with an explicit length; a const
    // char* would end at the first NUL.
    std::string text;
    std::string name;
};

class SingleLineNameTest : public testing::TestWithParam<LineCase>
{};

TEST_P(SingleLineNameTest, LineBreaksAndNulsBecomeBlanks)
{
    EXPECT_EQ(SingleLineName(GetParam().text), GetParam().name);
}

// A CR LF pair becomes one blank, while a lone CR, a lone LF or a NUL each becomes one blank:
// "\n\r" gives two blanks, and "\0\r\n\0" gives three. All other bytes, including blanks and
// multibyte text, pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, SingleLineNameTest,
                         testing::Values(LineCase{"", ""}, LineCase{"PC-01", "PC-01"},
                                         LineCase{"a\r\nb\nc\rd", "a b c d"}, LineCase{"\r\n", " "},
                                         LineCase{"\n\r", "  "}, LineCase{"a\r\r\nb", "a  b"},
                                         LineCase{"end\r", "end "}, LineCase{" 東京 \n", " 東京  "},
                                         LineCase{std::string("a\0b", 3), "a b"},
                                         LineCase{std::string("\0\r\n\0", 4), "   "},
                                         LineCase{"\xEF\xBB\xBFPC", "\xEF\xBB\xBFPC"}));

} // namespace
