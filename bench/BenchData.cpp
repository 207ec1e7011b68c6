#include "bench/BenchData.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <iterator>

namespace {

// A small fixed generator: the lists must not change between runs or machines.
std::uint32_t Mix(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

const char16_t *const FamilyNames[] = {u"佐藤", u"鈴木", u"高橋", u"田中",
                                       u"伊藤", u"渡辺", u"山本", u"中村"};
const char16_t *const JapaneseKinds[] = {u"のノートPC", u"のデスクトップ", u"の検証機", u"の自宅PC"};
const char16_t *const Departments[] = {u"経理部", u"営業部", u"開発部", u"総務部", u"会議室", u"受付"};
const char *const Roles[] = {"build-server", "nas", "media-pc", "workstation", "lab-node", "printer-host"};
const char *const Sites[] = {"tokyo", "osaka", "berlin", "austin", "office", "home"};

template <typename T, std::size_t N> const T &Pick(const T (&pool)[N], std::uint32_t r)
{
    return pool[r % N];
}

} // namespace

QString BenchComputerName(int i)
{
    const std::uint32_t r = Mix(static_cast<std::uint32_t>(i));
    // The index keeps names unique; people number their machines anyway.
    const QString number = QString::number(i + 1);
    switch (r % 6) {
    case 0:
        return QString::fromUtf16(Pick(FamilyNames, r >> 3)) +
               QString::fromUtf16(Pick(JapaneseKinds, r >> 7)) + number;
    case 1:
        return QString::fromUtf16(Pick(Departments, r >> 3)) + u'-' + number.rightJustified(3, u'0');
    case 2:
        return QStringLiteral("DESKTOP-%1").arg(r >> 4, 7, 36, QChar(u'0')).toUpper().left(15) + number;
    case 3:
        return QString::fromLatin1(Pick(Roles, r >> 3)) + u'-' + QString::fromLatin1(Pick(Sites, r >> 7)) +
               u'-' + number.rightJustified(2, u'0');
    case 4:
        return QStringLiteral("pc%1").arg(number.rightJustified(4, u'0'));
    default:
        return QString::fromLatin1(Pick(Sites, r >> 3)).toUpper() + QStringLiteral(" Laptop ") + number;
    }
}

QByteArray BenchMacAddress(int i)
{
    // Vendor prefixes of common network cards, then the index.
    static const std::uint32_t Vendors[] = {0x001B21, 0x3CECEF, 0xA4BB6D, 0x00D861};
    const auto n = static_cast<std::uint32_t>(i);
    const std::uint32_t vendor = Vendors[Mix(n) % std::size(Vendors)];
    QByteArray mac;
    mac.append(static_cast<char>(vendor >> 16 & 0xFF));
    mac.append(static_cast<char>(vendor >> 8 & 0xFF));
    mac.append(static_cast<char>(vendor & 0xFF));
    mac.append(static_cast<char>(n >> 16 & 0xFF));
    mac.append(static_cast<char>(n >> 8 & 0xFF));
    mac.append(static_cast<char>(n & 0xFF));
    return mac;
}

void FillBenchList(IComputerList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        info->ComputerName = BenchComputerName(i);
        info->MacAddress = BenchMacAddress(i);
        const QString text = info->ComputerName;
        list.Append(text, std::move(info));
    }
}

QByteArray WriteBenchSettings(const QString &path, int count)
{
    QFile::remove(path);
    TMemoryComputerList list;
    FillBenchList(list, count);
    SaveComputers(list, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString BenchDirectory()
{
    const QString dir = qEnvironmentVariable("PELLMORA_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}
