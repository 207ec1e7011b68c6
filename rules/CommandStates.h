#pragma once

#include "core/ComputerList.h"

// Which commands the selection enables (the main window's UpdateActionStates). Only these three
// depend on it: "終了", "追加", "設定保存" and "設定読込" are always enabled. A front end sets each
// command's state once, and every control bound to the command follows it.
struct TCommandStates
{
    bool WakeOnLan = false;  // at least one row selected
    bool ListDelete = false; // at least one row selected
    bool ListEdit = false;   // exactly one row selected

    bool operator==(const TCommandStates &) const = default;
};

TCommandStates CommandStatesFor(int selectedRows);

// The number of selected rows, as the list counts them (IComputerList::SelectedCount).
int CountSelectedRows(const IComputerList &list);

// CommandStatesFor(CountSelectedRows(list)).
TCommandStates CommandStatesFor(const IComputerList &list);

// The row the change command edits: the first selected row, scanning from row 0; -1 when none is
// selected (the command then fails when it asks the list for that row's record).
int FirstSelectedRow(const IComputerList &list);
