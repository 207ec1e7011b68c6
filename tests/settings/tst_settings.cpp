#include "settings/IniFile.h"
#include "settings/Settings.h"

#include "core/ComputerList.h"
#include "core/Errors.h"
#include "tests/common/TestFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString dataFile(const QString &name)
{
    return QStringLiteral(PELLMORA_TEST_DATA "/") + name;
}

// "name|HEX" per row: compares names and MAC bytes, zero bytes and length included.
QStringList rows(const IComputerList &list)
{
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TComputerInfo *info = list.Record(i);
        if (list.Text(i) != info->ComputerName)
            out << QStringLiteral("shown text differs from record: ") + info->ComputerName;
        out << list.Text(i) + u'|' + QString::fromLatin1(list.Record(i)->MacAddress.toHex().toUpper());
    }
    return out;
}

QStringList loadedRows(const QString &path)
{
    TMemoryComputerList list;
    LoadComputers(list, path);
    return rows(list);
}

// A list that refuses the row after `capacity` rows, as a full list control does.
class TLimitedList : public TMemoryComputerList
{
public:
    explicit TLimitedList(int capacity) : FCapacity(capacity) {}
    void Append(const QString &text, std::unique_ptr<TComputerInfo> record) override
    {
        if (Count() >= FCapacity)
            throw EOutOfResources();
        TMemoryComputerList::Append(text, std::move(record));
    }

private:
    const int FCapacity;
};

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// What a save that ran in a child process left behind.
struct Outcome
{
    QString status; // "threw <class>", "no exception" or "SKIP <reason>"
    QString message;
    QByteArray after;
    bool existsAfter = false;
    QStringList entriesBefore;
    QStringList entriesAfter;
    QStringList rowsBefore;
    QStringList rowsAfter;
};

QDataStream &operator<<(QDataStream &s, const Outcome &o)
{
    return s << o.status << o.message << o.after << o.existsAfter << o.entriesBefore << o.entriesAfter
             << o.rowsBefore << o.rowsAfter;
}

QDataStream &operator>>(QDataStream &s, Outcome &o)
{
    return s >> o.status >> o.message >> o.after >> o.existsAfter >> o.entriesBefore >> o.entriesAfter >>
           o.rowsBefore >> o.rowsAfter;
}

// Runs setup (which may return "SKIP <reason>") and a save in a forked child, so mount namespaces
// and dropped privileges end with it.
Outcome saveInChild(const std::function<QString()> &setup, const IComputerList &list, const QString &path)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        Outcome failed;
        failed.status = QStringLiteral("pipe failed");
        return failed;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Outcome o;
        o.status = setup();
        if (o.status.isEmpty()) {
            const QString dir = QFileInfo(path).path();
            o.entriesBefore = entries(dir);
            o.rowsBefore = rows(list);
            try {
                SaveComputers(list, path);
                o.status = QStringLiteral("no exception");
            } catch (const Exception &e) {
                o.status = QStringLiteral("threw ") + QString::fromLatin1(e.ClassName());
                o.message = e.Message();
            }
            o.rowsAfter = rows(list);
            o.existsAfter = QFileInfo::exists(path);
            o.after = ReadFile(path);
            o.entriesAfter = entries(dir);
        }
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << o;
        const char *p = bytes.constData();
        qsizetype left = bytes.size();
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
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    QDataStream in(bytes);
    in >> o;
    if (o.status.isEmpty())
        o.status = QStringLiteral("child ended without a report");
    return o;
}

QString privateMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("SKIP can't make a mount namespace: ") +
               QString::fromLocal8Bit(strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("SKIP can't make mounts private: ") + QString::fromLocal8Bit(strerror(errno));
    return {};
}

QString dropToNobody()
{
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        return QStringLiteral("SKIP can't drop privileges: ") + QString::fromLocal8Bit(strerror(errno));
    return {};
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathRule_data();
    void pathRule();
    void currentPathUsesWorkingDirectoryAndProgramName();

    void macToHexString_data();
    void macToHexString();
    void hexStringToMac_data();
    void hexStringToMac();

    void loadRows_data();
    void loadRows();
    void loadCountForms_data();
    void loadCountForms();
    void loadBound_data();
    void loadBound();
    void loadShiftJisFileFromWindows();
    void loadAppendsAndCreatesNoFile();
    void failedLoadKeepsEarlierRows();

    void saveNewFileAsWindowsWrites();
    void saveThenLoadGivesSameRows();
    void saveKeepsUnknownContent();
    void saveRereadsFileReplacedSinceLoad();
    void lineBreakInNameCantChangeOtherEntries();
    void shorterListLeavesHigherEntries();
    void saveKeepsModeLinkAndLeavesNoTempFile();

    void failedSaveChangesNothing_data();
    void failedSaveChangesNothing();

private:
    QString path() const { return FDir->filePath(QStringLiteral("pellmora.INI")); }
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestSettings::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestSettings::pathRule_data()
{
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");

    QTest::addRow("extension replaced") << "/home/u"
                                        << "/opt/bin/netwake.exe"
                                        << "/home/u/netwake.INI";
    QTest::addRow("only the last dot") << "/home/u"
                                       << "/opt/bin/net.wake.exe"
                                       << "/home/u/net.wake.INI";
    QTest::addRow("no extension") << "/home/u"
                                  << "/opt/bin/netwake"
                                  << "/home/u/netwake.INI";
    QTest::addRow("dot in a directory only") << "/w"
                                             << "/opt/v1.2/pellmora"
                                             << "/w/pellmora.INI";
    QTest::addRow("bare name") << "/w"
                               << "pellmora"
                               << "/w/pellmora.INI";
    QTest::addRow("root directory") << "/"
                                    << "/usr/bin/pellmora"
                                    << "/pellmora.INI";
}

void TestSettings::pathRule()
{
    QFETCH(QString, workingDir);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(SettingsFilePath(workingDir, program), expected);
}

void TestSettings::currentPathUsesWorkingDirectoryAndProgramName()
{
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(FDir->path()));
    const QString current = CurrentSettingsFilePath();
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(current, QFileInfo(FDir->path()).canonicalFilePath() + QStringLiteral("/tst_settings.INI"));
}

void TestSettings::macToHexString_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QString>("expected");
    QTest::addRow("six bytes") << QByteArray("\x00\x1B\x21\x3A\x4F\x5C", 6) << "001B213A4F5C";
    QTest::addRow("no bytes") << QByteArray() << "";
    QTest::addRow("seven bytes, zeros") << QByteArray(7, '\0') << "00000000000000";
    QTest::addRow("high bytes") << QByteArray("\xFF\xA0", 2) << "FFA0";
}

void TestSettings::macToHexString()
{
    QFETCH(QByteArray, mac);
    QFETCH(QString, expected);
    QCOMPARE(MacToHexString(mac), expected);
}

void TestSettings::hexStringToMac_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray six("\x00\x1B\x21\x3A\x4F\x5C", 6);
    QTest::addRow("upper case") << "001B213A4F5C" << six;
    QTest::addRow("lower case") << "001b213a4f5c" << six;
    QTest::addRow("odd length drops the last digit") << "001B213A4F5" << six.first(5);
    QTest::addRow("seven bytes") << "001B213A4F5C6D" << six + "\x6D";
    QTest::addRow("empty") << "" << QByteArray();
    QTest::addRow("one digit") << "A" << QByteArray();
    QTest::addRow("colons") << "00:1B:21:3a:4f:5c" << six;
    QTest::addRow("dashes") << "00-1B-21-3A-4F-5C" << six;
    QTest::addRow("dotted groups") << "001b.213A.4F5C" << six;
    QTest::addRow("mixed separators are not a form")
        << "00:1B-21:3A:4F:5C" << QByteArray("\x00\x00\x00\x21\x00\x00\x4F\x00", 8);
    QTest::addRow("five colon pairs are not a form")
        << "00:1B:21:3A:4F" << QByteArray("\x00\x00\x00\x21\x00\x00\x4F", 7);
    QTest::addRow("non-hex pair gives zero") << "00ZZ5C" << QByteArray("\x00\x00\x5C", 3);
    QTest::addRow("half-hex pair gives zero") << "0G1F" << QByteArray("\x00\x1F", 2);
    QTest::addRow("blank inside") << "00 1B" << QByteArray(2, '\0');
}

void TestSettings::hexStringToMac()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(HexStringToMac(text).toHex(), expected.toHex());
}

void TestSettings::loadRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("count 3, entries 1 and 3 stored")
        << "load-sparse.ini" << QStringList{"First|001B213A4F5C", "|", "Third|0A0B0C0D0E0F"};
    QTest::addRow("letter case and order")
        << "load-letter-case.ini" << QStringList{"Office PC|001B213A4F5C", "NAS|00E04C680001"};
    QTest::addRow("MAC text forms") << "load-mac-forms.ini"
                                    << QStringList{"odd|001B213A4F",      "seven|001B213A4F5C6D",
                                                   "colons|001B213A4F5C", "empty|",
                                                   "no mac key|",         "dots|001B213A4F5C"};
}

void TestSettings::loadRows()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    QCOMPARE(loadedRows(dataFile(file)), expected);
}

void TestSettings::loadCountForms_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("expected");
    for (const char *two : {"2", "0x2", "$2", "+2", " 2 ", "'2'"})
        QTest::addRow("\"%s\"", two) << QByteArray(two) << 2;
    for (const char *none : {"-1", "two", "", "2147483648", "0"})
        QTest::addRow("\"%s\"", none) << QByteArray(none) << 0;
}

void TestSettings::loadCountForms()
{
    QFETCH(QByteArray, count);
    QFETCH(int, expected);
    QVERIFY(WriteFile(path(), "[Settings]\nComputerCount=" + count +
                                  "\n[ComputerInfo1]\nComputerName=a\n[ComputerInfo2]\nComputerName=b\n"));
    QCOMPARE(loadedRows(path()).size(), expected);
}

void TestSettings::loadBound_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("expected");
    QTest::addRow("small count, fewer stored") << 5 << QList<int>{1, 2} << 5;
    QTest::addRow("small count, more stored") << 2 << QList<int>{1, 2, 3} << 2;
    QTest::addRow("huge count, few stored") << INT_MAX << QList<int>{1, 2} << MinLoadBound;
    QTest::addRow("huge count, high entry stored") << INT_MAX << QList<int>{1, 3000} << 3000;
    QTest::addRow("huge count, entry beyond a wide gap")
        << INT_MAX << QList<int>{1, 2, MaxMissingEntries + 10} << MinLoadBound;
    QTest::addRow("huge count, lone entry 2147483647") << INT_MAX << QList<int>{1, INT_MAX} << MinLoadBound;
    QTest::addRow("huge count, entries past a narrow gap") << INT_MAX << QList<int>{1, 5000, 5001} << 5001;
    QTest::addRow("count at the floor") << MinLoadBound + 1 << QList<int>{1} << MinLoadBound;
    QTest::addRow("negative") << -5 << QList<int>{1} << 0;
}

void TestSettings::loadBound()
{
    QFETCH(int, count);
    QFETCH(QList<int>, stored);
    QFETCH(int, expected);
    QByteArray text = "[Settings]\nComputerCount=" + QByteArray::number(count) + "\n";
    for (int i : stored)
        text += "[ComputerInfo" + QByteArray::number(i) + "]\nComputerName=n" + QByteArray::number(i) + "\n";
    text += "[ComputerInfo0]\n[ComputerInfo09999]\n[ComputerInfo+9999]\n[ComputerInfoX]\n"; // not entries
    QVERIFY(WriteFile(path(), text));

    const QStringList loaded = loadedRows(path());
    QCOMPARE(loaded.size(), expected);
    for (int i : stored)
        if (i <= expected)
            QCOMPARE(loaded[i - 1], QStringLiteral("n%1|").arg(i));
}

void TestSettings::loadShiftJisFileFromWindows()
{
    QFile expectedFile(dataFile(QStringLiteral("windows-shift-jis.expected.txt")));
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    QStringList expected;
    for (const QByteArray &line : expectedFile.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            expected << QString::fromUtf8(parts[0]) + u'|' + QString::fromLatin1(parts[1]).remove(u' ');
    }
    QCOMPARE(expected.size(), 3);

    QVERIFY(QFile::copy(dataFile(QStringLiteral("windows-shift-jis.INI")), path()));
    TMemoryComputerList list;
    LoadComputers(list, path());
    QCOMPARE(rows(list), expected);

    SaveComputers(list, path());
    const QByteArray saved = ReadFile(path());
    QVERIFY(saved.contains("\r\nComputerName=" + QStringLiteral("会議室のPC").toUtf8() + "\r\n"));
    QVERIFY(saved.contains("\r\nComputerName=" + QStringLiteral("ファイルサーバー").toUtf8() + "\r\n"));
    QVERIFY(!saved.contains("\n\n") && saved.count('\n') == saved.count("\r\n"));
    QCOMPARE(loadedRows(path()), expected);
}

void TestSettings::loadAppendsAndCreatesNoFile()
{
    TMemoryComputerList list;
    list.Add(QStringLiteral("kept"), QByteArray(6, '\x01'));
    LoadComputers(list, path());
    QCOMPARE(rows(list), QStringList{"kept|010101010101"});
    QVERIFY(!QFileInfo::exists(path()));

    QVERIFY(QFile::copy(dataFile(QStringLiteral("load-letter-case.ini")), path()));
    const QByteArray before = ReadFile(path());
    LoadComputers(list, path());
    QCOMPARE(rows(list), QStringList({"kept|010101010101", "Office PC|001B213A4F5C", "NAS|00E04C680001"}));
    QCOMPARE(ReadFile(path()), before);
}

void TestSettings::failedLoadKeepsEarlierRows()
{
    QVERIFY(QFile::copy(dataFile(QStringLiteral("load-mac-forms.ini")), path()));
    TLimitedList list(2);
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, LoadComputers(list, path()));
    QCOMPARE(rows(list), QStringList({"odd|001B213A4F", "seven|001B213A4F5C6D"}));
}

void TestSettings::saveNewFileAsWindowsWrites()
{
    TMemoryComputerList list;
    list.Add(QStringLiteral("Office PC"), QByteArray("\x00\x1B\x21\x3A\x4F\x5C", 6));
    list.Add(QStringLiteral("NAS"), QByteArray("\x00\xE0\x4C\x68\x00\x01", 6));
    SaveComputers(list, path());
    QCOMPARE(ReadFile(path()), ReadFile(dataFile(QStringLiteral("new-two-computers.expected.ini"))));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
}

void TestSettings::saveThenLoadGivesSameRows()
{
    TMemoryComputerList list;
    const QString longest = QString(2045, u'n') + u'é'; // 2,047 bytes of UTF-8
    list.Add(QStringLiteral("会議室のPC"), QByteArray("\x00\x1B\x21\x3A\x4F\x5C", 6));
    list.Add(QString(), QByteArray());
    list.Add(QStringLiteral("\"quoted\""), QByteArray(7, '\0'));
    list.Add(QStringLiteral("'single' and = sign ; not a comment"),
             QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF", 6));
    list.Add(longest, QByteArray(6, '\x7F'));
    list.Add(QStringLiteral("[Settings]"), QByteArray(1, '\x01'));
    SaveComputers(list, path());
    QCOMPARE(loadedRows(path()), rows(list));

    TMemoryComputerList tooLong;
    tooLong.Add(QString(3000, u'x'), QByteArray(6, '\x02'));
    SaveComputers(tooLong, path());
    QVERIFY(ReadFile(path()).contains(QByteArray(3000, 'x')));
    QCOMPARE(loadedRows(path()), QStringList{QString(2047, u'x') + "|020202020202"});
}

void TestSettings::saveKeepsUnknownContent()
{
    QVERIFY(QFile::copy(dataFile(QStringLiteral("unknown-content.ini")), path()));
    TMemoryComputerList list;
    list.Add(QStringLiteral("Office PC"), QByteArray("\x00\x1B\x21\x3A\x4F\x5C", 6));
    SaveComputers(list, path());
    QCOMPARE(ReadFile(path()), ReadFile(dataFile(QStringLiteral("unknown-content.expected.ini"))));
}

void TestSettings::saveRereadsFileReplacedSinceLoad()
{
    QVERIFY(WriteFile(path(), "[Settings]\nComputerCount=1\n[ComputerInfo1]\nComputerName=a\nMacAddress=\n"));
    TMemoryComputerList list;
    LoadComputers(list, path());
    QVERIFY(WriteFile(path(), "[Other]\nAdded=by another program\n"));
    SaveComputers(list, path());
    QCOMPARE(ReadFile(path()), QByteArray("[Other]\nAdded=by another program\n[Settings]\nComputerCount=1\n"
                                          "[ComputerInfo1]\nComputerName=a\nMacAddress=\n"));
}

void TestSettings::lineBreakInNameCantChangeOtherEntries()
{
    TMemoryComputerList list;
    list.Add(QStringLiteral("evil\n[Settings]\r\nComputerCount=99\r[ComputerInfo2]\nMacAddress=FFFFFFFFFFFF"),
             QByteArray(6, '\x01'));
    list.Add(QStringLiteral("NAS"), QByteArray(6, '\x02'));
    SaveComputers(list, path());
    const TIniFile ini(path());
    QCOMPARE(ini.ReadSections(), QStringList({"Settings", "ComputerInfo1", "ComputerInfo2"}));
    QCOMPARE(
        loadedRows(path()),
        QStringList({"evil [Settings] ComputerCount=99 [ComputerInfo2] MacAddress=FFFFFFFFFFFF|010101010101",
                     "NAS|020202020202"}));
}

void TestSettings::shorterListLeavesHigherEntries()
{
    TMemoryComputerList list;
    for (int i = 1; i <= 5; ++i)
        list.Add(QStringLiteral("PC%1").arg(i), QByteArray(6, static_cast<char>(i)));
    SaveComputers(list, path());
    const QByteArray fiveSaved = ReadFile(path());
    const qsizetype entry4 = fiveSaved.indexOf("[ComputerInfo4]");
    QVERIFY(entry4 > 0);

    list.Delete(3);
    list.Delete(0);
    SaveComputers(list, path());
    const QByteArray threeSaved = ReadFile(path());
    QCOMPARE(TIniFile(path()).ReadInteger("Settings", "ComputerCount", -1), 3);
    QVERIFY(threeSaved.endsWith(fiveSaved.sliced(entry4))); // entries 4 and 5 byte for byte
    QCOMPARE(loadedRows(path()), QStringList({"PC2|020202020202", "PC3|030303030303", "PC5|050505050505"}));

    list.Clear();
    SaveComputers(list, path());
    QCOMPARE(TIniFile(path()).ReadInteger("Settings", "ComputerCount", -1), 0);
    QCOMPARE(TIniFile(path()).ReadSections().size(), 6);
    QCOMPARE(loadedRows(path()), QStringList());
}

void TestSettings::saveKeepsModeLinkAndLeavesNoTempFile()
{
    QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("real")));
    const QString target = FDir->filePath(QStringLiteral("real/settings.ini"));
    QVERIFY(WriteFile(target, "; mine\n"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QCOMPARE(::symlink("real/settings.ini", QFile::encodeName(path()).constData()), 0);

    TMemoryComputerList list;
    list.Add(QStringLiteral("NAS"), QByteArray(6, '\x02'));
    SaveComputers(list, path());

    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(QFile::symLinkTarget(path()), QFileInfo(target).absoluteFilePath());
    QVERIFY(ReadFile(target).startsWith("; mine\n[Settings]\nComputerCount=1\n"));
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, 0640u);
    QCOMPARE(entries(FDir->filePath(QStringLiteral("real"))), QStringList{"settings.ini"});
    QCOMPARE(entries(FDir->path()), QStringList({"pellmora.INI", "real"}));
}

enum class Failure
{
    DirectoryAtPath,
    ReadOnlyMount,
    ReadOnlyMountNoFile,
    FullDevice,
    FileNotWritable,
    FileNotReadable,
    DirRefusesFiles
};

void TestSettings::failedSaveChangesNothing_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addRow("directory at the settings path") << Failure::DirectoryAtPath;
    QTest::addRow("read-only directory, file present") << Failure::ReadOnlyMount;
    QTest::addRow("read-only directory, no file yet") << Failure::ReadOnlyMountNoFile;
    QTest::addRow("full device") << Failure::FullDevice;
    QTest::addRow("file this user may not write") << Failure::FileNotWritable;
    QTest::addRow("file this user may write but not read") << Failure::FileNotReadable;
    QTest::addRow("directory refuses new files") << Failure::DirRefusesFiles;
}

void TestSettings::failedSaveChangesNothing()
{
    QFETCH(Failure, failure);
    const QString dir = FDir->filePath(QStringLiteral("settings"));
    const QString file = dir + QStringLiteral("/pellmora.INI");
    QVERIFY(QDir().mkdir(dir));
    const QByteArray old =
        "; kept\r\n[Settings]\r\nComputerCount=1\r\n[ComputerInfo1]\r\nComputerName=old\r\n";
    const bool oldFile = failure != Failure::DirectoryAtPath && failure != Failure::ReadOnlyMountNoFile;
    if (oldFile)
        QVERIFY(WriteFile(file, old));
    if (failure == Failure::DirectoryAtPath)
        QVERIFY(QDir().mkdir(file));
    // The temporary directory is private to root; a dropped privilege must still reach into it.
    QCOMPARE(::chmod(QFile::encodeName(FDir->path()).constData(), 0755), 0);

    TMemoryComputerList list;
    for (int i = 0; i < 200; ++i) // larger than the full device's free space
        list.Add(QString(1000, QChar(u'a' + i % 26)), QByteArray(6, static_cast<char>(i)));

    const QByteArray dirName = QFile::encodeName(dir);
    const auto setup = [&]() -> QString {
        switch (failure) {
        case Failure::DirectoryAtPath:
            return {};
        case Failure::ReadOnlyMount:
        case Failure::ReadOnlyMountNoFile: {
            if (QString skip = privateMountNamespace(); !skip.isEmpty())
                return skip;
            if (::mount(dirName.constData(), dirName.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, dirName.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                    0)
                return QStringLiteral("SKIP can't mount read-only: ") +
                       QString::fromLocal8Bit(strerror(errno));
            return {};
        }
        case Failure::FullDevice: {
            if (QString skip = privateMountNamespace(); !skip.isEmpty())
                return skip;
            if (::mount("tmpfs", dirName.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
                return QStringLiteral("SKIP can't mount a tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
            if (!WriteFile(file, old))
                return QStringLiteral("can't write the old file on the tmpfs");
            QFile filler(dir + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return QStringLiteral("can't create the filler");
            const QByteArray block(512, 'f');
            while (filler.write(block) == block.size()) {
            }
            return {};
        }
        case Failure::FileNotWritable:
            if (::chmod(dirName.constData(), 0777) != 0 ||
                ::chmod(QFile::encodeName(file).constData(), 0644) != 0)
                return QStringLiteral("chmod failed");
            return dropToNobody();
        case Failure::FileNotReadable: // what a load could not see, a save must not replace
            if (::chmod(dirName.constData(), 0777) != 0 ||
                ::chmod(QFile::encodeName(file).constData(), 0622) != 0)
                return QStringLiteral("chmod failed");
            return dropToNobody();
        case Failure::DirRefusesFiles:
            if (::chmod(dirName.constData(), 0755) != 0 ||
                ::chmod(QFile::encodeName(file).constData(), 0666) != 0)
                return QStringLiteral("chmod failed");
            return dropToNobody();
        }
        return QStringLiteral("unknown failure");
    };

    const Outcome o = saveInChild(setup, list, file);
    if (o.status.startsWith(QStringLiteral("SKIP ")))
        QSKIP(qPrintable(o.status.mid(5)));
    QCOMPARE(o.status, QStringLiteral("threw EIniFileException"));
    QCOMPARE(o.message, file + QStringLiteral(" に書き込めません"));
    QCOMPARE(o.rowsAfter, o.rowsBefore);
    QCOMPARE(o.rowsAfter.size(), 200);
    QCOMPARE(o.entriesAfter, o.entriesBefore); // no temporary file left behind
    if (failure == Failure::DirectoryAtPath) {
        QVERIFY(QFileInfo(file).isDir());
    } else if (failure == Failure::FileNotReadable) {
        QCOMPARE(ReadFile(file), old); // the child could not read it back; we can
    } else {
        QCOMPARE(o.existsAfter, oldFile);
        QCOMPARE(o.after, oldFile ? old : QByteArray());
    }
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
