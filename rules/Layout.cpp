/*
 * Scales design geometry by a rational factor and anchors the main window's controls to any client
 * size, using the scaled design margins.
 */
#include "rules/Layout.h"

#include <algorithm>
#include <cstdint>

int Scale(int pixels, TLayoutScale scale)
{
    if (scale.Denominator <= 0)
        return pixels;
    // Computed in 64 bits, so pixels times numerator cannot overflow int.
    const std::int64_t product = static_cast<std::int64_t>(pixels) * scale.Numerator;
    const std::int64_t half = scale.Denominator / 2;
    // Adding or subtracting half before the truncating division rounds half away from zero: 13 * 3
    // / 2 gives (39 + 1) / 2 = 20, and -39 gives -20.
    return static_cast<int>(product >= 0 ? (product + half) / scale.Denominator
                                         : (product - half) / scale.Denominator);
}

TRect Scale(const TRect &rect, TLayoutScale scale)
{
    return {Scale(rect.Left, scale), Scale(rect.Top, scale), Scale(rect.Width, scale),
            Scale(rect.Height, scale)};
}

TMainLayout MainWindowLayout(int clientWidth, int clientHeight, TLayoutScale scale)
{
    const int designWidth = Scale(MainClientWidth, scale);
    const int designHeight = Scale(MainClientHeight, scale);

    TMainLayout layout;
    const TRect list = Scale(ListBoxDesignRect, scale);
    // These are the design margins; at 96 dpi they are 253 - 0 - 173 = 80 on the right and 149 - 0
    // - 149 = 0 at the bottom.
    const int listRight = designWidth - list.Left - list.Width;
    const int listBottom = designHeight - list.Top - list.Height;
    layout.ListBox = {list.Left, list.Top, std::max(0, clientWidth - listRight - list.Left),
                      std::max(0, clientHeight - listBottom - list.Top)};
    for (std::size_t i = 0; i < ButtonDesignRects.size(); ++i) {
        const TRect button = Scale(ButtonDesignRects[i], scale);
        const int right = designWidth - button.Left - button.Width;
        layout.Buttons[i] = {clientWidth - right - button.Width, button.Top, button.Width, button.Height};
    }
    return layout;
}
