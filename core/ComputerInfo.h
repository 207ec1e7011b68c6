#pragma once

#include <QByteArray>
#include <QString>

// One computer of the list. MacAddress holds raw bytes in transmission order and carries its own
// length: a zero byte is an ordinary byte, and a record loaded from a hand-edited file may hold
// more or fewer than six.
struct TComputerInfo
{
    QByteArray MacAddress;
    QString ComputerName;
};
