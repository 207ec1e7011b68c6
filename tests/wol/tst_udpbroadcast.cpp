// Broadcasts to 255.255.255.255 through the real client. Each case runs this program again under
// `unshare --net`, so every datagram stays in namespaces that vanish with that child process: its
// own (the sender's) and a second one it makes for the receiving end of its veth pairs.

#include "DatagramReceiver.h"
#include "core/ComputerList.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Main runs one scenario instead of the Qt tests when it sees this argument; the test passes it
// followed by the row's data tag, so argv[2] carries the scenario name.
const char ScenarioFlag[] = "--netns-scenario";

// Searches PATH first, then the usual system directories for a PATH that leaves sbin out. An empty
// result makes the test skip rather than fail.
QString FindIp()
{
    QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return ip;
}

// ---- The child, inside its own network namespace ----

struct SetupFailed
{
    // Carried to the parent as "setup_failed", which skips the test instead of failing it.
    QString reason;
};

// Switches this thread into a namespace and back at the end of the scope; sockets made meanwhile
// stay in it for good.
class TInNamespace
{
public:
    // The constructor throws before FBack is set to any use, so a failed switch never runs the
    // destructor's switch back.
    TInNamespace(int into, int back) : FBack(back)
    {
        if (::setns(into, CLONE_NEWNET) != 0)
            throw SetupFailed{QStringLiteral("setns: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    }
    // Restores the thread so `ip` calls after the scope act on the sender's namespace again.
    ~TInNamespace() { ::setns(FBack, CLONE_NEWNET); }
    TInNamespace(const TInNamespace &) = delete;
    TInNamespace &operator=(const TInNamespace &) = delete;

private:
    // A descriptor the caller opened and keeps open; this class neither owns nor closes it.
    const int FBack;
};

// `ip` in the namespace this thread is in now.
void Ip(const QStringList &args)
{
    QProcess ip;
    ip.start(FindIp(), args);
    // Times out after 30 seconds. A timeout, a crash and a non-zero exit all fail alike, with the
    // arguments, Qt's error text and ip's stderr in the reason.
    if (!ip.waitForFinished(30000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        throw SetupFailed{
            QStringLiteral("ip %1: %2 %3")
                .arg(args.join(' '), ip.errorString(), QString::fromLocal8Bit(ip.readAllStandardError()))
                .trimmed()};
}

int OpenOwnNamespace()
{
    // Opened while the thread is in the namespace to be named later. The descriptor is passed to
    // setns or to `ip ... netns /proc/<pid>/fd/<n>`, and stays open until the child process exits.
    const int fd = ::open("/proc/self/ns/net", O_RDONLY);
    if (fd < 0)
        throw SetupFailed{
            QStringLiteral("open /proc/self/ns/net: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    return fd;
}

// Nothing may be sent unless this process sits in a namespace of its own with nothing but loopback.
QString NotAFreshNamespace()
{
    // An unreadable link gives an empty target, which counts as a refusal like sharing process 1's
    // namespace.
    const QString own = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"));
    const QString init = QFile::symLinkTarget(QStringLiteral("/proc/1/ns/net"));
    if (own.isEmpty() || own == init)
        return QStringLiteral("running in the namespace of process 1 (%1)").arg(own);
    struct if_nameindex *names = ::if_nameindex();
    if (!names)
        return QStringLiteral("cannot list the interfaces");
    QStringList found;
    for (const struct if_nameindex *n = names; n->if_index != 0; ++n)
        found << QString::fromLocal8Bit(n->if_name);
    ::if_freenameindex(names);
    // Must be exactly the one name "lo"; any extra interface, even one that is down, refuses.
    if (found != QStringList{"lo"})
        return QStringLiteral("interfaces other than loopback: %1").arg(found.join(' '));
    return {};
}

// Counts the sends the wake asks for, whether or not they go through.
class TCountingSender : public IDatagramSender
{
public:
    explicit TCountingSender(IDatagramSender &inner) : FInner(inner) {}
    void Send(const QString &host, std::uint16_t port, const QByteArray &payload) override
    {
        // Counted before forwarding, so a send that throws still adds to send_calls.
        ++Calls;
        FInner.Send(host, port, payload);
    }
    int Calls = 0;

private:
    IDatagramSender &FInner;
};

const QByteArray MacA = QByteArray::fromHex("02a0a0a0a0a0");
const QByteArray MacB = QByteArray::fromHex("02b0b0b0b0b0");
const QByteArray MacC = QByteArray::fromHex("02c0c0c0c0c0");

// Compares the whole payload with each MAC's magic packet; anything else becomes '?'.
QChar Label(const QByteArray &payload)
{
    if (payload == BuildMagicPacket(MacA))
        return 'A';
    if (payload == BuildMagicPacket(MacB))
        return 'B';
    if (payload == BuildMagicPacket(MacC))
        return 'C';
    return '?';
}

// Whether the system has a route for the limited broadcast; connect() looks it up, sends nothing.
int BroadcastRouteError()
{
    // SO_BROADCAST is set because Linux refuses connect() to a broadcast address without it
    // (EACCES). Only a routing failure is then left to show.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(WakeOnLanPort);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    // 0 when a route exists, else errno; the table expects 0 only for "default route" and
    // ENETUNREACH otherwise.
    const int error = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// Veth pairs "pmw<2k>" (here) and "pmw<2k+1>" (in peer), on 10.231.k.0/24.
void AddPair(int k, int peer, int here, bool upHere)
{
    const QString near = QStringLiteral("pmw%1").arg(2 * k), far = QStringLiteral("pmw%1").arg(2 * k + 1);
    // The far end is created straight inside the peer namespace, named through this process's open
    // descriptor for it.
    Ip({"link", "add", near, "type", "veth", "peer", "name", far, "netns",
        QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(peer)});
    Ip({"address", "add", QStringLiteral("10.231.%1.1/24").arg(k), "dev", near});
    // When false, the near end keeps its address but stays down, as the "interface down" scenario
    // needs.
    if (upHere)
        Ip({"link", "set", near, "up"});
    TInNamespace inPeer(peer, here);
    Ip({"address", "add", QStringLiteral("10.231.%1.2/24").arg(k), "dev", far});
    Ip({"link", "set", far, "up"});
}

QJsonObject RunScenario(const QString &scenario)
{
    if (const QString why = NotAFreshNamespace(); !why.isEmpty())
        return {{"refused", why}};

    // The order matters. The sender's descriptor is taken before unshare moves this thread, and
    // the peer's right after. Loopback is raised in the peer, then the thread returns to raise it
    // in its own namespace.
    const int here = OpenOwnNamespace();
    if (::unshare(CLONE_NEWNET) != 0)
        throw SetupFailed{QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    const int peer = OpenOwnNamespace();
    Ip({"link", "set", "lo", "up"});
    if (::setns(here, CLONE_NEWNET) != 0)
        throw SetupFailed{QStringLiteral("setns: %1").arg(QString::fromLocal8Bit(strerror(errno)))};
    Ip({"link", "set", "lo", "up"});

    if (scenario == "default route") {
        AddPair(0, peer, here, true);
        Ip({"route", "add", "default", "dev", "pmw0"});
    } else if (scenario == "no default route") {
        AddPair(0, peer, here, true);
        AddPair(1, peer, here, true);
    } else if (scenario == "interface down") {
        AddPair(0, peer, here, false);
    } else if (scenario != "loopback only") {
        return {{"refused", "unknown scenario " + scenario}};
    }

    std::map<int, QString> peerInterfaces;
    std::optional<TDatagramReceiver> atPeer;
    {
        // The peer's receiver socket is made inside this scope, so it stays in the peer.
        // if_nametoindex gives 0 for a missing name, such as pmw3 when only one pair exists, and
        // that name is left out of the map.
        TInNamespace inPeer(peer, here);
        atPeer.emplace(INADDR_ANY, WakeOnLanPort);
        for (const char *name : {"pmw1", "pmw3"})
            if (const unsigned index = ::if_nametoindex(name))
                peerInterfaces[static_cast<int>(index)] = QString::fromLatin1(name);
    }
    // Counts broadcasts that come back inside the sender's own namespace.
    TDatagramReceiver atSender(INADDR_ANY, WakeOnLanPort);
    if (!atPeer->Valid() || !atSender.Valid())
        throw SetupFailed{QStringLiteral("cannot bind the receivers")};

    QJsonObject result;
    result["route_error"] = BroadcastRouteError();

    TMemoryComputerList list;
    list.Add("A", MacA, true);
    // B is unselected, so a working wake sends six datagrams: three for A, then three for C.
    list.Add("B", MacB, false);
    list.Add("C", MacC, true);
    TIdUDPClient client;
    TCountingSender counting(client);
    try {
        WakeSelectedComputers(list, counting);
        // An empty string here means the wake raised no socket error.
        result["error"] = QString();
    } catch (const EIdSocketError &e) {
        result["error"] = e.Message();
    }
    result["send_calls"] = counting.Calls;

    std::map<QString, QString> perInterface;
    // Waits 3 seconds for the first datagram and 300 ms for each later one; the first timeout ends
    // the loop. An arrival index outside the map is filed under "?".
    for (int wait = 3000; auto d = atPeer->Receive(wait); wait = 300) {
        const auto name = peerInterfaces.find(d->interfaceIndex);
        perInterface[name == peerInterfaces.end() ? QStringLiteral("?") : name->second] += Label(d->payload);
    }
    QStringList received;
    // std::map orders by name, giving for example "pmw1:AAACCC pmw3:AAACCC".
    for (const auto &[name, labels] : perInterface)
        received << name + ':' + labels;
    result["received"] = received.join(' ');

    int atSenderCount = 0;
    while (atSender.Receive(300))
        ++atSenderCount;
    result["received_in_sender_namespace"] = atSenderCount;
    return result;
}

int ScenarioMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QJsonObject result;
    try {
        result = RunScenario(QString::fromLocal8Bit(argv[2]));
    } catch (const SetupFailed &e) {
        result = {{"setup_failed", e.reason}};
    }
    // One compact JSON object on stdout is the whole report. The exit code is always 0, so the
    // parent learns the outcome only from the JSON.
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}

} // namespace

class TestUdpBroadcast : public QObject
{
    Q_OBJECT

private slots:
    void wakeInOwnNamespace_data();
    void wakeInOwnNamespace();
};

void TestUdpBroadcast::wakeInOwnNamespace_data()
{
    QTest::addColumn<int>("routeError");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("sendCalls");
    QTest::addColumn<QString>("received");

    const QString unreachable = QStringLiteral("Socket Error # 101\r\nNetwork is unreachable.");
    QTest::addRow("default route") << 0 << "" << 6 << "pmw1:AAACCC";
    QTest::addRow("no default route") << ENETUNREACH << "" << 6 << "pmw1:AAACCC pmw3:AAACCC";
    // A failing wake stops at its first send, so send_calls is 1 and nothing arrives.
    QTest::addRow("loopback only") << ENETUNREACH << unreachable << 1 << "";
    QTest::addRow("interface down") << ENETUNREACH << unreachable << 1 << "";
}

void TestUdpBroadcast::wakeInOwnNamespace()
{
    QFETCH(int, routeError);
    QFETCH(QString, error);
    QFETCH(int, sendCalls);
    QFETCH(QString, received);

    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        QSKIP("no unshare program to make a network namespace with");
    if (FindIp().isEmpty())
        QSKIP("no ip program to set up the namespace's interfaces with");

    QProcess child;
    // Reruns this same executable in a new network namespace. The data tag becomes the scenario,
    // so row names must match the strings RunScenario checks.
    child.start(unshare, {"--net", "--", QCoreApplication::applicationFilePath(), ScenarioFlag,
                          QString::fromLatin1(QTest::currentDataTag())});
    // After 2 minutes the child is killed and reaped before the test fails.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        QFAIL("the namespace child did not finish");
    }
    const QByteArray out = child.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    const QJsonObject result = QJsonDocument::fromJson(out).object();
    if (result.isEmpty()) {
        // No JSON together with unshare's own complaint means namespaces are unavailable here, so
        // the test skips. Any other empty output fails, with the child's stderr shown.
        if (errors.startsWith("unshare:"))
            QSKIP(qPrintable("cannot make a network namespace: " + errors.trimmed()));
        QFAIL(qPrintable("no result from the namespace child: " + errors));
    }
    if (result.contains("setup_failed"))
        QSKIP(qPrintable("cannot set up the namespace: " + result["setup_failed"].toString()));
    QVERIFY2(!result.contains("refused"), qPrintable(result["refused"].toString()));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(errors));

    QCOMPARE(result["route_error"].toInt(), routeError);
    QCOMPARE(result["error"].toString(), error);
    QCOMPARE(result["send_calls"].toInt(), sendCalls);
    QCOMPARE(result["received"].toString(), received);
    // Only failing rows check that nothing looped back into the sender's namespace.
    if (!error.isEmpty())
        QCOMPARE(result["received_in_sender_namespace"].toInt(), 0);
}

int main(int argc, char **argv)
{
    // Exactly the flag plus one scenario name selects the child path; anything else runs the Qt
    // tests.
    if (argc == 3 && std::strcmp(argv[1], ScenarioFlag) == 0)
        return ScenarioMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestUdpBroadcast test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_udpbroadcast.moc"
