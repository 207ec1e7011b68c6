// The main window under faults. Each case runs this program again as a child that first makes a
// namespace of its own (mounts for the save cases, network for the send case), then runs the
// window and its event loop there and reports what happened as JSON; the namespace vanishes with
// the child. Message boxes are answered by a recorder.

#include "FaultSupport.h"
#include "qt/common/MessageBoxes.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "settings/Settings.h"
#include "tests/support/NamespaceGuard.h"
#include "tests/support/RecordingSender.h"
#include "tests/support/TestLists.h"
#include "tests/support/qt/QtTestHelpers.h"
#include "tests/support/qt/RecordingBoxes.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>

using namespace faults;

namespace {

// Passed by RunScenario as the child's first argument; main checks argv[1] against it to tell a
// scenario child from the test runner.
const char ScenarioFlag[] = "--scenario";
const QString FileName = QStringLiteral("pellmora.INI");

// Both scenarios start from these three entries: the save case selects row 0 and expects Bravo and
// Charlie stored afterwards, while the send case wakes row 1 and expects packets built from
// Bravo's MAC address.
const QByteArray ThreeComputers = "[Settings]\nComputerCount=3\n"
                                  "[ComputerInfo1]\nComputerName=Alpha\nMacAddress=02A0A0A0A0A0\n"
                                  "[ComputerInfo2]\nComputerName=Bravo\nMacAddress=02B0B0B0B0B0\n"
                                  "[ComputerInfo3]\nComputerName=Charlie\nMacAddress=02C0C0C0C0C0\n";

// What the boxes asked, as the report carries it.
QJsonArray BoxesJson(const TRecordingBoxes &boxes)
{
    // Each recorded box becomes one object; "critical" is true only when the box used the Critical
    // icon, so a warning with the same text would not pass the checks.
    QJsonArray out;
    for (const TShownBox &box : boxes.Boxes)
        out.append(QJsonObject{
            {"caption", box.Caption}, {"text", box.Text}, {"critical", box.Icon == QMessageBox::Critical}});
    return out;
}

std::filesystem::path FsPath(const QString &path)
{
    // Goes through QFile::encodeName so the path's bytes match what the file system calls in the
    // window receive.
    return QFile::encodeName(path).toStdString();
}

QJsonArray StoredJson(const QString &path)
{
    // Whatever StoredNames reads back from the file, as a JSON string array for the parent to
    // compare.
    return QJsonArray::fromStringList(QStrings(StoredNames(FsPath(path))));
}

int Report(const QJsonObject &result, int code = 0)
{
    // The child's whole result is one compact JSON object on stdout; it is flushed here because
    // the parent reads stdout only after the child exits. The code is passed through so callers
    // can write return Report(...).
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fflush(stdout);
    return code;
}

QString FindIp()
{
    // PATH is searched first, then the usual system directories, because ip often lives in an sbin
    // directory missing from a user's PATH.
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return ip;
}

QString Ip(const QStringList &args)
{
    // Empty on success; otherwise "ip <args>: <stderr>". A run that fails to start, takes over 30
    // s, crashes or exits non-zero all count as failure.
    QProcess ip;
    ip.start(FindIp(), args);
    if (!ip.waitForFinished(30000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QStringLiteral("ip %1: %2")
            .arg(args.join(' '), QString::fromLocal8Bit(ip.readAllStandardError()));
    return {};
}

// ---- The scenarios, each in a child of its own ----

// The file can't be written at the first close; made writable again, the next close saves.
int SaveScenario(const QString &dir, const QString &kind)
{
    // The mounts below are made in a private mount namespace, so they end with this child and the
    // parent never sees them.
    QJsonObject out;
    if (const QString why = EnterMountNamespace(); !why.isEmpty())
        return Report({{"setup_failed", why}});
    const QString mountPoint = dir + QStringLiteral("/settings");
    const QByteArray target = QFile::encodeName(mountPoint);
    const QString path = mountPoint + u'/' + FileName;
    const QString filler = mountPoint + QStringLiteral("/filler");
    if (!QDir().mkpath(mountPoint))
        return Report({{"setup_failed", "mkdir"}});
    // "full" mounts a 64 KiB tmpfs over the directory, writes the settings file into it, then
    // fills the remaining space so a later save has no room.
    if (kind == "full") {
        if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            return Report({{"setup_failed", Errno("mount tmpfs")}});
        if (!WriteFile(path, ThreeComputers))
            return Report({{"setup_failed", "writing the settings file"}});
        QFile fill(filler);
        if (!fill.open(QIODevice::WriteOnly))
            return Report({{"setup_failed", "opening the filler"}});
        const QByteArray block(4096, 'f');
        // Stops at the first short write or failed flush, which is when the tmpfs has run out of
        // space.
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    } else {
        // The file is written before the mount because afterwards the directory is read-only.
        // Binding the directory onto itself and then remounting that bind read-only takes two
        // calls, since read-only is ignored on the first bind.
        if (!WriteFile(path, ThreeComputers))
            return Report({{"setup_failed", "writing the settings file"}});
        if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return Report({{"setup_failed", Errno("read-only bind mount")}});
    }
    // Snapshot for checking that the failed first close left the file byte for byte as it was.
    const QByteArray original = ReadFile(path);

    // QApplication keeps references to argc and argv, so both must outlive app; they are locals of
    // this function for that reason.
    int argc = 1;
    char name[] = "tst_windowfaults";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Shared with the form, which records its message boxes here, while this function reads them
    // for the report.
    const auto boxes = std::make_shared<TRecordingBoxes>();
    // The save cases never wake; a sender that sends nothing stands in for the client.
    TForm1 form([] { return std::make_unique<TRecordingSender>(); }, boxes, [path] { return FsPath(path); });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return Report({{"setup_failed", "window not exposed"}});
    // The test expects two rows after this, and later Bravo and Charlie stored.
    auto *const list = form.findChild<TComputerListBox *>(QStringLiteral("ListBox1"));
    ClickRow(list, 0);
    form.findChild<QPushButton *>(QStringLiteral("Button4"))->click();

    // Runs once exec below has started the event loop, so both closes happen inside the loop. The
    // first close is expected to be refused with the window still shown; after the fault is
    // removed, the second close is expected to succeed and end the loop with exit code 0.
    QTimer::singleShot(0, &form, [&] {
        out["closed_first"] = form.close();
        out["visible_after_first"] = form.isVisible();
        out["boxes_after_first"] = BoxesJson(*boxes);
        out["file_intact_after_first"] = ReadFile(path) == original;
        out["rows_after_first"] = list->Count();
        // Anything besides the settings file and the filler, such as a leftover partial file from
        // the failed save, is reported; the test expects none.
        QStringList left = QDir(mountPoint).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll(FileName);
        left.removeAll(QStringLiteral("filler"));
        out["left_behind"] = QJsonArray::fromStringList(left);

        // Removing the filler frees the tmpfs; unmounting the read-only bind exposes the same
        // directory underneath, which is writable.
        const bool writable = kind == "full" ? QFile::remove(filler) : ::umount(target.constData()) == 0;
        out["made_writable"] = writable;
        out["closed_second"] = form.close();
    });
    // A window that never closes ends the loop, not the test run.
    QTimer::singleShot(60000, &app, [&] {
        out["timed_out"] = true;
        QApplication::exit(3);
    });
    // The loop's exit code is also the child's exit code, and the parent checks it as exit_code.
    const int code = QApplication::exec();
    out["exec"] = code;
    out["boxes"] = BoxesJson(*boxes);
    out["stored"] = StoredJson(path);
    return Report(out, code);
}

// Sends fail while only a loopback that is down exists; once the namespace has a route, the next
// wake sends again.
int SendScenario(const QString &dir)
{
    // A fresh network namespace has only a loopback interface, and it is down, so sends are
    // expected to fail with error 101, network unreachable.
    QJsonObject out;
    if (::unshare(CLONE_NEWNET) != 0)
        return Report({{"setup_failed", Errno("unshare(CLONE_NEWNET)")}});
    // A non-empty answer is reported as "refused", which SCENARIO_GUARD turns into a failure
    // rather than a skip.
    if (const std::string why = BroadcastRefusal(); !why.empty())
        return Report({{"refused", QString::fromStdString(why)}});
    const QString path = dir + u'/' + FileName;
    if (!WriteFile(path, ThreeComputers))
        return Report({{"setup_failed", "writing the settings file"}});

    int argc = 1;
    char name[] = "tst_windowfaults";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // The real client, with every send asked of it counted.
    std::unique_ptr<TIdUDPClient> client;
    // Filled when the form asks the factory for a sender; calls() below reads it, so it works only
    // after that request.
    std::shared_ptr<const TSendLog> sends;
    const auto boxes = std::make_shared<TRecordingBoxes>();
    TForm1 form(
        [&client, &sends] {
            client = std::make_unique<TIdUDPClient>();
            auto sender = std::make_unique<TRecordingSender>();
            sender->ForwardTo(*client);
            sends = sender->Log();
            return sender;
        },
        boxes, [path] { return FsPath(path); });
    const auto calls = [&sends] { return sends->Attempts; };
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return Report({{"setup_failed", "window not exposed"}});
    auto *const list = form.findChild<TComputerListBox *>(QStringLiteral("ListBox1"));
    auto *const wake = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    ClickRow(list, 1);

    // The attempt count after each of the three wakes; the test expects 1, 2, 5, with one box for
    // each failed wake and none for the third.
    QJsonArray callsAfter;
    wake->click();
    callsAfter.append(calls());
    out["boxes_after_first"] = boxes->Boxes.size();
    wake->click();
    callsAfter.append(calls());
    out["boxes_after_second"] = boxes->Boxes.size();

    // A route out of this namespace's own loopback, and a receiver on it.
    if (const QString why = Ip({"link", "set", "lo", "up"}); !why.isEmpty())
        return Report({{"setup_failed", why}});
    if (const QString why = Ip({"route", "add", "default", "dev", "lo"}); !why.isEmpty())
        return Report({{"setup_failed", why}});
    // Bound to every address on the Wake-on-LAN port only after the two failing wakes and before
    // the third, so it can only queue packets from the third wake.
    const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(WakeOnLanPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (receiver < 0 || ::bind(receiver, reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
        return Report({{"setup_failed", Errno("receiver")}});
    wake->click();
    callsAfter.append(calls());
    out["boxes_after_third"] = boxes->Boxes.size();

    int received = 0;
    bool packetsRight = true;
    // Row 1 is Bravo, so each packet should match the magic packet built from Bravo's address; the
    // comparison is made in hex.
    const QByteArray expected = Hex(BuildMagicPacket(FromHex("02B0B0B0B0B0")));
    pollfd p{receiver, POLLIN, 0};
    // Drains the socket until one second passes with nothing new. Every datagram is counted, and
    // packetsRight stays true only if all of them match.
    while (::poll(&p, 1, 1000) == 1) {
        QByteArray buffer(2048, '\0');
        const ssize_t n = ::recv(receiver, buffer.data(), static_cast<size_t>(buffer.size()), 0);
        if (n < 0)
            break;
        ++received;
        packetsRight = packetsRight && buffer.left(n).toHex() == expected;
    }
    ::close(receiver);
    out["calls"] = callsAfter;
    out["boxes"] = BoxesJson(*boxes);
    out["received"] = received;
    out["packets_right"] = packetsRight;
    out["rows"] = list->Count();
    out["closed"] = form.close();
    // The send case never changes the list, so the file should still hold exactly what was
    // written.
    out["file_untouched"] = ReadFile(path) == ThreeComputers;
    return Report(out);
}

} // namespace

// Each slot runs one scenario in a child process and checks the JSON that the child reports.
class TestWindowFaults : public QObject
{
    Q_OBJECT

private slots:
    void saveFailureAtCloseThenWritable_data();
    void saveFailureAtCloseThenWritable();
    void sendFailureThenSendsAgain();

private:
    QJsonObject RunScenario(const QStringList &args);
};

// Starts this same executable in scenario mode and waits up to 240 s, killing the child after
// that. Parsing starts at the first '{' so any earlier output is skipped. With no object, the exit
// code and the last 2000 characters of stderr go into "failed"; a crashed child reports exit_code
// -1.
QJsonObject TestWindowFaults::RunScenario(const QStringList &args)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{ScenarioFlag} + args);
    if (!child.waitForFinished(240000)) {
        child.kill();
        child.waitForFinished();
        return {{"failed", "the scenario did not finish"}};
    }
    const QByteArray out = child.readAllStandardOutput();
    const QJsonObject result = QJsonDocument::fromJson(out.mid(out.indexOf('{'))).object();
    if (result.isEmpty())
        return {{"failed", QStringLiteral("no result (exit %1): %2")
                               .arg(child.exitCode())
                               .arg(QString::fromLocal8Bit(child.readAllStandardError()).right(2000))}};
    QJsonObject withExit = result;
    withExit["exit_code"] = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return withExit;
}

// A child that gave no result fails the test, a namespace that could not be set up (often for lack
// of privilege) skips it, and a refused broadcast fails it.
#define SCENARIO_GUARD(result)                                                                               \
    do {                                                                                                     \
        QVERIFY2(!(result).contains("failed"), qPrintable((result)["failed"].toString()));                   \
        if ((result).contains("setup_failed"))                                                               \
            QSKIP(qPrintable("cannot set up the namespace: " + (result)["setup_failed"].toString()));        \
        QVERIFY2(!(result).contains("refused"), qPrintable((result)["refused"].toString()));                 \
    } while (false)

// One row per way of making the save fail; the string is passed to the child as the scenario's
// kind.
void TestWindowFaults::saveFailureAtCloseThenWritable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("full file system") << "full";
    QTest::addRow("read-only mount") << "readonly";
}

void TestWindowFaults::saveFailureAtCloseThenWritable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QJsonObject r = RunScenario({"save", kind, dir.path()});
    SCENARIO_GUARD(r);

    // The child received this same directory, so the path shown in its box should equal this one.
    const QString path = dir.path() + QStringLiteral("/settings/") + FileName;
    QCOMPARE(r["closed_first"].toBool(), false);
    QCOMPARE(r["visible_after_first"].toBool(), true);
    QCOMPARE(r["rows_after_first"].toInt(), 2);
    QCOMPARE(r["file_intact_after_first"].toBool(), true);
    QCOMPARE(r["left_behind"].toArray(), QJsonArray());
    const QJsonArray first = r["boxes_after_first"].toArray();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0]["caption"].toString(), QStringLiteral("Pellmora"));
    QCOMPARE(first[0]["text"].toString(), path + QStringLiteral(" に書き込めません."));
    QVERIFY(first[0]["critical"].toBool());

    QVERIFY(r["made_writable"].toBool());
    QCOMPARE(r["closed_second"].toBool(), true);
    QCOMPARE(r["boxes"].toArray().size(), 1);
    QCOMPARE(r["stored"].toArray(), (QJsonArray{"Bravo", "Charlie"}));
    QVERIFY(!r.contains("timed_out"));
    QCOMPARE(r["exec"].toInt(), 0);
    QCOMPARE(r["exit_code"].toInt(), 0);
}

void TestWindowFaults::sendFailureThenSendsAgain()
{
    // Without ip the child could not add the route, so the test is skipped before any child is
    // started.
    if (FindIp().isEmpty())
        QSKIP("no ip program to give the namespace a route with");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QJsonObject r = RunScenario({"send", dir.path()});
    SCENARIO_GUARD(r);

    // Each wake tries again: one failed send each time, then three that go through.
    QCOMPARE(r["calls"].toArray(), (QJsonArray{1, 2, 5}));
    QCOMPARE(r["boxes_after_first"].toInt(), 1);
    QCOMPARE(r["boxes_after_second"].toInt(), 2);
    QCOMPARE(r["boxes_after_third"].toInt(), 2);
    for (const QJsonValue &box : r["boxes"].toArray()) {
        QCOMPARE(box["caption"].toString(), QStringLiteral("Pellmora"));
        QCOMPARE(box["text"].toString(), QStringLiteral("Socket Error # 101\r\nNetwork is unreachable."));
        QVERIFY(box["critical"].toBool());
    }
    QCOMPARE(r["received"].toInt(), 3);
    QVERIFY(r["packets_right"].toBool());
    QCOMPARE(r["rows"].toInt(), 3);
    QVERIFY(r["closed"].toBool());
    QVERIFY(r["file_untouched"].toBool());
    QCOMPARE(r["exit_code"].toInt(), 0);
}

int main(int argc, char **argv)
{
    // A save child gets exactly five arguments (program, flag, "save", kind, dir) and a send child
    // gets four; any other shape is reported as failed with exit code 2.
    if (argc >= 3 && std::strcmp(argv[1], ScenarioFlag) == 0) {
        const QString scenario = QString::fromLocal8Bit(argv[2]);
        if (scenario == "save" && argc == 5)
            return SaveScenario(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[3]));
        if (scenario == "send" && argc == 4)
            return SendScenario(QString::fromLocal8Bit(argv[3]));
        return Report({{"failed", "unknown scenario"}}, 2);
    }
    // The test runner needs only QCoreApplication; each child builds its own QApplication inside
    // the scenario.
    QCoreApplication app(argc, argv);
    TestWindowFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfaults.moc"
