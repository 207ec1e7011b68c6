/*
 * Keeps one typed prefix and the time of its last key. Type and Backspace each first call Tick,
 * which empties the prefix after a pause. They then change the prefix and ask Search for the first
 * row whose text begins with it under FFold.
 */
#include "rules/TypeAhead.h"

#include "core/Utf8.h"

void TTypeAhead::Tick(std::int64_t nowMs)
{
    // The prefix is cleared on the first key ever, or when the gap is PauseMs or more. Keys at
    // 1000 ms and 1500 ms are 500 apart, so the second starts a new prefix.
    if (!FHaveLastKey || nowMs - FLastKeyMs >= PauseMs)
        FPrefix.clear();
    FLastKeyMs = nowMs;
    FHaveLastKey = true;
}

TTypeAhead::TAnswer TTypeAhead::Type(std::string_view typed, std::int64_t nowMs, const IComputerList &rows)
{
    if (typed.empty())
        return {};
    Tick(nowMs);
    FPrefix += typed;
    return Search(rows);
}

TTypeAhead::TAnswer TTypeAhead::Backspace(std::int64_t nowMs, const IComputerList &rows)
{
    Tick(nowMs);
    // Erases from the start of the character holding the prefix's last byte, so a multi-byte
    // character goes whole.
    if (!FPrefix.empty())
        FPrefix.erase(Utf8CharStart(FPrefix, FPrefix.size() - 1));
    return Search(rows);
}

TTypeAhead::TAnswer TTypeAhead::Search(const IComputerList &rows) const
{
    const int count = rows.Count();
    if (FPrefix.empty())
        return {TAction::FocusFirstRow, count > 0 ? 0 : -1};
    for (int i = 0; i < count; ++i) {
        if (StartsWithIgnoringCase(rows.Text(i), FPrefix, FFold))
            return {TAction::SelectRow, i};
    }
    return {};
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix, TCharMap fold)
{
    std::size_t t = 0;
    std::size_t p = 0;
    while (p < prefix.size()) {
        // The text ran out while prefix characters remain, so it is shorter than the prefix.
        if (t >= text.size())
            return false;
        if (fold(NextCodePoint(text, t)) != fold(NextCodePoint(prefix, p)))
            return false;
    }
    return true;
}

bool IsTypeAheadText(std::string_view typed)
{
    if (typed.empty())
        return false;
    for (std::size_t pos = 0; pos < typed.size();) {
        const char32_t c = NextCodePoint(typed, pos);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
    }
    return true;
}
