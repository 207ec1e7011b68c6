// The INI reader over arbitrary file bytes, then the whole load into a list, then a save of that
// list and a load of what it wrote, once into a new file and once over the file itself.

#include "FuzzSupport.h"
#include "core/ComputerList.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <cstdint>

namespace {

void CheckRows(const TMemoryComputerList &list, const char *what)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TComputerInfo *info = list.Record(i);
        FUZZ_CHECK(info, "%s: row %d has no record", what, i);
        FUZZ_CHECK(list.Text(i) == info->ComputerName, "%s: row %d shows another text", what, i);
        FUZZ_CHECK(!list.Selected(i), "%s: row %d is selected", what, i);
        // Both values are read as at most 2,047 bytes, each giving at most one UTF-16 unit.
        FUZZ_CHECK(info->ComputerName.size() <= 2047, "%s: name of %lld units", what,
                   static_cast<long long>(info->ComputerName.size()));
        FUZZ_CHECK(info->MacAddress.size() <= 1023, "%s: MAC of %lld bytes", what,
                   static_cast<long long>(info->MacAddress.size()));
    }
}

// The saved list reads back as the rows it was made from, names as a read gives them back.
void CheckReloaded(const TMemoryComputerList &saved, const QString &path, const char *what)
{
    TMemoryComputerList reloaded;
    LoadComputers(reloaded, path);
    CheckRows(reloaded, what);
    FUZZ_CHECK(reloaded.Count() == saved.Count(), "%s: %d rows saved, %d loaded", what, saved.Count(),
               reloaded.Count());
    for (int i = 0; i < saved.Count(); ++i) {
        const TComputerInfo *before = saved.Record(i);
        const TComputerInfo *after = reloaded.Record(i);
        FUZZ_CHECK(after->ComputerName == fuzz::ReadBack(before->ComputerName),
                   "%s: row %d name %s read as %s", what, i,
                   fuzz::Printable(before->ComputerName.toUtf8()).constData(),
                   fuzz::Printable(after->ComputerName.toUtf8()).constData());
        FUZZ_CHECK(after->MacAddress == before->MacAddress, "%s: row %d MAC %s read as %s", what, i,
                   before->MacAddress.toHex().constData(), after->MacAddress.toHex().constData());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const fuzz::TScratchFile file("load");
    static const fuzz::TScratchFile fresh("load-new");
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    file.Write(bytes);

    {
        const TIniFile ini(file.Path());
        FUZZ_CHECK(ini.Contents() == bytes, "a file only read changed: %s",
                   fuzz::Printable(ini.Contents()).constData());
        const QStringList sections = ini.ReadSections();
        for (qsizetype i = 0; i < sections.size() && i < 64; ++i) {
            const QString name = ini.ReadString(sections[i], QStringLiteral("ComputerName"), QString());
            FUZZ_CHECK(name.size() <= 2047, "value of %lld units", static_cast<long long>(name.size()));
        }
        (void)ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("ComputerCount"), 0);
    }

    TMemoryComputerList list;
    LoadComputers(list, file.Path());
    CheckRows(list, "load");

    // Larger lists take the same paths through a save, only slower.
    if (list.Count() > 64)
        return 0;
    QFile::remove(fresh.Path());
    SaveComputers(list, fresh.Path());
    CheckReloaded(list, fresh.Path(), "save to a new file");

    SaveComputers(list, file.Path());
    CheckReloaded(list, file.Path(), "save over the file");
    return 0;
}
