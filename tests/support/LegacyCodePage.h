#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

// Whether values that are not UTF-8 read as Shift-JIS here: always on POSIX; on Windows when the
// system's ANSI code page is 932 (a Japanese system, or Wine started with a Japanese LANG).
inline bool LegacyIsShiftJis()
{
#ifdef _WIN32
    return GetACP() == 932;
#else
    return true;
#endif
}

inline constexpr const char *NotShiftJis =
    "values that are not UTF-8 are read in the system's ANSI code page, which is not Shift-JIS (932) here";
