/*
 * Turns a computer list's selection into the enabled states of the selection-dependent commands,
 * and finds the row the change command edits.
 */
#include "rules/CommandStates.h"

TCommandStates CommandStatesFor(int selectedRows)
{
    TCommandStates states;
    states.WakeOnLan = selectedRows > 0;
    states.ListDelete = selectedRows > 0;
    states.ListEdit = selectedRows == 1;
    return states;
}

int CountSelectedRows(const IComputerList &list)
{
    return list.SelectedCount();
}

TCommandStates CommandStatesFor(const IComputerList &list)
{
    return CommandStatesFor(CountSelectedRows(list));
}

int FirstSelectedRow(const IComputerList &list)
{
    // An empty list, or one with nothing selected, ends the scan with -1.
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Selected(i))
            return i;
    }
    return -1;
}
