// A second start on one settings file: in this process with servers and requests of its own, and
// with the real program started more than once.

#include "qt/startup/SingleInstance.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace {

std::filesystem::path SettingsIn(const QTemporaryDir &dir)
{
    return QFile::encodeName(dir.filePath(QStringLiteral("pellmora.INI"))).toStdString();
}

// The request of another start, made from another thread while this one runs the event loop.
std::future<bool> ActivateFromAnotherThread(const QString &name)
{
    return std::async(std::launch::async, [name] { return ActivateRunningInstance(name); });
}

// A socket file as a killed start leaves it: bound once, no one listening.
bool LeaveStaleSocket(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// A first start that hangs once it listens: the socket is bound and listening, so a connection is
// taken and a request is buffered, but nothing ever answers. Returns the descriptor, or -1.
int ListenWithoutAnswering(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(bytes.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connection to the socket at path that sends bytes and stays open; -1 if none could be made.
int ConnectAndSend(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::send(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL) != bytes.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the server sent on fd until it closed the connection, waiting up to a few seconds.
QByteArray ReadUntilClosed(int fd)
{
    QByteArray all;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[64];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, n);
    return n == 0 ? all : QByteArrayLiteral("(not closed)");
}

// The unprivileged user the child cases run as.
constexpr uid_t Nobody = 65534;

std::string NameOf(uid_t uid)
{
    const passwd *const entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::string();
}

// In a child as root: gives root up for Nobody, so ownership and permission bits decide.
std::string BecomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        return support::Errno("drop to nobody");
    return {};
}

bool CanUnshareNetwork()
{
    return QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")}) ==
           0;
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FRuntimeDir;

    std::unique_ptr<QProcess> StartProgram(const QTemporaryDir &folder)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRuntimeDir.path());
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(folder.path());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Its own network namespace: the program opens a broadcast socket at start.
        process->start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral(PELLMORA_APP)});
        return process;
    }
    static void Stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        // A runtime directory of the test's own (QTemporaryDir makes it 0700, as the system's is).
        QVERIFY(FRuntimeDir.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(FRuntimeDir.path()));
    }

    void namesFollowTheSettingsFile()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        const QString name = InstanceServerName(SettingsIn(a));
        QVERIFY(name.startsWith(FRuntimeDir.path() + QStringLiteral("/pellmora-")));
        QCOMPARE(InstanceServerName(SettingsIn(a)), name);
        QVERIFY(InstanceServerName(SettingsIn(b)) != name);
    }

    void secondStartOnOneFileActivatesTheFirst()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        int activations = 0;
        const TInstanceServer first(InstanceServerName(SettingsIn(a)), [&activations] { ++activations; });
        QVERIFY(first.IsListening());
        // This user only.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(InstanceServerName(SettingsIn(a))) & others, QFileDevice::Permissions());

        std::future<bool> second = ActivateFromAnotherThread(InstanceServerName(SettingsIn(a)));
        QTRY_COMPARE(activations, 1);
        QVERIFY(second.get());

        // Another folder, another list: no one to ask.
        QVERIFY(!ActivateRunningInstance(InstanceServerName(SettingsIn(b))));
        QCOMPARE(activations, 1);
    }

    void claimIsHeldByOneStartAtATime()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        const QString name = InstanceServerName(SettingsIn(a));
        {
            const TInstanceClaim first(name);
            QVERIFY(first.Held());
            QVERIFY(!first.HeldByAnother());
            const TInstanceClaim second(name);
            QVERIFY(!second.Held());
            QVERIFY(second.HeldByAnother());
            // Another list has a claim of its own.
            QVERIFY(TInstanceClaim(InstanceServerName(SettingsIn(b))).Held());
        }
        QVERIFY(TInstanceClaim(name).Held());
        // Without a runtime directory nobody claims anything, and nobody waits.
        const TInstanceClaim none{QString()};
        QVERIFY(!none.Held());
        QVERIFY(!none.HeldByAnother());
    }

    // The first holds the claim but listens only a moment later: the second start's request waits.
    void requestWaitsForAFirstThatIsComingUp()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        const TInstanceClaim claim(name);
        QVERIFY(claim.Held());
        std::future<bool> second =
            std::async(std::launch::async, [name] { return ActivateRunningInstance(name, 10000); });
        QTest::qWait(300);
        int activations = 0;
        const TInstanceServer first(name, [&activations] { ++activations; });
        QVERIFY(first.IsListening());
        QTRY_COMPARE(activations, 1);
        QVERIFY(second.get());
    }

    void staleSocketDoesNotBlockANewFirst()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        QVERIFY(LeaveStaleSocket(name));
        QVERIFY(!ActivateRunningInstance(name));

        int activations = 0;
        const TInstanceServer first(name, [&activations] { ++activations; });
        QVERIFY(first.IsListening());
        std::future<bool> second = ActivateFromAnotherThread(name);
        QTRY_COMPARE(activations, 1);
        QVERIFY(second.get());
    }

    // A connection that sends half a request, or another line, holds no one up: another's request
    // is answered meanwhile, the other line is closed unanswered, and neither activates.
    void requestsOtherThanActivateAreNotAnswered()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        int activations = 0;
        const TInstanceServer first(name, [&activations] { ++activations; });
        QVERIFY(first.IsListening());

        const int half = ConnectAndSend(name, "activ");
        QVERIFY(half >= 0);
        std::future<bool> asked = ActivateFromAnotherThread(name);
        QTRY_COMPARE(activations, 1);
        QVERIFY(asked.get());

        const int other = ConnectAndSend(name, "activate now\n");
        QVERIFY(other >= 0);
        std::future<QByteArray> answer =
            std::async(std::launch::async, [other] { return ReadUntilClosed(other); });
        while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCOMPARE(answer.get(), QByteArray());
        QCOMPARE(activations, 1);
        ::close(other);
        ::close(half);
    }

    // A lock file no running start holds is taken over, whatever is in it or at its name.
    void unusableLockFileIsTakenOver_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("garbage") << QStringLiteral("garbage");
        QTest::newRow("a pid another program has now") << QStringLiteral("pid");
        QTest::newRow("a link to another file") << QStringLiteral("link");
        QTest::newRow("an empty folder") << QStringLiteral("folder");
        QTest::newRow("a fifo") << QStringLiteral("fifo");
    }
    void unusableLockFileIsTakenOver()
    {
        QFETCH(QString, left);
        QTemporaryDir a;
        QTemporaryDir elsewhere;
        const QString name = InstanceServerName(SettingsIn(a));
        const QString lock = name + QStringLiteral(".lock");
        const QString target = elsewhere.filePath(QStringLiteral("kept"));
        QProcess otherProgram;
        const auto write = [&lock](const QByteArray &bytes) {
            QFile file(lock);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        if (left == QStringLiteral("empty")) {
            QVERIFY(write({}));
        } else if (left == QStringLiteral("garbage")) {
            QVERIFY(write(QByteArray("\x01\xff\xfe garbage\n\n\n", 14)));
        } else if (left == QStringLiteral("pid")) {
            // A lock file as the old claim wrote it, naming a live process that isn't Pellmora.
            otherProgram.start(QStringLiteral("sleep"), {QStringLiteral("60")});
            QVERIFY(otherProgram.waitForStarted());
            QVERIFY(write(QByteArray::number(otherProgram.processId()) + "\nPellmora\n" +
                          QSysInfo::machineHostName().toUtf8() + "\n"));
        } else if (left == QStringLiteral("link")) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept\n") == 5);
            kept.close();
            QVERIFY(QFile::link(target, lock));
        } else if (left == QStringLiteral("folder")) {
            QVERIFY(QDir().mkdir(lock));
        } else if (left == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        }

        {
            const TInstanceClaim claim(name);
            QVERIFY(claim.Held());
            QVERIFY(!claim.HeldByAnother());
            // Once taken over, it keeps the next start out as any claim does.
            const TInstanceClaim next(name);
            QVERIFY(next.HeldByAnother());
        }
        // A link's target is never written through it.
        if (left == QStringLiteral("link")) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("kept\n"));
        }
        if (otherProgram.state() != QProcess::NotRunning)
            Stop(otherProgram);
    }

    // Mode 000 stops only a user who isn't root, so the check runs as one, in a child.
    void unreadableLockFileIsTakenOver()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, to give it up for an unprivileged user whose permission bits decide");
        QTemporaryDir runtime;
        QTemporaryDir a;
        QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), Nobody, Nobody), 0);
        const support::TChildResult result = support::RunInChild([&] {
            if (const std::string why = BecomeNobody(); !why.empty())
                return support::Skip(why);
            ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()).constData(), 1);
            const QString name = InstanceServerName(SettingsIn(a));
            const QByteArray lock = QFile::encodeName(name + QStringLiteral(".lock"));
            const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0000);
            if (fd < 0)
                return support::Fail(support::Errno("make the lock file"));
            ::close(fd);
            if (const int readable = ::open(lock.constData(), O_RDONLY); readable >= 0) {
                ::close(readable);
                return support::Skip("a file of mode 000 is readable here");
            }
            const TInstanceClaim claim(name);
            if (!claim.Held())
                return support::Fail("an unreadable lock file was not taken over");
            if (!TInstanceClaim(name).HeldByAnother())
                return support::Fail("the lock file put in its place does not keep the next start out");
            return support::Ok();
        });
        if (result.kind == support::TChildResult::Skip)
            QSKIP(result.text.c_str());
        QVERIFY2(result.kind == support::TChildResult::Ok, result.text.c_str());
    }

    // Without XDG_RUNTIME_DIR, the folder is /tmp/runtime-<user>, a name anyone can make first. Each
    // case runs in a child with a /tmp of its own, where root plays the other user.
    void runtimeFolderWithoutXdgIsThisUsersAlone_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("usable");
        QTest::newRow("none yet: made for this user") << QStringLiteral("none") << true;
        QTest::newRow("this user's, for this user only") << QStringLiteral("0700") << true;
        QTest::newRow("another user's") << QStringLiteral("other") << false;
        QTest::newRow("this user's, anyone may write") << QStringLiteral("0777") << false;
        QTest::newRow("this user's, the group may write") << QStringLiteral("0770") << false;
        QTest::newRow("another user's link to a folder of this user") << QStringLiteral("link") << false;
    }
    void runtimeFolderWithoutXdgIsThisUsersAlone()
    {
        QFETCH(QString, found);
        QFETCH(bool, usable);
        if (::geteuid() != 0)
            QSKIP("needs root, for a /tmp of the test's own and another user to make the folder");
        const std::string user = NameOf(Nobody);
        if (user.empty())
            QSKIP("uid 65534 has no name here, so its runtime folder has none either");
        const std::string folder = "/tmp/runtime-" + user;
        const std::filesystem::path settings = "/nowhere/pellmora.INI";
        const support::TChildResult result = support::RunInChild([&] {
            if (const std::string why = support::EnterMountNamespace(); !why.empty())
                return support::Skip(why);
            if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
                return support::Skip(support::Errno("mount a /tmp of the test's own"));
            const auto makeFolder = [](const std::string &path, uid_t owner, mode_t mode) {
                return ::mkdir(path.c_str(), mode) == 0 && ::chown(path.c_str(), owner, owner) == 0 &&
                       ::chmod(path.c_str(), mode) == 0;
            };
            bool made = true;
            if (found == QStringLiteral("0700"))
                made = makeFolder(folder, Nobody, 0700);
            else if (found == QStringLiteral("other"))
                made = makeFolder(folder, 0, 0755);
            else if (found == QStringLiteral("0777"))
                made = makeFolder(folder, Nobody, 0777);
            else if (found == QStringLiteral("0770"))
                made = makeFolder(folder, Nobody, 0770);
            else if (found == QStringLiteral("link"))
                made =
                    makeFolder("/tmp/chosen", Nobody, 0700) && ::symlink("/tmp/chosen", folder.c_str()) == 0;
            if (!made)
                return support::Fail(support::Errno("make the folder"));
            if (const std::string why = BecomeNobody(); !why.empty())
                return support::Skip(why);
            ::unsetenv("XDG_RUNTIME_DIR");

            const QString name = InstanceServerName(settings);
            if (!usable) {
                if (!name.isEmpty())
                    return support::Fail("used " + QFile::encodeName(name).toStdString());
                return support::Ok();
            }
            if (name.isEmpty())
                return support::Fail("no name, with a folder this user may use");
            struct stat info = {};
            if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != Nobody ||
                (info.st_mode & 0777) != 0700)
                return support::Fail("the folder is not this user's alone");
            const TInstanceClaim claim(name);
            if (!claim.Held() || !TInstanceClaim(name).HeldByAnother())
                return support::Fail("no claim in the folder");
            if (!QFileInfo::exists(QString::fromStdString(folder) + QLatin1Char('/') +
                                   QFileInfo(name).fileName() + QStringLiteral(".lock")))
                return support::Fail("the lock file is not in " + folder);
            return support::Ok();
        });
        if (result.kind == support::TChildResult::Skip)
            QSKIP(result.text.c_str());
        QVERIFY2(result.kind == support::TChildResult::Ok, result.text.c_str());
    }

    // Where /tmp lets anyone rename what is in it, another user may swap the folder for one of
    // theirs once it was checked: the lock and the socket still go into the folder that was checked.
    void runtimeFolderSwappedAfterTheCheckIsNotUsed()
    {
        if (::geteuid() != 0)
            QSKIP("needs root, for a /tmp of the test's own and another user to swap the folder");
        const std::string user = NameOf(Nobody);
        if (user.empty())
            QSKIP("uid 65534 has no name here, so its runtime folder has none either");
        const std::string folder = "/tmp/runtime-" + user;
        const support::TChildResult result = support::RunInChild([&] {
            if (const std::string why = support::EnterMountNamespace(); !why.empty())
                return support::Skip(why);
            // No sticky bit: anyone may rename anything in it.
            if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=0777") != 0)
                return support::Skip(support::Errno("mount a /tmp of the test's own"));
            // Nobody, able to become root again to play the other user.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(Nobody, Nobody, 0) != 0 ||
                ::setresuid(Nobody, Nobody, 0) != 0)
                return support::Skip(support::Errno("become nobody"));
            ::unsetenv("XDG_RUNTIME_DIR");
            const QString name = InstanceServerName("/nowhere/pellmora.INI");
            if (name.isEmpty())
                return support::Fail("no name, with a folder this user may use");

            if (::seteuid(0) != 0)
                return support::Fail(support::Errno("become root again"));
            const bool swapped = ::rename(folder.c_str(), "/tmp/checked") == 0 &&
                                 ::mkdir(folder.c_str(), 0777) == 0 && ::chmod(folder.c_str(), 0777) == 0;
            if (::seteuid(Nobody) != 0 || !swapped)
                return support::Fail(support::Errno("swap the folder"));

            const TInstanceClaim claim(name);
            int activations = 0;
            const TInstanceServer server(name, [&activations] { ++activations; });
            const QString file = QFileInfo(name).fileName();
            if (!QDir(QString::fromStdString(folder)).isEmpty())
                return support::Fail("wrote into the other user's folder");
            if (!claim.Held() || !server.IsListening() ||
                !QFileInfo::exists(QStringLiteral("/tmp/checked/") + file + QStringLiteral(".lock")) ||
                !QFileInfo::exists(QStringLiteral("/tmp/checked/") + file))
                return support::Fail("no claim or socket in the folder that was checked");
            return support::Ok();
        });
        if (result.kind == support::TChildResult::Skip)
            QSKIP(result.text.c_str());
        QVERIFY2(result.kind == support::TChildResult::Ok, result.text.c_str());
    }

    // A first start that hangs once it listens takes the request and never answers: the second
    // start takes its place, and a later start asks the second.
    void firstThatDoesNotAnswerIsTakenOver()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        const TInstanceClaim hung(name);
        QVERIFY(hung.Held());
        const int hungSocket = ListenWithoutAnswering(name);
        QVERIFY(hungSocket >= 0);
        QVERIFY(!ActivateRunningInstance(name));

        TInstanceClaim second(name);
        QVERIFY(second.HeldByAnother());
        QVERIFY(second.TakeOver());
        QVERIFY(second.Held());
        QVERIFY(!second.HeldByAnother());
        int activations = 0;
        const TInstanceServer server(name, [&activations] { ++activations; });
        QVERIFY(server.IsListening());

        const TInstanceClaim later(name);
        QVERIFY(later.HeldByAnother());
        std::future<bool> asked = ActivateFromAnotherThread(name);
        QTRY_COMPARE(activations, 1);
        QVERIFY(asked.get());
        ::close(hungSocket);
    }

    // The hung start recovers and ends after another took its place: what it leaves behind as it
    // ends is its own, not the socket the new first listens at.
    void hungFirstThatEndsLeavesItsSuccessorReachable()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        auto hung = std::make_unique<TInstanceClaim>(name);
        auto hungServer = std::make_unique<TInstanceServer>(name, [] {});
        QVERIFY(hungServer->IsListening());
        TInstanceClaim successor(name);
        QVERIFY(successor.TakeOver());
        int activations = 0;
        const TInstanceServer server(name, [&activations] { ++activations; });
        QVERIFY(server.IsListening());

        hungServer.reset();
        hung.reset();
        std::future<bool> asked = ActivateFromAnotherThread(name);
        QTRY_COMPARE(activations, 1);
        QVERIFY(asked.get());
        QVERIFY(TInstanceClaim(name).HeldByAnother());
    }

    // Two starts find the same hung first: one takes its place, the other finds that one.
    void takeOverIsMadeOnce()
    {
        QTemporaryDir a;
        const QString name = InstanceServerName(SettingsIn(a));
        const TInstanceClaim hung(name);
        TInstanceClaim one(name);
        TInstanceClaim other(name);
        QVERIFY(one.HeldByAnother());
        QVERIFY(other.HeldByAnother());
        QVERIFY(one.TakeOver());
        QVERIFY(!other.TakeOver());
        QVERIFY(!other.Held());
        QVERIFY(other.HeldByAnother());
        QVERIFY(one.Held());
    }

    // The real program, its first start stopped as a hung one is.
    void realProgramWithAHungFirst()
    {
        if (!CanUnshareNetwork())
            QSKIP("unshare --net is not allowed here (needs root or user namespaces); the program must not "
                  "open its broadcast socket in this machine's own network");
        QTemporaryDir folder;
        const QString name = InstanceServerName(SettingsIn(folder));
        const auto first = StartProgram(folder);
        QTRY_VERIFY_WITH_TIMEOUT(ActivateRunningInstance(name), 30000);
        // unshare without --fork runs the program in its own process.
        QCOMPARE(::kill(static_cast<pid_t>(first->processId()), SIGSTOP), 0);

        // The second does not end: it shows its window and answers in the first one's place.
        const auto second = StartProgram(folder);
        QTRY_VERIFY_WITH_TIMEOUT(ActivateRunningInstance(name), 30000);
        QCOMPARE(second->state(), QProcess::Running);

        // A later start asks the second and ends.
        const auto later = StartProgram(folder);
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(second->state(), QProcess::Running);

        ::kill(static_cast<pid_t>(first->processId()), SIGCONT);
        Stop(*first);
        Stop(*second);
    }

    // The first start out of descriptors (its limit lowered to the lowest one free) still answers
    // every later start, so none opens a second window.
    void realProgramOutOfDescriptorsStillAnswers()
    {
        if (!CanUnshareNetwork())
            QSKIP("unshare --net is not allowed here (needs root or user namespaces); the program must not "
                  "open its broadcast socket in this machine's own network");
        QTemporaryDir folder;
        const QString name = InstanceServerName(SettingsIn(folder));
        const auto first = StartProgram(folder);
        QTRY_VERIFY_WITH_TIMEOUT(ActivateRunningInstance(name), 30000);
        const auto pid = static_cast<pid_t>(first->processId());
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        rlim_t lowestFree = 0;
        while (fds.exists(QString::number(lowestFree)))
            ++lowestFree;
        const rlimit limit{lowestFree, lowestFree};
        if (::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr) != 0)
            QSKIP("prlimit on the program is not allowed here");

        for (int request = 0; request < 3; ++request)
            QVERIFY(ActivateRunningInstance(name));
        const auto later = StartProgram(folder);
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        Stop(*first);
    }

    void realProgramStartedTwice()
    {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")}) !=
            0)
            QSKIP("unshare --net is not allowed here (needs root or user namespaces); the program must not "
                  "open its broadcast socket in this machine's own network");
        QTemporaryDir folder;
        QTemporaryDir otherFolder;
        const QString name = InstanceServerName(SettingsIn(folder));
        const QString otherName = InstanceServerName(SettingsIn(otherFolder));

        const auto first = StartProgram(folder);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(name), 30000);

        // The second ends at once with 0 and writes nothing; the first runs on.
        const auto second = StartProgram(folder);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(QDir(folder.path()).isEmpty());

        // Another folder's start opens its own window.
        const auto other = StartProgram(otherFolder);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(otherName), 30000);
        QCOMPARE(other->state(), QProcess::Running);
        QCOMPARE(first->state(), QProcess::Running);

        // A killed first leaves its socket and its lock; the next start still becomes a first.
        Stop(*first);
        QVERIFY(QFileInfo::exists(name));
        const auto next = StartProgram(folder);
        QTRY_VERIFY_WITH_TIMEOUT(ActivateRunningInstance(name), 30000);
        QCOMPARE(next->state(), QProcess::Running);

        Stop(*next);
        Stop(*other);
    }

    // Two starts at the same moment: one window, and the other start ends with 0.
    void realProgramStartedTwiceAtOnce()
    {
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")}) !=
            0)
            QSKIP("unshare --net is not allowed here (needs root or user namespaces); the program must not "
                  "open its broadcast socket in this machine's own network");
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir folder;
            const auto a = StartProgram(folder);
            const auto b = StartProgram(folder);
            QVERIFY(a->waitForStarted(30000));
            QVERIFY(b->waitForStarted(30000));
            QTRY_VERIFY_WITH_TIMEOUT(a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning,
                                     30000);
            QProcess &ended = a->state() == QProcess::NotRunning ? *a : *b;
            QProcess &running = &ended == a.get() ? *b : *a;
            QCOMPARE(ended.exitStatus(), QProcess::NormalExit);
            QCOMPARE(ended.exitCode(), 0);
            // The one left is the first, and it answers.
            QVERIFY(ActivateRunningInstance(InstanceServerName(SettingsIn(folder)), 10000));
            QCOMPARE(running.state(), QProcess::Running);
            Stop(running);
        }
    }
};

QTEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
