#pragma once

#include "core/Bytes.h"

#include <string>

// One computer of the list. MacAddress holds raw bytes in transmission order: a record loaded
// from a hand-edited file may hold more or fewer than six. ComputerName is UTF-8.
struct TComputerInfo
{
    TBytes MacAddress;
    std::string ComputerName;
};
