#pragma once

#include "core/ComputerList.h"
#include "rules/Text.h"

#include <cstdint>
#include <string>
#include <string_view>

// Type-ahead selection in the computer list, without the list control: the front end feeds it
// what the user types and the time, and carries out the answer on its own control.
//
//   TTypeAhead search(fold);                  // once per list control
//   on a typed character or committed text:   Apply(search.Type(utf8, nowMs, list));
//   on Backspace:                             Apply(search.Backspace(nowMs, list));
//
// The rules:
// - Letters typed less than PauseMs apart add to one prefix; a key (Backspace too) after a longer
//   pause, or the first key ever, starts from an empty prefix.
// - Backspace takes the last character (code point) off the prefix.
// - An empty prefix (Backspace took the last one) answers FocusFirstRow: the keyboard focus moves to
//   row 0 and the selection stays as it is.
// - Otherwise the first row whose text begins with the prefix, letter case ignored code point by
//   code point through the fold, answers SelectRow: it becomes the only selected row and the
//   current one. No row matching answers NoChange; the prefix still keeps the letter, so a pause
//   is needed to start over.
// Double-byte characters and characters outside the BMP count as one character each.
//
// The answers are the user's own selection changes: the front end reports them as a selection
// change made by the user (the main window then recomputes its command states), FocusFirstRow
// included. Texts are UTF-8.
class TTypeAhead
{
public:
    // Keys this many milliseconds or more apart start a new prefix.
    static constexpr std::int64_t PauseMs = 500;

    enum class TAction
    {
        NoChange,
        FocusFirstRow, // Row is 0, or -1 when the list is empty (then nothing to focus)
        SelectRow      // Row is the matching row
    };
    struct TAnswer
    {
        TAction Action = TAction::NoChange;
        int Row = -1;
    };

    // fold: the case fold applied to both sides before comparing (see TCharMap).
    explicit TTypeAhead(TCharMap fold = AsciiLowerCase) : FFold(fold) {}

    // Typed text: one character, or what an input method commits (may be several). Empty text is
    // no key at all: NoChange, and the prefix and its time stay.
    TAnswer Type(std::string_view typed, std::int64_t nowMs, const IComputerList &rows);
    TAnswer Backspace(std::int64_t nowMs, const IComputerList &rows);

    // The prefix as it stands (UTF-8).
    const std::string &Prefix() const { return FPrefix; }

private:
    void Tick(std::int64_t nowMs);
    TAnswer Search(const IComputerList &rows) const;

    TCharMap FFold;
    std::string FPrefix;
    std::int64_t FLastKeyMs = 0;
    bool FHaveLastKey = false;
};

// Whether text begins with prefix when both are folded code point by code point. An empty prefix
// begins every text.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix, TCharMap fold = AsciiLowerCase);

// Whether a key's text is a character the search takes: not empty and free of control characters
// (C0, DEL, C1). Backspace is its own key (TTypeAhead::Backspace); Tab, Enter and Escape are not
// search characters, nor is text typed with Ctrl, Alt or Meta, which the front end leaves to the
// list's own keys.
bool IsTypeAheadText(std::string_view typed);
