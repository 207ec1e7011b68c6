#pragma once

#include "core/MacBytes.h"

#include <string>

// One computer of the list. MacAddress holds raw bytes in transmission order: a record loaded
// from a hand-edited file may hold more or fewer than six. ComputerName is UTF-8.
struct TComputerInfo
{
    TMacBytes MacAddress;
    std::string ComputerName;
};
