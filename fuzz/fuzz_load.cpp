// The INI reader over arbitrary file bytes, then the whole load into a list, then a save of that
// list and a load of what it wrote, once into a new file and once over the file itself. The files
// are held in memory: what is checked is what is read and written, not the system's file calls.

#include "FuzzSupport.h"
#include "core/ComputerList.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "tests/support/MemoryComputerList.h"
#include "tests/support/MemoryFileStore.h"

#include <cstdint>

namespace {

std::string Hex(const TBytes &bytes)
{
    return fuzz::HexOf({bytes.data(), bytes.size()});
}

void CheckRows(const TMemoryComputerList &list, const char *what)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TComputerInfo *info = list.Record(i);
        FUZZ_CHECK(info, "%s: row %d has no record", what, i);
        FUZZ_CHECK(list.Text(i) == info->ComputerName, "%s: row %d shows another text", what, i);
        FUZZ_CHECK(!list.Selected(i), "%s: row %d is selected", what, i);
        // Both values are read as at most 2,047 bytes; a byte of Shift-JIS gives at most three of UTF-8
        // and one UTF-16 unit.
        FUZZ_CHECK(info->ComputerName.size() <= 3 * 2047, "%s: name of %zu bytes", what,
                   info->ComputerName.size());
        FUZZ_CHECK(info->ComputerName.find('\0') == std::string::npos, "%s: name holds a NUL", what);
        FUZZ_CHECK(info->MacAddress.size() <= 1023, "%s: MAC of %zu bytes", what, info->MacAddress.size());
    }
}

// The saved list reads back as the rows it was made from, names as a read gives them back.
void CheckReloaded(const TMemoryComputerList &saved, const std::filesystem::path &path,
                   TMemoryFileStore &store, const char *what)
{
    TMemoryComputerList reloaded;
    LoadComputers(reloaded, path, store);
    CheckRows(reloaded, what);
    FUZZ_CHECK(reloaded.Count() == saved.Count(), "%s: %d rows saved, %d loaded", what, saved.Count(),
               reloaded.Count());
    for (int i = 0; i < saved.Count(); ++i) {
        const TComputerInfo *before = saved.Record(i);
        const TComputerInfo *after = reloaded.Record(i);
        FUZZ_CHECK(after->ComputerName == fuzz::ReadBack(before->ComputerName),
                   "%s: row %d name %s read as %s", what, i, fuzz::Printable(before->ComputerName).c_str(),
                   fuzz::Printable(after->ComputerName).c_str());
        FUZZ_CHECK(after->MacAddress == before->MacAddress, "%s: row %d MAC %s read as %s", what, i,
                   Hex(before->MacAddress).c_str(), Hex(after->MacAddress).c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const std::filesystem::path file = "/fuzz/load.INI";
    static const std::filesystem::path fresh = "/fuzz/load-new.INI";
    TMemoryFileStore store;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    store.Put(file, bytes);

    {
        const TIniFile ini(file, store);
        FUZZ_CHECK(ini.Contents() == bytes, "a file only read changed: %s",
                   fuzz::Printable(ini.Contents()).c_str());
        const std::vector<std::string> sections = ini.ReadSections();
        for (std::size_t i = 0; i < sections.size() && i < 64; ++i) {
            const std::string name = ini.ReadString(sections[i], "ComputerName", std::string());
            FUZZ_CHECK(name.size() <= 3 * 2047, "value of %zu bytes", name.size());
        }
        (void)ini.ReadInteger("Settings", "ComputerCount", 0);
    }

    TMemoryComputerList list;
    const TSettingsStamp stamp = LoadComputers(list, file, store);
    CheckRows(list, "load");

    // Larger lists take the same paths through a save, only slower.
    if (list.Count() > 64)
        return 0;
    SaveComputers(list, fresh, store);
    CheckReloaded(list, fresh, store, "save to a new file");

    // Nothing changed the file since the load, so its stamp lets the save through.
    try {
        SaveComputers(list, file, store, stamp);
    } catch (const ESettingsChanged &e) {
        FUZZ_CHECK(false, "an unchanged file counted as changed: %s", e.Message().c_str());
    }
    CheckReloaded(list, file, store, "save over the file");
    return 0;
}
