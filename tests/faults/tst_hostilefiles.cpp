// Hostile settings files: the load finishes, shows what it can and never crashes. Each load runs
// in a forked child that measures its own time and peak memory; only memory is bounded here, and
// generously. A watchdog ends a child whose memory runs past twice its bound.

#include "FaultSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace faults;

namespace {

const QString FileName = QStringLiteral("pellmora.INI");

// Writes a file in pieces, so the test itself never holds a hostile file in memory.
class TStreamWriter
{
public:
    explicit TStreamWriter(const QString &path) : FFile(path) { FOpen = FFile.open(QIODevice::WriteOnly); }
    TStreamWriter &operator<<(const QByteArray &bytes)
    {
        FOpen = FOpen && FFile.write(bytes) == bytes.size();
        return *this;
    }
    bool Ok() const { return FOpen; }

private:
    QFile FFile;
    bool FOpen;
};

using TMaker = std::function<void(TStreamWriter &)>;

void Repeat(TStreamWriter &out, char c, qint64 bytes)
{
    const QByteArray chunk(1 << 20, c);
    for (qint64 done = 0; done < bytes; done += chunk.size())
        out << chunk.left(static_cast<qsizetype>(std::min<qint64>(chunk.size(), bytes - done)));
}

void Garbage(TStreamWriter &out, qint64 bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        out << chunk;
    }
}

constexpr qint64 Megabyte = 1 << 20;

struct TMeasured
{
    int rows = -1;
    qint64 firstNameSize = -1;
    qint64 firstMacSize = -1;
    qint64 elapsedMs = -1;
    qint64 peakKb = -1;
    qint64 baseKb = -1;
};

// Ends the child once its resident memory passes limitKb, so a runaway load fails the test
// instead of taking the machine's memory.
pid_t StartWatchdog(pid_t child, qint64 limitKb)
{
    const pid_t dog = ::fork();
    if (dog != 0)
        return dog;
    const QString status = QStringLiteral("/proc/%1/status").arg(child);
    for (;;) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            ::_exit(0);
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("VmRSS:") &&
                line.mid(6).trimmed().split(' ').value(0).toLongLong() > limitKb) {
                ::kill(child, SIGKILL);
                ::_exit(1);
            }
        }
        file.close();
        ::usleep(20000);
    }
}

// ---- The files ----

void LongName(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=";
    Repeat(out, 'n', 200 * Megabyte);
    out << "\nMacAddress=001B213A4F5C\n";
}

void LongMac(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=pc\nMacAddress=";
    Repeat(out, 'A', 200 * Megabyte);
    out << "\n";
}

void LongLastLine(TStreamWriter &out)
{
    out << "[Settings]\r\nComputerCount=2\r\n[ComputerInfo1]\r\nComputerName=pc\r\n[";
    Repeat(out, '=', 200 * Megabyte);
}

void MillionSections(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=3\n[ComputerInfo1]\nComputerName=one\nMacAddress=001B213A4F5C\n";
    QByteArray chunk;
    for (int i = 0; i < 1000000; ++i) {
        chunk += "[Section" + QByteArray::number(i) + "]\nKey=Value\n";
        if (chunk.size() > Megabyte) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk << "[ComputerInfo3]\nComputerName=three\n";
}

void MillionEntries(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=1000000\n";
    QByteArray chunk;
    for (int i = 1; i <= 1000000; ++i) {
        chunk += "[ComputerInfo" + QByteArray::number(i) + "]\nComputerName=computer " +
                 QByteArray::number(i) + "\nMacAddress=001B213A4F5C\n";
        if (chunk.size() > Megabyte) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

void HugeCount(TStreamWriter &out)
{
    out << "[Settings]\nComputerCount=2147483647\n[ComputerInfo1]\nComputerName=one\n";
}

// A stored entry far beyond the others must not make the load build every row up to it.
void HugeCountAndFarEntry(TStreamWriter &out)
{
    HugeCount(out);
    out << "[ComputerInfo2147483647]\nComputerName=last\n";
}

void Garbage64(TStreamWriter &out)
{
    Garbage(out, 64 * Megabyte, 7);
}

void GarbageAroundCount(TStreamWriter &out)
{
    Garbage(out, 32 * Megabyte, 11);
    out << "\n[Settings]\nComputerCount=2\n";
    Garbage(out, 32 * Megabyte, 13);
}

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

private slots:
    void loadFinishes_data();
    void loadFinishes();
};

void TestHostileFiles::loadFinishes_data()
{
    QTest::addColumn<TMaker>("make");
    QTest::addColumn<int>("rows"); // -1: any number the bound allows
    QTest::addColumn<qint64>("firstNameSize");
    QTest::addColumn<qint64>("firstMacSize");
    QTest::addColumn<qint64>("boundMb");

    const qint64 any = -1;
    QTest::addRow("a 200 MB name") << TMaker(LongName) << 1 << qint64(2047) << qint64(6) << qint64(3000);
    QTest::addRow("a 200 MB MAC address")
        << TMaker(LongMac) << 1 << qint64(2) << qint64(1023) << qint64(3000);
    QTest::addRow("a 200 MB last line")
        << TMaker(LongLastLine) << 2 << qint64(2) << qint64(0) << qint64(3000);
    QTest::addRow("a million sections")
        << TMaker(MillionSections) << 3 << qint64(3) << qint64(6) << qint64(3000);
    QTest::addRow("a million entries")
        << TMaker(MillionEntries) << 1000000 << qint64(10) << qint64(6) << qint64(6000);
    QTest::addRow("ComputerCount=2147483647")
        << TMaker(HugeCount) << MinLoadBound << qint64(3) << qint64(0) << qint64(200);
    QTest::addRow("ComputerCount=2147483647, entry 2147483647")
        << TMaker(HugeCountAndFarEntry) << -1 << qint64(3) << qint64(0) << qint64(200);
    QTest::addRow("binary garbage") << TMaker(Garbage64) << 0 << any << any << qint64(2000);
    QTest::addRow("binary garbage around a count")
        << TMaker(GarbageAroundCount) << 2 << qint64(0) << qint64(0) << qint64(2000);
}

void TestHostileFiles::loadFinishes()
{
    QFETCH(TMaker, make);
    QFETCH(int, rows);
    QFETCH(qint64, firstNameSize);
    QFETCH(qint64, firstMacSize);
    QFETCH(qint64, boundMb);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FileName);
    {
        TStreamWriter out(path);
        make(out);
        QVERIFY(out.Ok());
    }
    const qint64 fileSize = QFileInfo(path).size();

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::close(fds[0]);
        TMeasured m;
        ResetPeakMemory();
        m.baseKb = StatusKb("VmRSS");
        QElapsedTimer clock;
        clock.start();
        {
            TMemoryComputerList list;
            LoadComputers(list, path);
            m.elapsedMs = clock.elapsed();
            m.peakKb = StatusKb("VmHWM");
            m.rows = list.Count();
            if (list.Count() > 0) {
                m.firstNameSize = list.Record(0)->ComputerName.size();
                m.firstMacSize = list.Record(0)->MacAddress.size();
            }
        }
        [[maybe_unused]] const ssize_t written = ::write(fds[1], &m, sizeof m);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The child starts out as resident as this process is now.
    const pid_t dog = StartWatchdog(pid, StatusKb("VmRSS") + 2 * boundMb * 1024);
    TMeasured m;
    const ssize_t got = ::read(fds[0], &m, sizeof m);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::kill(dog, SIGKILL);
    int dogStatus = 0;
    ::waitpid(dog, &dogStatus, 0);
    const bool runaway = WIFEXITED(dogStatus) && WEXITSTATUS(dogStatus) == 1;

    QVERIFY2(!runaway, qPrintable(QStringLiteral("the load of a %1-byte file ran past %2 MB and was ended")
                                      .arg(fileSize)
                                      .arg(2 * boundMb)));
    QVERIFY2(got == sizeof m && WIFEXITED(status),
             qPrintable(WIFSIGNALED(status)
                            ? QStringLiteral("the load died of signal %1").arg(WTERMSIG(status))
                            : QStringLiteral("the load gave no result")));
    qInfo("file %lld bytes: %d rows in %lld ms, peak %lld MB resident (%lld MB more than before the load)",
          static_cast<long long>(fileSize), m.rows, static_cast<long long>(m.elapsedMs),
          static_cast<long long>(m.peakKb / 1024), static_cast<long long>((m.peakKb - m.baseKb) / 1024));
    if (rows >= 0)
        QCOMPARE(m.rows, rows);
    QVERIFY(m.rows <= std::max(MinLoadBound, 1000000));
    if (firstNameSize >= 0)
        QCOMPARE(m.firstNameSize, firstNameSize);
    if (firstMacSize >= 0)
        QCOMPARE(m.firstMacSize, firstMacSize);
    QVERIFY2((m.peakKb - m.baseKb) / 1024 < boundMb,
             qPrintable(QStringLiteral("peak %1 MB over a bound of %2 MB")
                            .arg((m.peakKb - m.baseKb) / 1024)
                            .arg(boundMb)));
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
