// A second start on one settings file: in this process with servers and requests of its own, and
// with the real program started more than once.

#include "qt/startup/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <memory>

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
