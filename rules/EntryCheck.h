#pragma once

#include "rules/OctetFields.h"

#include <optional>
#include <string>
#include <string_view>

// The entry dialog's text fields, in tab order (OK and Cancel follow them).
enum class TEntryField
{
    ComputerName,
    MacEdit1,
    MacEdit2,
    MacEdit3,
    MacEdit4,
    MacEdit5,
    MacEdit6
};

// The octet field for index 0..5.
constexpr TEntryField OctetField(int index)
{
    return static_cast<TEntryField>(static_cast<int>(TEntryField::MacEdit1) + index);
}

// Why the dialog may not close, and where the user must go.
struct TEntryRefusal
{
    TEntryField Field;   // gets the focus, its whole text selected, after the box
    const char *Message; // ComputerNameMissingMessage or MacAddressMissingMessage (rules/Captions.h)
};

// The close check (FormCloseQuery), run each time the dialog is about to close. closingWithOk is
// false for Cancel, the close box and the system's close command: the dialog then closes and
// nothing is examined. With OK the fields are tested in tab order, the name first; the first
// failing one gives the refusal, and the fields after it are not tested, so one attempt shows at
// most one message. The front end then shows the message in a plain box (InputErrorCaption, no
// icon, one OK button, modal to the application), moves the focus to the field once the box is
// dismissed, and keeps the dialog open with every text unchanged.
//
// The name fails only when empty: a name of blanks passes, and nothing trims it. An octet field
// fails when empty, and also when it holds anything but hex digits (only a paste brings those in;
// they would give no defined byte). A single digit passes and reads as its own value.
std::optional<TEntryRefusal> CheckEntry(bool closingWithOk, std::string_view computerName,
                                        const TOctetTexts &octets);

// The name field holds one line: a text entering it passes through SingleLine (core/SingleLine.h),
// each CR LF pair, CR, LF and NUL becoming one blank, as the settings file stores every value.
std::string SingleLineName(std::string_view text);
