#pragma once

// Timing for the benchmarks under Wine: the performance counter in milliseconds, and the median of
// a run's samples.

#include "win32/common/Windows.h"

#include <algorithm>
#include <vector>

inline double NowMs()
{
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
