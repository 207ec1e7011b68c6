#pragma once

// Files for tests: whole-file reads and writes, the test's data folder and private temporary
// folders. Standard C++ only, for both systems.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

// The file's bytes, or empty when it can't be read.
inline std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

// Replaces the file's bytes; false when that fails.
inline bool WriteFile(const std::filesystem::path &path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    return static_cast<bool>(file);
}

// A file as Notepad saves it as "Unicode": the byte order mark FF FE, then UTF-16 little-endian;
// or FE FF, then big-endian. text may hold surrogates without their partner.
inline std::string Utf16File(std::u16string_view text, bool bigEndian = false)
{
    std::string bytes;
    for (const char16_t unit : std::u16string(u"\xFEFF") + std::u16string(text)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A path as UTF-8 text, as messages show it.
inline std::string PathUtf8(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

#ifdef PELLMORA_TEST_DATA
// A file of the test folder's data/.
inline std::filesystem::path DataFile(std::string_view name)
{
    return std::filesystem::path(PELLMORA_TEST_DATA) / name;
}
#endif

// A new empty folder under the system's temporary folder, removed with everything in it at the end.
class TTempDir
{
public:
    TTempDir()
    {
        std::random_device device;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate = base / ("pellmora-test-" + std::to_string(device()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                FPath = candidate;
                return;
            }
        }
    }
    ~TTempDir()
    {
        if (FPath.empty())
            return;
        std::error_code error;
        // Tests may leave folders without permissions behind; give them back so all can go.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(FPath, error);
    }
    TTempDir(const TTempDir &) = delete;
    TTempDir &operator=(const TTempDir &) = delete;

    bool IsValid() const { return !FPath.empty(); }
    const std::filesystem::path &Path() const { return FPath; }
    std::filesystem::path FilePath(std::string_view name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};
