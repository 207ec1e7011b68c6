#include "settings/FileText.h"

#include "core/Utf8.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

bool isCp932Lead(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

// Japanese Windows wrote its files in Shift-JIS; glibc's iconv knows Microsoft's variant of it.
std::string LegacyToUtf8(std::string_view bytes, std::size_t maxBytes)
{
    std::string in(bytes.substr(0, DoubleByteCutLength(bytes, maxBytes, isCp932Lead)));
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter every byte above ASCII shows as what it is in Latin-1.
        for (const char c : in)
            AppendUtf8(out, static_cast<std::uint8_t>(c));
        return out;
    }
    std::string buffer(4 * in.size() + 16, '\0');
    char *inPtr = in.data();
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char *outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte iconv can't convert becomes U+FFFD, so a damaged name still shows.
            AppendUtf8(out, 0xFFFD);
            ++inPtr;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::string Utf8ToStored(std::string_view utf8)
{
    return std::string(utf8);
}

bool StoredAsUtf8(std::string_view)
{
    return true;
}

bool IsLegacyLeadByte(unsigned char b)
{
    return isCp932Lead(b);
}

bool NewFilesEndWithCrLf()
{
    return false;
}
