// MacToHexString and HexStringToMac: bytes survive the trip through their text, and any text
// gives as many bytes as a plain pairwise reading says.

#include "FuzzSupport.h"
#include "settings/Settings.h"

#include <QRegularExpression>

#include <cstdint>

namespace {

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The reading the header promises: the hand-written forms of six bytes, else one byte per pair of
// characters, 0 for a pair that isn't two hex digits, an odd last character ignored.
QByteArray ReferenceMac(const QString &text)
{
    QString digits = text;
    const bool colons = text.size() == 17 && text.count(u':') == 5;
    const bool dashes = text.size() == 17 && text.count(u'-') == 5;
    const bool dots = text.size() == 14 && text.count(u'.') == 2;
    bool handWritten = false;
    if (colons || dashes) {
        handWritten = true;
        for (int k = 0; k < 6; ++k) {
            if (HexValue(text[3 * k].unicode()) < 0 || HexValue(text[3 * k + 1].unicode()) < 0 ||
                (k < 5 && text[3 * k + 2] != (colons ? u':' : u'-')))
                handWritten = false;
        }
    } else if (dots) {
        handWritten = true;
        for (int k = 0; k < 14; ++k) {
            const bool separator = k == 4 || k == 9;
            if (separator ? text[k] != u'.' : HexValue(text[k].unicode()) < 0)
                handWritten = false;
        }
    }
    if (handWritten)
        digits.remove(u':').remove(u'-').remove(u'.');

    QByteArray mac;
    for (qsizetype k = 0; k + 1 < digits.size(); k += 2) {
        const int high = HexValue(digits[k].unicode());
        const int low = HexValue(digits[k + 1].unicode());
        mac.append(high < 0 || low < 0 ? '\0' : static_cast<char>(high * 16 + low));
    }
    return mac;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Bytes -> text -> bytes.
    const QString hex = MacToHexString(bytes);
    FUZZ_CHECK(hex.size() == 2 * bytes.size(), "%lld bytes gave %lld digits",
               static_cast<long long>(bytes.size()), static_cast<long long>(hex.size()));
    static const QRegularExpression upperHex(QStringLiteral("\\A[0-9A-F]*\\z"));
    FUZZ_CHECK(upperHex.match(hex).hasMatch(), "not upper-case hex: %s", qPrintable(hex.left(100)));
    FUZZ_CHECK(HexStringToMac(hex) == bytes, "%s read back differently", qPrintable(hex.left(100)));
    FUZZ_CHECK(MacToHexString(HexStringToMac(hex)) == hex, "%s written back differently",
               qPrintable(hex.left(100)));
    FUZZ_CHECK(HexStringToMac(hex.toLower()) == bytes, "lower-case %s read differently",
               qPrintable(hex.left(100)));

    // The same bytes as text, Latin-1 (every byte one character) and UTF-8 (any code point).
    for (const QString &text : {QString::fromLatin1(bytes), QString::fromUtf8(bytes)}) {
        const QByteArray mac = HexStringToMac(text);
        FUZZ_CHECK(mac == ReferenceMac(text), "%s gave %s, expected %s",
                   fuzz::Printable(text.toUtf8()).constData(), mac.toHex().constData(),
                   ReferenceMac(text).toHex().constData());
    }
    return 0;
}
