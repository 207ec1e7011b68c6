#pragma once

#include "core/ComputerList.h"
#include "settings/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

// The indexes of the selected rows, in order.
inline QList<int> SelectedRows(const IComputerList &list)
{
    QList<int> rows;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Selected(i))
            rows.append(i);
    }
    return rows;
}

// The names a load of the settings file at path gives, in order.
inline QStringList StoredNames(const QString &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names.append(list.Text(i));
    return names;
}
