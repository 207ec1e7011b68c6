#pragma once

// Qt forms of what the core gives, so Qt Test compares and prints them well.

#include "core/Bytes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <string>
#include <vector>

class QListWidget;

// Every character kept, a leading U+FEFF too (QString::fromStdString drops it).
inline QString QStr(const std::string &utf8)
{
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(
        QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

inline QStringList QStrings(const std::vector<std::string> &texts)
{
    QStringList list;
    for (const std::string &text : texts)
        list.append(QStr(text));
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
void ClickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
