#pragma once

#include "core/Bytes.h"
#include "rules/Text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The entry dialog's six octet fields (MacEdit1..MacEdit6, the MAC address's bytes in transmission
// order): what a typed character may do, the forced lower case, when the focus moves on, and the
// conversions between the fields' texts and the MAC bytes. Texts are UTF-8.

inline constexpr int OctetFieldCount = 6;
// An octet field holds at most this many characters, counted as the field's control counts them
// (UTF-16 units in both front ends); the control enforces it.
inline constexpr int OctetFieldMaxLength = 2;

// The texts of MacEdit1..MacEdit6, in that order.
using TOctetTexts = std::array<std::string, OctetFieldCount>;

// The typed-character filter (MacEditKeyPress): whether a character typed into an octet field may
// reach it. Only "0".."9", "a".."f" and Backspace (8) pass; everything else is dropped without a
// sound: upper-case "A".."F" too (Caps Lock), other letters, blanks, ":" and "-", and every other
// control character. The clipboard keys arrive as control characters (Ctrl+C 3, Ctrl+V 22,
// Ctrl+X 24, Ctrl+Z 26), so they do nothing in an octet field.
//
// The front end asks this for each typed character only: Tab, Enter and Escape are dialog keys and
// never typed into a field, and text that enters otherwise (the context menu's paste, Shift+Insert)
// is not filtered; the length limit and LowerCaseOctetText still apply to it.
inline constexpr char32_t BackspaceCharacter = 8;
constexpr bool OctetKeyPasses(char32_t typed)
{
    return (typed >= U'0' && typed <= U'9') || (typed >= U'a' && typed <= U'f') ||
           typed == BackspaceCharacter;
}

// What an octet field holds for a text entering it in any way (typed, pasted, set by the program):
// every letter lower-cased through lower (see TCharMap; the default does "A".."Z" only). Bytes that
// are not valid UTF-8 come out as U+FFFD.
std::string LowerCaseOctetText(std::string_view text, TCharMap lower = AsciiLowerCase);

// The auto-advance decision (MacEditChange), asked after every change of an octet field's text,
// whatever caused it: true when the focus moves on to the next control in tab order, which is the
// next octet field, or OK after MacEdit6. Never while the dialog is hidden (the caller fills the
// fields before showing it), and only when the field now holds exactly OctetFieldMaxLength
// characters (fieldLength counted as the control counts, see OctetFieldMaxLength). The focus never
// moves backwards by itself. A field reached this way has its whole text selected.
constexpr bool OctetAutoAdvances(bool dialogVisible, std::size_t fieldLength)
{
    return dialogVisible && fieldLength == OctetFieldMaxLength;
}

// Whether an octet field takes an input that adds text (a typed character other than Backspace, or
// a paste) while it holds fieldLength characters with selectedLength of them selected. A full field
// with nothing selected refuses it: the front end drops the input before the control sees it, since
// Wine's edit control reports a change for a key its length limit refused. Every other input reaches
// the control, and its change runs the auto-advance even where the new text equals the old ("00",
// the last "0" selected, "0" typed), so the focus never depends on comparing texts.
constexpr bool OctetFieldTakesInput(std::size_t fieldLength, std::size_t selectedLength)
{
    return selectedLength > 0 || fieldLength < OctetFieldMaxLength;
}

// Whether every character of an octet text is a hex digit of either case (an empty text is).
bool IsHexOctetText(std::string_view text);

// One octet field's text as a byte (HexOctetToByte): the first two characters as hex digits of
// either case, high nibble first; characters after the second are ignored. Reading stops at the
// first character that is no hex digit, so a single digit ("a") gives its own value (0x0A), "1g"
// gives 0x01, and a text without a leading hex digit (or an empty one) gives 0.
std::uint8_t HexOctetToByte(std::string_view text);

// GetMacAddress: the six fields, each through HexOctetToByte, as exactly 6 bytes. A zero octet
// gives a zero byte that stays.
TBytes OctetTextsToMac(const TOctetTexts &octets);

// SetMacAddress: the texts for the six fields. The bytes are written as lower-case hex, two digits
// each ("0a", "ff"); field i gets the digits of byte i. A field past the end of the bytes is empty,
// so 4 bytes leave MacEdit5 and MacEdit6 empty, no bytes empty all six, and bytes after the sixth
// are not shown. A field never gets a single digit.
TOctetTexts MacToOctetTexts(const TBytes &mac);
