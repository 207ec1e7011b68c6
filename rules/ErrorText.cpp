/*
 * Builds the error boxes' texts from an exception, telling the program's own Exception type apart
 * from any other std::exception with dynamic_cast.
 */
#include "rules/ErrorText.h"

#include "core/Errors.h"
#include "core/Utf8.h"

std::string AppendPeriod(std::string_view message)
{
    if (message.empty())
        return std::string(message);
    // The last character: where the continuation bytes at the end begin.
    std::size_t pos = Utf8CharStart(message, message.size() - 1);
    char32_t last = NextCodePoint(message, pos);
    if (pos != message.size())
        last = 0xFFFD; // the bytes from there are no single character
    std::string shown(message);
    // Example: "Done" ends in 'e' (0x65, above 0x2E) and becomes "Done."; "Done)" ends in 0x29 and
    // stays as it is.
    if (last > U'.')
        shown += '.';
    return shown;
}

std::string ErrorMessage(const std::exception &error)
{
    // A null cast result means some other exception type, which falls through to what().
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
