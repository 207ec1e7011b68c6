#pragma once

#include <QFont>

// The font every control of the program's windows uses: Tahoma 8 pt where it is installed (also the
// metric-compatible Tahoma of Debian's fonts-wine, which fontconfig does not list by itself), else the
// desktop's sans-serif at 8 pt. Japanese captions come from the system's fallback font either way.
QFont FormFont();
