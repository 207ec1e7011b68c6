#include "settings/FileStore.h"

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
};

} // namespace

IFileStore &SystemFileStore()
{
    static TSystemFileStore store;
    return store;
}
