/*
 * Builds the same benchmark computer lists on every run. Each index i is hashed by Mix, and that
 * hash chooses a naming style and the entries from the word pools. The MAC address combines a
 * vendor prefix chosen by the hash with the low bits of i. FillBenchList appends such computers to
 * any IComputerList. WriteBenchSettings saves them through the program's own SaveComputers and
 * returns the bytes it wrote, and BenchDirectory chooses where these files go.
 */
#include "bench/BenchData.h"

#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace {

// A small fixed generator: the lists must not change between runs or machines.
std::uint32_t Mix(std::uint32_t x)
{
    // Alternating xor-shifts and multiplies spread each input bit across the output, so
    // neighbouring indices get unrelated hashes. Unsigned arithmetic wraps, so the result is the
    // same on every platform.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

const char *const FamilyNames[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村"};
const char *const JapaneseKinds[] = {"のノートPC", "のデスクトップ", "の検証機", "の自宅PC"};
const char *const Departments[] = {"経理部", "営業部", "開発部", "総務部", "会議室", "受付"};
const char *const Roles[] = {"build-server", "nas", "media-pc", "workstation", "lab-node", "printer-host"};
const char *const Sites[] = {"tokyo", "osaka", "berlin", "austin", "office", "home"};

// r % N keeps the index in range for any r. Callers shift r by different amounts so that one hash
// picks from several pools using different bits.
template <typename T, std::size_t N> const T &Pick(const T (&pool)[N], std::uint32_t r)
{
    return pool[r % N];
}

// text padded on the left with zeros to width characters (ASCII text only).
std::string ZeroPadded(const std::string &text, std::size_t width)
{
    // Longer text comes back whole and is never cut, so ZeroPadded("1234", 3) gives "1234".
    return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

std::string Upper(std::string text)
{
    // The cast to unsigned char keeps UTF-8 bytes above 127 from reaching toupper as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// value in base 36, upper-case digits.
std::string Base36(std::uint32_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    // A do-while loop makes 0 give "0" rather than an empty string. For example, 71 gives 'Z' (71
    // % 36 = 35), then 1, so the result is "1Z".
    do {
        text.insert(text.begin(), Digits[value % 36]);
        value /= 36;
    } while (value != 0);
    return text;
}

} // namespace

std::string BenchComputerName(int i)
{
    const std::uint32_t r = Mix(static_cast<std::uint32_t>(i));
    // The index keeps names unique; people number their machines anyway.
    const std::string number = std::to_string(i + 1);
    // Cases 0 and 1 use the Japanese pools, so two styles of the six are Japanese. For example,
    // case 1 with i = 4 gives a department name followed by "-005".
    switch (r % 6) {
    case 0:
        return std::string(Pick(FamilyNames, r >> 3)) + Pick(JapaneseKinds, r >> 7) + number;
    case 1:
        return std::string(Pick(Departments, r >> 3)) + '-' + ZeroPadded(number, 3);
    case 2:
        // r >> 4 has at most six base-36 digits, so padding to 7 and taking 15 characters always
        // yields "DESKTOP-" plus exactly seven digits before the number.
        return ("DESKTOP-" + ZeroPadded(Base36(r >> 4), 7)).substr(0, 15) + number;
    case 3:
        return std::string(Pick(Roles, r >> 3)) + '-' + Pick(Sites, r >> 7) + '-' + ZeroPadded(number, 2);
    case 4:
        return "pc" + ZeroPadded(number, 4);
    default:
        return Upper(Pick(Sites, r >> 3)) + " Laptop " + number;
    }
}

TBytes BenchMacAddress(int i)
{
    // Vendor prefixes of common network cards, then the index.
    static const std::uint32_t Vendors[] = {0x001B21, 0x3CECEF, 0xA4BB6D, 0x00D861};
    const auto n = static_cast<std::uint32_t>(i);
    const std::uint32_t vendor = Vendors[Mix(n) % std::size(Vendors)];
    const auto byte = [](std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    // The last three bytes are i's low 24 bits, high byte first, so i = 258 ends in 00:01:02.
    return {byte(vendor >> 16), byte(vendor >> 8), byte(vendor), byte(n >> 16), byte(n >> 8), byte(n)};
}

void FillBenchList(IComputerList &list, int count)
{
    for (int i = 0; i < count; ++i) {
        auto info = std::make_unique<TComputerInfo>();
        info->ComputerName = BenchComputerName(i);
        info->MacAddress = BenchMacAddress(i);
        // The name is copied first because info is moved in the same call, and the order in which
        // arguments are evaluated is unspecified.
        const std::string text = info->ComputerName;
        list.Append(text, std::move(info));
    }
}

std::string WriteBenchSettings(const std::filesystem::path &path, int count)
{
    std::error_code error;
    // A missing file is no error here, since the error_code overload reports failures instead of
    // throwing.
    std::filesystem::remove(path, error);
    TMemoryComputerList list;
    FillBenchList(list, count);
    SaveComputers(list, path);
    return ReadFile(path);
}

std::filesystem::path BenchDirectory()
{
    const char *const dir = std::getenv("PELLMORA_BENCH_DIR");
    // An empty variable counts as unset.
    if (dir && *dir)
        return dir;
    return std::filesystem::temp_directory_path();
}
