// Saves that meet faults. Each case ends with the old file intact or the new file whole, and the
// list that was being saved unchanged.

#include "FaultSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>

using namespace faults;

namespace {

const QString FileName = QStringLiteral("pellmora.INI");
const QByteArray Unknown = "[Other]\nkeep=me\n";

// A file of three computers beside a section the program doesn't know.
QByteArray OriginalFile()
{
    return "[Settings]\nComputerCount=3\n" + Unknown +
           "[ComputerInfo1]\nComputerName=one\nMacAddress=0A0000000001\n"
           "[ComputerInfo2]\nComputerName=two\nMacAddress=0A0000000002\n"
           "[ComputerInfo3]\nComputerName=three\nMacAddress=0A0000000003\n";
}

TMemoryComputerList Loaded(const QString &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    return list;
}

QString ExpectWriteFailure(const IComputerList &list, const QString &path)
{
    try {
        SaveComputers(list, path);
    } catch (const EIniFileException &e) {
        if (e.Message() != path + QStringLiteral(" に書き込めません"))
            return QStringLiteral("message \"%1\"").arg(e.Message());
        return {};
    }
    return QStringLiteral("the save reported success");
}

// Names in dir other than the given ones.
QStringList Others(const QString &dir, const QStringList &known)
{
    QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : known)
        names.removeAll(name);
    return names;
}

#define CHILD_CHECK(condition, message)                                                                      \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            return Fail(message);                                                                            \
    } while (false)

#define COMPARE_CHILD(result)                                                                                \
    do {                                                                                                     \
        const TChildResult r = (result);                                                                     \
        if (r.kind == TChildResult::Skip)                                                                    \
            QSKIP(qPrintable(r.text));                                                                       \
        QVERIFY2(r.kind == TChildResult::Ok, qPrintable(r.text));                                            \
        if (!r.text.isEmpty())                                                                               \
            qInfo("%s", qPrintable(r.text));                                                                 \
    } while (false)

} // namespace

class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void killedDuringSaves();
    void fullFileSystem_data();
    void fullFileSystem();
    void directoryAtSettingsPath();
    void directoryRefusesNewFiles_data();
    void directoryRefusesNewFiles();
    void fileReplacedBetweenLoadAndSave_data();
    void fileReplacedBetweenLoadAndSave();

private:
    std::unique_ptr<QTemporaryDir> FDir;
    QString FPath;
};

void TestSaveFaults::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FPath = FDir->filePath(FileName);
}

void TestSaveFaults::killedDuringSaves()
{
    constexpr int Entries = 100000;
    constexpr int Kills = 20;
    TMemoryComputerList a;
    TMemoryComputerList b;
    Fill(a, QStringLiteral("alpha "), Entries, 'A');
    Fill(b, QStringLiteral("beta "), Entries, 'B');

    // The only files a save may leave: the original, or either list whole. Saving A over the
    // original, B over that and A over that again shows what each looks like on disk, and that
    // saving the same list always gives the same bytes.
    const QByteArray original = OriginalFile();
    QVERIFY(WriteFile(FPath, original));
    SaveComputers(a, FPath);
    const QByteArray fileA = ReadFile(FPath);
    SaveComputers(b, FPath);
    const QByteArray fileB = ReadFile(FPath);
    QCOMPARE(Difference(Loaded(FPath), b), QString());
    SaveComputers(a, FPath);
    QVERIFY(ReadFile(FPath) == fileA);
    QCOMPARE(Difference(Loaded(FPath), a), QString());
    QVERIFY(WriteFile(FPath, original));

    // How long a save takes in a forked child (longer than here: its first writes copy pages),
    // so the kills land anywhere from early in the first save to just after it.
    QElapsedTimer clock;
    clock.start();
    const pid_t trial = ::fork();
    QVERIFY(trial >= 0);
    if (trial == 0) {
        SaveComputers(b, FPath);
        ::_exit(0);
    }
    int trialStatus = 0;
    QCOMPARE(::waitpid(trial, &trialStatus, 0), trial);
    const qint64 saveMs = std::max<qint64>(clock.elapsed(), 10);
    QVERIFY(WIFEXITED(trialStatus) && WEXITSTATUS(trialStatus) == 0);
    QVERIFY(ReadFile(FPath) == fileB);

    int asA = 0;
    int asB = 0;
    int asOriginal = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            const IComputerList &first = kill % 2 ? static_cast<const IComputerList &>(b) : a;
            const IComputerList &second = kill % 2 ? static_cast<const IComputerList &>(a) : b;
            for (;;) {
                SaveComputers(first, FPath);
                SaveComputers(second, FPath);
            }
        }
        const int delay =
            static_cast<int>(saveMs / 5 + QRandomGenerator::global()->bounded(11 * saveMs / 10 + 1));
        QThread::msleep(static_cast<unsigned long>(delay));
        QCOMPARE(::kill(pid, SIGKILL), 0);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFSIGNALED(status), "the saving child ended before it was killed");

        const QByteArray now = ReadFile(FPath);
        if (now == fileA)
            ++asA;
        else if (now == fileB)
            ++asB;
        else if (now == original)
            ++asOriginal;
        else
            QFAIL(qPrintable(QStringLiteral("after a kill at %1 ms the file (%2 bytes) holds no whole list")
                                 .arg(delay)
                                 .arg(now.size())));
    }

    // A kill can leave the save's own temporary file beside the settings file, never in its place.
    const QStringList strays = Others(FDir->path(), {FileName});
    for (const QString &stray : strays)
        QVERIFY2(stray.startsWith(u'.') && stray != FileName, qPrintable(stray));
    QVERIFY(QFileInfo(FPath).isFile());
    qInfo("one save of %d entries: %lld ms; after %d kills the file held list A %d times, list B %d times, "
          "the original %d times; %lld temporary files left",
          Entries, static_cast<long long>(saveMs), Kills, asA, asB, asOriginal,
          static_cast<long long>(strays.size()));

    TMemoryComputerList small;
    Fill(small, QStringLiteral("after "), 2, 'C');
    SaveComputers(small, FPath);
    QCOMPARE(Difference(Loaded(FPath), small), QString());
    QCOMPARE(TIniFile(FPath).ReadString(QStringLiteral("Other"), QStringLiteral("keep"), QString()),
             QStringLiteral("me"));
}

void TestSaveFaults::fullFileSystem_data()
{
    QTest::addColumn<int>("roomLeft");
    QTest::addRow("no room at all") << 0;
    QTest::addRow("room for part of the file") << 8192;
}

void TestSaveFaults::fullFileSystem()
{
    QFETCH(int, roomLeft);
    const QString mountPoint = FDir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));

    COMPARE_CHILD(RunInChild([&]() -> TChildResult {
        if (const QString why = EnterMountNamespace(); !why.isEmpty())
            return Skip(QStringLiteral("no mount namespace: ") + why);
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0755") != 0)
            return Skip(QStringLiteral("no small tmpfs: ") + Errno("mount"));
        const QString path = mountPoint + u'/' + FileName;
        CHILD_CHECK(WriteFile(path, OriginalFile()), QStringLiteral("writing the original file"));
        const QByteArray before = ReadFile(path);

        // Fill the file system, then give back what the case leaves room for.
        const QString filler = mountPoint + QStringLiteral("/filler");
        QFile fill(filler);
        CHILD_CHECK(fill.open(QIODevice::WriteOnly), QStringLiteral("opening the filler"));
        const QByteArray block(4096, 'f');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
        fill.close();
        CHILD_CHECK(::truncate(QFile::encodeName(filler).constData(),
                               std::max<qint64>(0, QFileInfo(filler).size() - roomLeft)) == 0,
                    Errno("truncate"));

        TMemoryComputerList list;
        Fill(list, QStringLiteral("a computer with a long name "), 500, 'F');
        if (const QString why = ExpectWriteFailure(list, path); !why.isEmpty())
            return Fail(QStringLiteral("save on a full file system: ") + why);
        CHILD_CHECK(ReadFile(path) == before, QStringLiteral("the old file changed"));
        CHILD_CHECK(Others(mountPoint, {FileName, QStringLiteral("filler")}).isEmpty(),
                    QStringLiteral("left behind: ") +
                        Others(mountPoint, {FileName, QStringLiteral("filler")}).join(' '));
        CHILD_CHECK(list.Count() == 500, QStringLiteral("the list changed"));

        // With room again the same list saves whole.
        CHILD_CHECK(QFile::remove(filler), QStringLiteral("removing the filler"));
        SaveComputers(list, path);
        const QString difference = Difference(Loaded(path), list);
        CHILD_CHECK(difference.isEmpty(), QStringLiteral("saved with room again: ") + difference);
        CHILD_CHECK(TIniFile(path).ReadString(QStringLiteral("Other"), QStringLiteral("keep"), QString()) ==
                        "me",
                    QStringLiteral("the unknown section was lost"));
        return Ok();
    }));
}

void TestSaveFaults::directoryAtSettingsPath()
{
    QVERIFY(QDir().mkpath(FPath + QStringLiteral("/inside")));
    QVERIFY(WriteFile(FPath + QStringLiteral("/inside/file"), "kept"));

    QCOMPARE(Loaded(FPath).Count(), 0);
    TMemoryComputerList list;
    Fill(list, QStringLiteral("pc "), 3, 'D');
    QCOMPARE(ExpectWriteFailure(list, FPath), QString());
    QCOMPARE(list.Count(), 3);
    QVERIFY(QFileInfo(FPath).isDir());
    QCOMPARE(ReadFile(FPath + QStringLiteral("/inside/file")), QByteArray("kept"));
    QCOMPARE(Others(FDir->path(), {FileName}), QStringList());

    QVERIFY(QDir(FPath).removeRecursively());
    SaveComputers(list, FPath);
    QCOMPARE(Difference(Loaded(FPath), list), QString());
}

void TestSaveFaults::directoryRefusesNewFiles_data()
{
    QTest::addColumn<bool>("readOnlyMount");
    QTest::addRow("read-only bind mount") << true;
    QTest::addRow("directory not writable for the user") << false;
}

void TestSaveFaults::directoryRefusesNewFiles()
{
    QFETCH(bool, readOnlyMount);
    const QString dir = FDir->filePath(QStringLiteral("refusing"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + u'/' + FileName;
    QVERIFY(WriteFile(path, OriginalFile()));
    const QByteArray before = ReadFile(path);
    // Another user may go into the directory but make nothing in it; the file itself is theirs to write.
    QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), readOnlyMount ? 0755 : 0555) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);

    COMPARE_CHILD(RunInChild([&]() -> TChildResult {
        if (readOnlyMount) {
            if (const QString why = EnterMountNamespace(); !why.isEmpty())
                return Skip(QStringLiteral("no mount namespace: ") + why);
            const QByteArray target = QFile::encodeName(dir);
            if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return Skip(QStringLiteral("no read-only bind mount: ") + Errno("mount"));
        } else if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                return Skip(QStringLiteral("cannot become an unprivileged user: ") + Errno("setuid"));
        } else if (::access(QFile::encodeName(dir).constData(), W_OK) == 0) {
            return Skip(QStringLiteral("this user can write the directory anyway"));
        }

        TMemoryComputerList list;
        Fill(list, QStringLiteral("pc "), 5, 'R');
        try {
            SaveComputers(list, path);
        } catch (const EIniFileException &e) {
            CHILD_CHECK(e.Message() == path + QStringLiteral(" に書き込めません"),
                        QStringLiteral("message ") + e.Message());
            CHILD_CHECK(ReadFile(path) == before, QStringLiteral("the old file changed"));
            CHILD_CHECK(Others(dir, {FileName}).isEmpty(),
                        QStringLiteral("left behind: ") + Others(dir, {FileName}).join(' '));
            return Ok(QStringLiteral("the save failed and the old file is intact"));
        }
        const QString difference = Difference(Loaded(path), list);
        CHILD_CHECK(difference.isEmpty(), QStringLiteral("the save reported success, but: ") + difference);
        return Ok(QStringLiteral("the save wrote the file in place"));
    }));
}

void TestSaveFaults::fileReplacedBetweenLoadAndSave_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("replaced by a rename") << "rename";
    QTest::addRow("rewritten in place") << "rewrite";
    QTest::addRow("removed") << "remove";
}

void TestSaveFaults::fileReplacedBetweenLoadAndSave()
{
    QFETCH(QString, how);
    QVERIFY(WriteFile(FPath, OriginalFile()));
    TMemoryComputerList list = Loaded(FPath);
    QCOMPARE(list.Count(), 3);
    list.Delete(1);
    list.Add(QStringLiteral("four"), MacFor(4, 'N'));

    // The other program keeps its own keys in our sections, a section of its own and a longer list.
    const QByteArray theirs = "; written by another program\n[Settings]\nComputerCount=5\nTheirKey=1\n"
                              "[ComputerInfo1]\nComputerName=theirs 1\nComment=first\n"
                              "[ComputerInfo4]\nComputerName=theirs 4\nMacAddress=0B0000000004\n"
                              "[ComputerInfo5]\nComputerName=theirs 5\nMacAddress=0B0000000005\n"
                              "[Theirs]\nsetting=on\n";
    if (how == "rename") {
        const QString staged = FDir->filePath(QStringLiteral("staged"));
        QVERIFY(WriteFile(staged, theirs));
        QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(FPath).constData()) == 0);
    } else if (how == "rewrite") {
        QVERIFY(WriteFile(FPath, theirs));
    } else {
        QVERIFY(QFile::remove(FPath));
    }

    SaveComputers(list, FPath);
    QCOMPARE(Difference(Loaded(FPath), list), QString());
    const TIniFile ini(FPath);
    if (how == "remove") {
        QCOMPARE(ini.ReadSections(),
                 (QStringList{"Settings", "ComputerInfo1", "ComputerInfo2", "ComputerInfo3"}));
        return;
    }
    QCOMPARE(ini.ReadString(QStringLiteral("Settings"), QStringLiteral("TheirKey"), QString()),
             QStringLiteral("1"));
    QCOMPARE(ini.ReadString(QStringLiteral("ComputerInfo1"), QStringLiteral("Comment"), QString()),
             QStringLiteral("first"));
    QCOMPARE(ini.ReadString(QStringLiteral("ComputerInfo5"), QStringLiteral("ComputerName"), QString()),
             QStringLiteral("theirs 5"));
    QCOMPARE(ini.ReadString(QStringLiteral("Theirs"), QStringLiteral("setting"), QString()),
             QStringLiteral("on"));
    QVERIFY(ReadFile(FPath).startsWith(
        "; written by another program\n[Settings]\nComputerCount=3\nTheirKey=1\n"));
    QVERIFY(ReadFile(FPath).contains("[ComputerInfo5]\nComputerName=theirs 5\nMacAddress=0B0000000005\n"));
}

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
