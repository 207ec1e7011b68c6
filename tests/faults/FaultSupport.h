#pragma once

// Helpers shared by the fault tests: work in a forked child (so a kill, a mount namespace or a
// dropped privilege ends with it), peak memory of a child, and lists to save.

#include "core/ComputerList.h"
#include "tests/common/TestFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {

// What a child reports: Skip or Fail, then its text. Ok carries measurements or nothing.
struct TChildResult
{
    enum Kind
    {
        Ok,
        Skip,
        Fail
    } kind = Fail;
    QString text;
};

inline TChildResult Ok(const QString &text = {})
{
    return {TChildResult::Ok, text};
}
inline TChildResult Skip(const QString &reason)
{
    return {TChildResult::Skip, reason};
}
inline TChildResult Fail(const QString &reason)
{
    return {TChildResult::Fail, reason};
}

inline QString Errno(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// Runs work in a forked child and returns what it reported. The child ends with _exit, so
// nothing of this process (its exit handlers, the leak check) runs twice.
inline TChildResult RunInChild(const std::function<TChildResult()> &work)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Fail(Errno("pipe"));
    const pid_t pid = ::fork();
    if (pid < 0)
        return Fail(Errno("fork"));
    if (pid == 0) {
        ::close(fds[0]);
        TChildResult result;
        try {
            result = work();
        } catch (const std::exception &e) {
            result = Fail(QStringLiteral("exception: %1").arg(QString::fromUtf8(e.what())));
        }
        const QByteArray out = QByteArray::number(static_cast<int>(result.kind)) + ' ' + result.text.toUtf8();
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, static_cast<size_t>(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (out.isEmpty()) {
        return Fail(WIFSIGNALED(status)
                        ? QStringLiteral("child killed by signal %1").arg(WTERMSIG(status))
                        : QStringLiteral("child exited with %1 and no report").arg(WEXITSTATUS(status)));
    }
    const int space = out.indexOf(' ');
    return {static_cast<TChildResult::Kind>(out.left(space).toInt()), QString::fromUtf8(out.mid(space + 1))};
}

// In a child: a mount namespace of its own with every mount private, so what it mounts is seen
// by no one else and goes away with it. Returns why not, or nothing.
inline QString EnterMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return Errno("unshare(CLONE_NEWNS)");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Errno("make mounts private");
    return {};
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM"), or -1.
inline qint64 StatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sets the peak resident size back to the current one, so a forked child measures its own work
// and not what it inherited.
inline bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

inline QByteArray MacFor(int i, char tag)
{
    QByteArray mac(6, '\0');
    mac[0] = tag;
    mac[2] = static_cast<char>(i >> 24);
    mac[3] = static_cast<char>(i >> 16);
    mac[4] = static_cast<char>(i >> 8);
    mac[5] = static_cast<char>(i);
    return mac;
}

inline void Fill(TMemoryComputerList &list, const QString &prefix, int count, char tag)
{
    for (int i = 0; i < count; ++i)
        list.Add(prefix + QString::number(i), MacFor(i, tag));
}

// Empty when both lists hold the same rows, else the first difference.
inline QString Difference(const IComputerList &a, const IComputerList &b)
{
    if (a.Count() != b.Count())
        return QStringLiteral("%1 rows against %2").arg(a.Count()).arg(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        if (a.Text(i) != b.Text(i) || a.Record(i)->ComputerName != b.Record(i)->ComputerName ||
            a.Record(i)->MacAddress != b.Record(i)->MacAddress)
            return QStringLiteral("row %1: %2 against %3").arg(i).arg(a.Text(i), b.Text(i));
    }
    return {};
}

} // namespace faults
