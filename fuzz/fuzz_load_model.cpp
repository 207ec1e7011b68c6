// The load against the INI model on arbitrary file bytes: the rows LoadComputers gives are exactly
// what TIniFile's ReadInteger and ReadString give for the same bytes, the count and every entry.

#include "FuzzSupport.h"
#include "core/ComputerList.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/MemoryFileStore.h"

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path file = "/fuzz/model.INI";
    TMemoryFileStore store;
    store.Put(file, std::string(reinterpret_cast<const char *>(data), size));

    TMemoryComputerList list;
    LoadComputers(list, file, store);

    const TIniFile ini(file, store);
    const int count = ini.ReadInteger("Settings", "ComputerCount", 0);
    // The load may stop short of a count far above the stored entries (LoadBound), never go past it.
    FUZZ_CHECK(list.Count() == std::max(count, 0) ||
                   (count > MinLoadBound && list.Count() >= MinLoadBound && list.Count() < count),
               "count %d read, %d rows loaded", count, list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const std::string section = "ComputerInfo" + std::to_string(i + 1);
        const TComputerInfo *info = list.Record(i);
        FUZZ_CHECK(info, "row %d has no record", i);
        const std::string name = ini.ReadString(section, "ComputerName", std::string());
        FUZZ_CHECK(info->ComputerName == name, "row %d: name %s loaded, %s read", i,
                   fuzz::Printable(info->ComputerName).c_str(), fuzz::Printable(name).c_str());
        const TBytes mac = HexStringToMac(ini.ReadString(section, "MacAddress", std::string()));
        FUZZ_CHECK(info->MacAddress == mac, "row %d: MAC %s loaded, %s read", i,
                   fuzz::HexOf({info->MacAddress.data(), info->MacAddress.size()}).c_str(),
                   fuzz::HexOf({mac.data(), mac.size()}).c_str());
    }
    return 0;
}
