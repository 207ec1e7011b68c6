#pragma once

// Qt forms of what the core gives, so Qt Test compares and prints them well. Text converts as the
// program converts it (Utf8ToQString).

#include "core/Bytes.h"
#include "qt/common/QtText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QAbstractItemView;

inline QStringList QStrings(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list.append(Utf8ToQString(text));
    return list;
}

inline QList<int> QInts(const std::vector<int> &values)
{
    return QList<int>(values.begin(), values.end());
}

// Bytes as lower-case hex ("001b2c"), to compare with QByteArray("001b2c").
inline QByteArray Hex(const TBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex();
}

// The bytes that hex digits spell.
inline TBytes FromHex(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return TBytes(bytes.begin(), bytes.end());
}

// A left click on the middle of a row, with modifiers held (Ctrl, Shift), as the user clicks.
void ClickRow(QAbstractItemView *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
