#pragma once

#include "win32/common/Windows.h"

// Tahoma 8 pt for the given DPI, the font of every control of both windows. The caller deletes it.
HFONT CreateFormFont(unsigned dpi);
