#include "qt/startup/SingleInstance.h"

#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const QByteArray ActivateLine = "activate\n";
const QByteArray ReplyLine = "ok\n";
// Short: a start that finds no answer soon runs on its own rather than keep the user waiting.
constexpr int ConnectTimeoutMs = 1000;
constexpr int ReplyTimeoutMs = 2000;
// How often a start asks again for a first start that holds the claim but doesn't listen yet.
constexpr int RetryMs = 50;
// A take-over of a lock file waits this long at most for another start's take-over to end.
constexpr int GuardWaitMs = 1000;
// How often a server out of descriptors looks again for room to take a request.
constexpr int AcceptRetryMs = 100;

bool SocketAddress(const QByteArray &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Waits up to ms for events on fd; false when the time ran out or the wait failed.
bool WaitFor(int fd, short events, int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        pollfd watch{fd, events, 0};
        const int left = std::max(0, ms - static_cast<int>(waited.elapsed()));
        const int ready = ::poll(&watch, 1, left);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A connection to the socket at path, or -1 when none listens there. A listener whose queue is
// full is tried again for up to timeoutMs.
TDescriptor ConnectTo(const QByteArray &path, int timeoutMs)
{
    sockaddr_un address{};
    if (!SocketAddress(path, address))
        return TDescriptor();
    TDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Fd() < 0)
        return fd;
    QElapsedTimer waited;
    waited.start();
    while (::connect(fd.Fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || waited.elapsed() >= timeoutMs)
            return TDescriptor();
        QThread::msleep(5);
    }
    return fd;
}

// Sends all of bytes, waiting as long as a reply may take; false if the other end went away.
bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN || !WaitFor(fd, POLLOUT, ReplyTimeoutMs))
            return false;
    }
    return true;
}

// Only this user may have made or changed what is in the folder: theirs, and no one else may write.
bool IsPrivateFolder(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString UserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QFile::decodeName(found->pw_name);
    return QString::number(::geteuid());
}

// The folder as Qt names it without XDG_RUNTIME_DIR, made for this user if there is none. Anyone
// may make that name in /tmp first, so the folder is checked once opened, without following a
// link, and then named through the open descriptor (kept for the process's life): a folder put
// there in its place later is never used.
QString FallbackRuntimeFolder()
{
    const QByteArray path = QFile::encodeName(QStringLiteral("/tmp/runtime-") + UserName());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    TDescriptor fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Fd() < 0 || !IsPrivateFolder(fd.Fd()))
        return QString();
    // One descriptor per folder, however often the name is asked for.
    static std::vector<int> opened;
    struct stat info = {};
    ::fstat(fd.Fd(), &info);
    for (const int earlier : opened) {
        struct stat seen = {};
        if (::fstat(earlier, &seen) == 0 && seen.st_dev == info.st_dev && seen.st_ino == info.st_ino)
            return QStringLiteral("/proc/self/fd/%1").arg(earlier);
    }
    opened.push_back(fd.Release());
    return QStringLiteral("/proc/self/fd/%1").arg(opened.back());
}

QString RuntimeFolder()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (set.isEmpty())
        return FallbackRuntimeFolder();
    // The session's own folder, made by the login manager: used by its name as every program does,
    // but not when it is another user's or open to others.
    const TDescriptor fd(::open(set.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.Fd() >= 0 && IsPrivateFolder(fd.Fd()) ? QFile::decodeName(set) : QString();
}

constexpr int LockOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The lock file opened as a regular file (made if create and there is none), or none.
TDescriptor OpenLockFile(const QByteArray &path, bool create)
{
    TDescriptor fd(::open(path.constData(), LockOpenFlags | (create ? O_CREAT : 0), 0600));
    struct stat info = {};
    if (fd.Fd() >= 0 && (::fstat(fd.Fd(), &info) != 0 || !S_ISREG(info.st_mode)))
        return TDescriptor();
    return fd;
}

bool IsAt(int fd, const QByteArray &path)
{
    struct stat opened = {};
    struct stat named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Takes turns among starts that replace a lock file, through an flock() on the folder, so none of
// them removes the file another just made.
class TFolderGuard
{
public:
    explicit TFolderGuard(const QByteArray &file)
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).path());
        TDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.Fd() < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(fd.Fd(), LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= GuardWaitMs)
                return;
            QThread::msleep(5);
        }
        FFd = std::move(fd);
    }
    bool Held() const { return FFd.Fd() >= 0; }

private:
    TDescriptor FFd;
};

// Removes what is at the lock file's path when it can't be a lock file (unreadable, a link, a
// folder, a socket). True when a lock file may be made there now.
bool ReplaceUnusable(const QByteArray &path)
{
    const TFolderGuard guard(path);
    if (!guard.Held())
        return false;
    // Another start may have replaced it while this one waited.
    if (OpenLockFile(path, false).Fd() >= 0)
        return true;
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT;
    return (S_ISDIR(info.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData())) == 0;
}

} // namespace

TDescriptor::~TDescriptor()
{
    if (FFd >= 0)
        ::close(FFd);
}

QString InstanceServerName(const std::filesystem::path &settingsFile)
{
    const QString runtimeDir = RuntimeFolder();
    if (runtimeDir.isEmpty())
        return QString();
    return runtimeDir + QStringLiteral("/pellmora-") +
           QString::fromStdString(SettingsInstanceKey(settingsFile));
}

TInstanceClaim::TInstanceClaim(const QString &name)
{
    if (name.isEmpty())
        return;
    FPath = name + QStringLiteral(".lock");
    Claim();
}

bool TInstanceClaim::Claim()
{
    const QByteArray path = QFile::encodeName(FPath);
    // A few rounds: each one that fails lost to another start replacing the file at that moment.
    for (int round = 0; round < 5; ++round) {
        TDescriptor fd = OpenLockFile(path, true);
        if (fd.Fd() < 0) {
            if (!ReplaceUnusable(path))
                return false;
            continue;
        }
        if (::flock(fd.Fd(), LOCK_EX | LOCK_NB) == 0) {
            // Locked, but perhaps a file a take-over had just removed from the name.
            if (!IsAt(fd.Fd(), path))
                continue;
            FFd = std::move(fd);
            return true;
        }
        if (errno == EWOULDBLOCK) {
            struct stat info = {};
            ::fstat(fd.Fd(), &info);
            FOtherDev = info.st_dev;
            FOtherIno = info.st_ino;
            FHeldByAnother = true;
        }
        return false;
    }
    return false;
}

bool TInstanceClaim::TakeOver()
{
    if (Held())
        return true;
    if (!FHeldByAnother)
        return false;
    const QByteArray path = QFile::encodeName(FPath);
    {
        const TFolderGuard guard(path);
        if (!guard.Held())
            return false;
        TDescriptor fd = OpenLockFile(path, false);
        if (fd.Fd() >= 0) {
            struct stat info = {};
            const bool same =
                ::fstat(fd.Fd(), &info) == 0 && info.st_dev == FOtherDev && info.st_ino == FOtherIno;
            // The holder may have ended meanwhile: then its lock is simply free.
            if (same && ::flock(fd.Fd(), LOCK_EX | LOCK_NB) == 0 && IsAt(fd.Fd(), path)) {
                FFd = std::move(fd);
                FHeldByAnother = false;
                return true;
            }
            // The hung start keeps its lock on a file no longer named; a new one takes the name.
            if (same)
                ::unlink(path.constData());
        }
    }
    FHeldByAnother = false;
    return Claim();
}

bool ActivateRunningInstance(const QString &name, int waitMs)
{
    if (name.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(name);
    QElapsedTimer waited;
    waited.start();
    TDescriptor socket;
    for (;;) {
        socket = ConnectTo(path, ConnectTimeoutMs);
        if (socket.Fd() >= 0)
            break;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(RetryMs);
    }
    if (!SendAll(socket.Fd(), ActivateLine))
        return false;
    // A hung first start's socket still takes the connection and the request: only its answer
    // tells it is there to show its window. One still reading its list answers once its event loop
    // runs, so the answer has what is left of the wait, and a moment at least.
    const qint64 replyBudget = std::max<qint64>(ReplyTimeoutMs, waitMs - waited.elapsed());
    QElapsedTimer replied;
    replied.start();
    QByteArray received;
    while (!received.contains('\n')) {
        const qint64 left = replyBudget - replied.elapsed();
        if (left <= 0 || !WaitFor(socket.Fd(), POLLIN, static_cast<int>(left)))
            return false;
        char buffer[64];
        const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        received.append(buffer, n);
    }
    return received.left(received.indexOf('\n') + 1) == ReplyLine;
}

// One start's request: read until its first line, answered if it asks for the window, then closed.
class TInstanceServer::TClient : public QObject
{
public:
    TClient(TDescriptor fd, TInstanceServer *server)
        : QObject(server), FFd(std::move(fd)), FNotifier(FFd.Fd(), QSocketNotifier::Read, this)
    {
        connect(&FNotifier, &QSocketNotifier::activated, this, [this, server] { Read(*server); });
    }

private:
    void Read(TInstanceServer &server)
    {
        for (;;) {
            char buffer[64];
            const ssize_t n = ::recv(FFd.Fd(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0)
                return Close();
            FLine.append(buffer, n);
            if (FLine.contains('\n'))
                break;
            // No request is this long: the line can't be the one asked for.
            if (FLine.size() > ActivateLine.size())
                return Close();
        }
        if (FLine.left(FLine.indexOf('\n') + 1) == ActivateLine) {
            SendAll(FFd.Fd(), ReplyLine);
            server.FOnActivate();
        }
        Close();
    }

    void Close()
    {
        FNotifier.setEnabled(false);
        deleteLater();
    }

    const TDescriptor FFd;
    QSocketNotifier FNotifier;
    QByteArray FLine;
};

TInstanceServer::TInstanceServer(const QString &name, std::function<void()> onActivate, QObject *parent)
    : QObject(parent), FOnActivate(std::move(onActivate))
{
    if (name.isEmpty())
        return;
    // The socket is bound to a name of this process's own and renamed over the name: this replaces a
    // socket left from a start that died or hangs in one step, and what this server leaves at its end
    // is only ever its own socket (see the destructor).
    FPath = QFile::encodeName(name);
    const QByteArray bound = FPath + '.' + QByteArray::number(::getpid());
    sockaddr_un address{};
    if (!SocketAddress(bound, address))
        return;
    TDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.Fd() < 0)
        return;
    ::unlink(bound.constData());
    struct stat info = {};
    // This user only, as the folder.
    if (::bind(fd.Fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::chmod(bound.constData(), 0600) != 0 || ::listen(fd.Fd(), SOMAXCONN) != 0 ||
        ::rename(bound.constData(), FPath.constData()) != 0 || ::lstat(FPath.constData(), &info) != 0) {
        ::unlink(bound.constData());
        return;
    }
    FDev = info.st_dev;
    FIno = info.st_ino;
    FFd = std::move(fd);
    FSpare = TDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    FNotifier = new QSocketNotifier(FFd.Fd(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TInstanceServer::Accept);
}

void TInstanceServer::Accept()
{
    if (FSpare.Fd() < 0)
        FSpare = TDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    for (;;) {
        TDescriptor client(::accept4(FFd.Fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (client.Fd() >= 0) {
            new TClient(std::move(client), this);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors the request stays queued and the socket readable, so the notifier
        // would fire again at once, for ever: the spare descriptor makes room for it, and it is
        // answered as any other.
        if ((errno == EMFILE || errno == ENFILE) && FSpare.Fd() >= 0) {
            FSpare = TDescriptor();
            continue;
        }
        // No room even so (the spare is with a request still open): look again in a moment.
        FNotifier->setEnabled(false);
        QTimer::singleShot(AcceptRetryMs, this, [this] { FNotifier->setEnabled(true); });
        return;
    }
}

TInstanceServer::~TInstanceServer()
{
    if (FFd.Fd() < 0)
        return;
    // The notifiers and the requests' sockets go before the socket they watch or came in on.
    qDeleteAll(findChildren<QObject *>(Qt::FindDirectChildrenOnly));
    FFd = TDescriptor();
    struct stat info = {};
    if (::lstat(FPath.constData(), &info) == 0 && info.st_dev == FDev && info.st_ino == FIno)
        ::unlink(FPath.constData());
}

bool TInstanceServer::IsListening() const
{
    return FFd.Fd() >= 0;
}

void BringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    // Raised alone, the window would cover its own modal dialogs, which alone take input: the window
    // goes up first, then each dialog over the one it was opened from (a box over the entry dialog).
    std::vector<QWidget *> stack;
    for (QWidget *modal = QApplication::activeModalWidget(); modal && modal != window;
         modal = modal->parentWidget() ? modal->parentWidget()->window() : nullptr)
        stack.push_back(modal);
    window->raise();
    for (auto dialog = stack.rbegin(); dialog != stack.rend(); ++dialog)
        (*dialog)->raise();
    (stack.empty() ? window : stack.front())->activateWindow();
}
