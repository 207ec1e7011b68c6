/*
 * Gives the settings code one process-wide IFileStore whose methods pass straight to
 * ReadFileBytes, ReplaceFileAtomically and MayWriteFile.
 */
#include "settings/FileStore.h"

#include "settings/WriteAccess.h"

namespace {

class TSystemFileStore : public IFileStore
{
public:
    TFileRead Read(const std::filesystem::path &path) const override { return ReadFileBytes(path); }
    std::optional<TSettingsStamp> Replace(const std::filesystem::path &path, std::string_view bytes,
                                          const TSettingsStamp &expected) override
    {
        return ReplaceFileAtomically(path, bytes, expected);
    }
    bool MayWrite(const std::filesystem::path &path) const override { return MayWriteFile(path); }
};

} // namespace

IFileStore &SystemFileStore()
{
    // A function-local static built on first call, so every caller shares the same stateless
    // store.
    static TSystemFileStore store;
    return store;
}
