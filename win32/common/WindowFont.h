#pragma once

#include "rules/Layout.h"
#include "win32/common/Windows.h"

// Tahoma 8 pt for the given DPI, the font of every control of both windows. The caller deletes it.
HFONT CreateFormFont(unsigned dpi);

// What the design sizes scale by with this font: its text height to the design's 13 pixels.
TLayoutScale FormFontScale(HFONT font);
