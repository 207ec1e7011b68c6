#pragma once

// Qt forms of the shared fault helpers, for the window fault test. The helpers themselves live in
// tests/support (ChildProcess.h, TestLists.h, TestFiles.h).

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestLists.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace faults {

using support::ResetPeakMemory;

inline QString Errno(const char *what)
{
    return QString::fromStdString(support::Errno(what));
}

inline QString EnterMountNamespace()
{
    return QString::fromStdString(support::EnterMountNamespace());
}

inline qint64 StatusKb(const char *field)
{
    return support::StatusKb(field);
}

inline QByteArray ReadFile(const QString &path)
{
    return QByteArray::fromStdString(::ReadFile(QFile::encodeName(path).toStdString()));
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    return ::WriteFile(QFile::encodeName(path).toStdString(), bytes.toStdString());
}

} // namespace faults
