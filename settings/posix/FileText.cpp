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

// iconv refuses a character CP932 lacks (EILSEQ) rather than putting a best fit in its place.
std::optional<std::string> ConvertUtf8ToLegacy(std::string_view utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string in(utf8);
    // No character takes more bytes in CP932 than in UTF-8.
    std::string out(in.size(), '\0');
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // A count above 0 is of characters converted in a way that does not go back.
    if (rc != 0 || inLeft != 0)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(outPtr - out.data()));
    return out;
}

bool NewFilesHoldLegacyText()
{
    return false;
}

bool IsLegacyLeadByte(unsigned char b)
{
    return isCp932Lead(b);
}

bool NewFilesEndWithCrLf()
{
    return false;
}
