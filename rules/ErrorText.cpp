#include "rules/ErrorText.h"

#include "core/Errors.h"
#include "rules/Text.h"

std::string AppendPeriod(std::string_view message)
{
    if (message.empty())
        return std::string(message);
    // The last character: back over continuation bytes to where it starts.
    std::size_t start = message.size() - 1;
    while (start > 0 && message.size() - start < 4 &&
           (static_cast<unsigned char>(message[start]) & 0xC0) == 0x80)
        --start;
    std::size_t pos = start;
    char32_t last = NextCodePoint(message, pos);
    if (pos != message.size())
        last = 0xFFFD; // the bytes after start are no single character
    std::string shown(message);
    if (last > U'.')
        shown += '.';
    return shown;
}

std::string ErrorMessage(const std::exception &error)
{
    if (const auto *const own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return error.what();
}

std::string ErrorClassName(const std::exception &error)
{
    if (const auto *const own = dynamic_cast<const Exception *>(&error))
        return own->ClassName();
    return "std::exception";
}

std::string StartupErrorText(const std::exception &error)
{
    return ErrorClassName(error) + ": " + ErrorMessage(error);
}

std::string StartupErrorText()
{
    return UnknownErrorMessage;
}
