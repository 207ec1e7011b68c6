/*
 * Checks the entry dialog's fields when it closes with OK, and passes the name field's text
 * through the shared single-line rule.
 */
#include "rules/EntryCheck.h"

#include "core/SingleLine.h"
#include "rules/Captions.h"

std::optional<TEntryRefusal> CheckEntry(bool closingWithOk, std::string_view computerName,
                                        const TOctetTexts &octets)
{
    if (!closingWithOk)
        return std::nullopt;
    if (computerName.empty())
        return TEntryRefusal{TEntryField::ComputerName, ComputerNameMissingMessage};
    for (int i = 0; i < OctetFieldCount; ++i) {
        const std::string &octet = octets[static_cast<std::size_t>(i)];
        // An empty octet is refused before IsHexOctetText sees it; a bad third octet (i = 2) gives
        // OctetField(2), MacEdit3.
        if (octet.empty() || !IsHexOctetText(octet))
            return TEntryRefusal{OctetField(i), MacAddressMissingMessage};
    }
    return std::nullopt;
}

std::string SingleLineName(std::string_view text)
{
    return SingleLine(text);
}
