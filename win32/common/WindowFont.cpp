/*
 * Makes the dialog font for a DPI and measures its text height on the screen's DC to get the
 * layout scale.
 */
#include "win32/common/WindowFont.h"

HFONT CreateFormFont(unsigned dpi)
{
    // A negative height asks for character height: 8 pt at 96 DPI gives -MulDiv(8, 96, 72) = -11
    // pixels.
    return CreateFontW(-MulDiv(8, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

TLayoutScale FormFontScale(HFONT font)
{
    TEXTMETRICW metrics{};
    bool measured = false;
    if (HDC dc = GetDC(nullptr)) {
        const HGDIOBJ previous = SelectObject(dc, font);
        measured = GetTextMetricsW(dc, &metrics) != FALSE;
        SelectObject(dc, previous);
        ReleaseDC(nullptr, dc);
    }
    return TextHeightScale(measured ? static_cast<int>(metrics.tmHeight) : 0);
}
