// Load, save and wake through the window's own code, each beside the plain system work it can't
// go below. bench/run turns the pairs into ratios.

#include "bench/BenchData.h"
#include "qt/common/MessageBoxes.h"
#include "qt/mainwindow/ComputerListBox.h"
#include "qt/mainwindow/PellmoraUnit1.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "wol/UdpClient.h"
#include "wol/WakeOnLan.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

class TNoSender : public IDatagramSender
{
public:
    void Send(const std::string &, std::uint16_t, const TBytes &) override {}
};

// Any box would stop the run: count them and let bench/run refuse the figures.
class TFailingBoxes : public IMessageBoxes
{
public:
    void Show(QWidget *, const QString &, const QString &text, QMessageBox::Icon, bool) override
    {
        qWarning("message box: %s", qPrintable(text));
        ++Shown;
    }
    int Shown = 0;
};

std::filesystem::path BenchFile(const std::string &name)
{
    return BenchDirectory() / name;
}

// A shown main window whose settings path the benchmark sets.
struct TBenchWindow
{
    explicit TBenchWindow(const TForm1::UdpClientFactory &makeClient =
                              [] { return std::make_unique<TNoSender>(); })
        : Boxes(std::make_shared<TFailingBoxes>()),
          Form(CreateForm1(makeClient, Boxes, [this] { return Path; })),
          List(Form->findChild<TComputerListBox *>(QStringLiteral("ListBox1")))
    {
        Form->show();
        QApplication::processEvents();
    }
    ~TBenchWindow() { delete Form; }
    TBenchWindow(const TBenchWindow &) = delete;
    TBenchWindow &operator=(const TBenchWindow &) = delete;

    void Load(const std::filesystem::path &path)
    {
        Path = path;
        Form->LoadSettingActionExecute();
    }

    std::filesystem::path Path = BenchFile("absent.INI");
    const std::shared_ptr<TFailingBoxes> Boxes;
    TForm1 *const Form;
    TComputerListBox *const List;
};

std::filesystem::path SettingsFor(int count)
{
    const std::filesystem::path path = BenchFile("load-" + std::to_string(count) + ".INI");
    WriteBenchSettings(path, count);
    return path;
}

void CheckCount(benchmark::State &state, const TBenchWindow &window, int expected)
{
    if (window.List->Count() != expected || window.Boxes->Shown != 0)
        state.SkipWithError("the list does not hold what was loaded");
}

// --- Load ---------------------------------------------------------------------------------------

void BM_Load(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path path = SettingsFor(count);
    TBenchWindow window;
    for (auto _ : state) {
        window.Load(path);
        state.PauseTiming();
        CheckCount(state, window, count);
        window.List->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The load, then the event loop until the list has laid out and painted its rows: what the user
// waits for at start-up.
void BM_LoadAndShow(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path path = SettingsFor(count);
    TBenchWindow window;
    for (auto _ : state) {
        window.Load(path);
        QApplication::processEvents();
        state.PauseTiming();
        CheckCount(state, window, count);
        window.List->clear();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The floor: the same file read and split into lines, nothing more.
void BM_LoadFloor(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = SettingsFor(count).string();
    std::vector<char> bytes;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        bytes.clear();
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        ::close(fd);
        std::vector<std::string_view> lines;
        const std::string_view text(bytes.data(), bytes.size());
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string_view::npos)
                nl = text.size();
            lines.push_back(text.substr(pos, nl - pos));
            pos = nl + 1;
        }
        benchmark::DoNotOptimize(lines.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// --- Save ---------------------------------------------------------------------------------------

// Saving over a file that holds the same list, as a close after a change does.
void BM_Save(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    TBenchWindow window;
    window.Load(SettingsFor(count));
    window.Path = BenchFile("save-" + std::to_string(count) + ".INI");
    std::filesystem::remove(window.Path);
    window.Form->SaveSettingActionExecute();
    for (auto _ : state)
        window.Form->SaveSettingActionExecute();
    if (window.Boxes->Shown != 0 || ReadFile(window.Path) != ReadFile(SettingsFor(count)))
        state.SkipWithError("the saved file differs from the loaded one");
    state.SetItemsProcessed(state.iterations() * count);
}

void SyncDirectory(const std::string &dir)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteAndSync(const std::string &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The floor, like with like: the save writes a new file, fsyncs it, renames it over the old one
// and fsyncs the directory, so this does the same with the same bytes.
void BM_SaveFloor(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string bytes = ReadFile(SettingsFor(count));
    const std::string dir = BenchDirectory().string();
    const std::string target = BenchFile("floor-" + std::to_string(count) + ".INI").string();
    const std::string temp = target + ".new";
    for (auto _ : state) {
        if (!WriteAndSync(temp, bytes) || ::rename(temp.c_str(), target.c_str()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        SyncDirectory(dir);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Only the bytes written and flushed, no replace: what the durable replace costs on top.
void BM_SaveFloorWriteOnly(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string bytes = ReadFile(SettingsFor(count));
    const std::string target = BenchFile("plain-" + std::to_string(count) + ".INI").string();
    for (auto _ : state) {
        if (!WriteAndSync(target, bytes)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Saving 1,000 rows in a folder that also holds names like the save's temporary files (links that
// lead nowhere, which no save removes), beside the same save in a folder of its own.
void BM_SaveBesideTemporaryNames(benchmark::State &state)
{
    const int names = static_cast<int>(state.range(0));
    const std::filesystem::path dir = BenchDirectory() / ("crowded-" + std::to_string(names));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < names; ++i) {
        if (::symlink("nowhere", (dir / (".pellmora.INI.new-x" + std::to_string(i))).c_str()) != 0) {
            state.SkipWithError("can't make the names");
            return;
        }
    }
    TMemoryComputerList list;
    FillBenchList(list, 1000);
    const std::filesystem::path file = dir / "pellmora.INI";
    for (auto _ : state)
        SaveComputers(list, file);
    state.SetItemsProcessed(state.iterations());
}

// --- Waking -------------------------------------------------------------------------------------

constexpr int WakeRows = 1000;
constexpr int DatagramsPerRow = 3;

// A UDP socket on 127.0.0.1 with room for every datagram of one wake.
class TLoopbackReceiver
{
public:
    TLoopbackReceiver() : FSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const int size = 32 << 20;
        if (::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~TLoopbackReceiver() { ::close(FSocket); }
    TLoopbackReceiver(const TLoopbackReceiver &) = delete;
    TLoopbackReceiver &operator=(const TLoopbackReceiver &) = delete;

    std::uint16_t Port() const { return FPort; }

    // Takes every datagram waiting; returns how many there were.
    int Drain()
    {
        char buffer[2048];
        int received = 0;
        while (::recv(FSocket, buffer, sizeof buffer, 0) >= 0)
            ++received;
        return received;
    }

private:
    const int FSocket;
    std::uint16_t FPort = 0;
};

// The real client, with every datagram sent to the loopback receiver instead of the broadcast
// address: nothing leaves this machine.
class TLoopbackClient : public IDatagramSender
{
public:
    explicit TLoopbackClient(std::uint16_t port) : FPort(port) {}
    // The wake's look at the interfaces is part of its cost.
    void StartWake() override { FClient.StartWake(); }
    void Send(const std::string &, std::uint16_t, const TBytes &payload) override
    {
        FClient.Send("127.0.0.1", FPort, payload);
    }

private:
    TIdUDPClient FClient;
    const std::uint16_t FPort;
};

void BM_Wake(benchmark::State &state)
{
    TLoopbackReceiver receiver;
    const std::filesystem::path path = SettingsFor(WakeRows);
    TBenchWindow window([&receiver] { return std::make_unique<TLoopbackClient>(receiver.Port()); });
    window.Load(path);
    window.List->selectAll();
    for (auto _ : state) {
        window.Form->WakeOnLanActionExecute();
        state.PauseTiming();
        if (receiver.Drain() != WakeRows * DatagramsPerRow)
            state.SkipWithError("the receiver did not get every datagram");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * WakeRows * DatagramsPerRow);
}

// The floor: the same datagrams from a bare sendto loop on a plain socket.
void BM_WakeFloor(benchmark::State &state)
{
    TLoopbackReceiver receiver;
    std::vector<TBytes> packets;
    for (int i = 0; i < WakeRows; ++i)
        packets.push_back(BuildMagicPacket(BenchMacAddress(i)));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(receiver.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        for (const TBytes &packet : packets) {
            for (int copy = 0; copy < DatagramsPerRow; ++copy)
                ::sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to),
                         sizeof to);
        }
        state.PauseTiming();
        if (receiver.Drain() != WakeRows * DatagramsPerRow)
            state.SkipWithError("the receiver did not get every datagram");
        state.ResumeTiming();
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * WakeRows * DatagramsPerRow);
}

// --- Names made to collide ------------------------------------------------------------------------

// 32,768 names "k" + 15 characters, each one of two: "a"/"b" (plain) or "^"/"~", which differ only
// in the bit that folds ASCII letters, so a hash that folds every byte that way puts them all in
// one bucket. As keys of one section, or as sections of one key each.
constexpr int NameCount = 32768;

std::string NameOf(int n, char zero, char one)
{
    std::string name = "k";
    for (int bit = 14; bit >= 0; --bit)
        name += (n >> bit & 1) ? one : zero;
    return name;
}

std::filesystem::path NamesFile(bool sections, bool colliding)
{
    const std::filesystem::path path = BenchFile(std::string("names-") + (sections ? "sections" : "keys") +
                                                 (colliding ? "-colliding" : "-plain") + ".INI");
    if (std::filesystem::exists(path))
        return path;
    const char zero = colliding ? '^' : 'a';
    const char one = colliding ? '~' : 'b';
    std::string text = sections ? "" : "[Names]\n";
    for (int n = 0; n < NameCount; ++n) {
        const std::string value = std::to_string(n);
        if (sections)
            text.append("[").append(NameOf(n, zero, one)).append("]\nkey=").append(value).append("\n");
        else
            text.append(NameOf(n, zero, one)).append("=").append(value).append("\n");
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Reads the file and looks every name up once. Arguments: 0 keys or 1 sections; 0 plain or 1
// colliding. bench/run prints each colliding kind beside its plain one.
void BM_IniNames(benchmark::State &state)
{
    const bool sections = state.range(0) != 0;
    const bool colliding = state.range(1) != 0;
    const std::filesystem::path path = NamesFile(sections, colliding);
    const char zero = colliding ? '^' : 'a';
    const char one = colliding ? '~' : 'b';
    for (auto _ : state) {
        const TIniFile ini(path);
        int found = 0;
        for (int n = 0; n < NameCount; ++n) {
            const std::string name = NameOf(n, zero, one);
            found +=
                !(sections ? ini.ReadString(name, "key", "") : ini.ReadString("Names", name, "")).empty();
        }
        if (found != NameCount)
            state.SkipWithError("a name was not found");
    }
}

void Sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_LoadAndShow)->Apply(Sizes);
BENCHMARK(BM_LoadFloor)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_SaveFloor)->Apply(Sizes);
BENCHMARK(BM_SaveFloorWriteOnly)->Apply(Sizes);
BENCHMARK(BM_SaveBesideTemporaryNames)->Arg(0)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IniNames)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wake)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WakeFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellmora"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
