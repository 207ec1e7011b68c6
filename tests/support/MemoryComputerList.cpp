/*
 * Each row's text, owned record and selected flag live in one vector, and every indexed access
 * goes through At, which throws EListError for any index outside 0 to Count() - 1.
 */
#include "tests/support/MemoryComputerList.h"

#include "core/Errors.h"

const TMemoryComputerList::Row &TMemoryComputerList::At(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return FRows[static_cast<size_t>(index)];
}

int TMemoryComputerList::Count() const
{
    return static_cast<int>(FRows.size());
}

std::string TMemoryComputerList::Text(int index) const
{
    return At(index).text;
}

TComputerInfo *TMemoryComputerList::Record(int index) const
{
    return At(index).record.get();
}

bool TMemoryComputerList::Selected(int index) const
{
    return At(index).selected;
}

void TMemoryComputerList::Append(const std::string &text, std::unique_ptr<TComputerInfo> record)
{
    FRows.push_back(Row{text, std::move(record), false});
}

void TMemoryComputerList::SetRowText(int index, const std::string &text)
{
    // Called only for its bounds check, so a bad index throws before any row is changed.
    At(index);
    FRows[static_cast<size_t>(index)].text = text;
    FRows[static_cast<size_t>(index)].selected = false;
}

void TMemoryComputerList::Add(const std::string &name, const TBytes &mac, bool selected)
{
    auto info = std::make_unique<TComputerInfo>();
    info->ComputerName = name;
    info->MacAddress = mac;
    Append(name, std::move(info));
    // Append always adds a row unselected, so the flag is set afterwards on the row just added.
    FRows.back().selected = selected;
}

void TMemoryComputerList::SetSelected(int index, bool selected)
{
    At(index);
    FRows[static_cast<size_t>(index)].selected = selected;
}

void TMemoryComputerList::Delete(int index)
{
    At(index);
    // The removed row's record is freed with it, and later rows shift down: of rows 0, 1 and 2,
    // deleting 1 leaves the old row 2 at index 1.
    FRows.erase(FRows.begin() + index);
}

void TMemoryComputerList::Clear()
{
    FRows.clear();
}
