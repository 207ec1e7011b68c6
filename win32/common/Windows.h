#pragma once

// <windows.h> for the Windows front end. It maps a few names to its own A or W functions; here
// those names are the entry dialog's properties, so the mappings go, whatever the include order.
#include <windows.h>

#undef GetComputerName
#undef SetComputerName
