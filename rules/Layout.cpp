#include "rules/Layout.h"

#include <algorithm>
#include <cstdint>

int ScaleToDpi(int pixels, unsigned dpi)
{
    const std::int64_t product = static_cast<std::int64_t>(pixels) * dpi;
    const std::int64_t half = DesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / DesignDpi : (product - half) / DesignDpi);
}

TRect ScaleToDpi(const TRect &rect, unsigned dpi)
{
    return {ScaleToDpi(rect.Left, dpi), ScaleToDpi(rect.Top, dpi), ScaleToDpi(rect.Width, dpi),
            ScaleToDpi(rect.Height, dpi)};
}

TMainLayout MainWindowLayout(int clientWidth, int clientHeight, unsigned dpi)
{
    const int designWidth = ScaleToDpi(MainClientWidth, dpi);
    const int designHeight = ScaleToDpi(MainClientHeight, dpi);

    TMainLayout layout;
    const TRect list = ScaleToDpi(ListBoxDesignRect, dpi);
    const int listRight = designWidth - list.Left - list.Width;
    const int listBottom = designHeight - list.Top - list.Height;
    layout.ListBox = {list.Left, list.Top, std::max(0, clientWidth - listRight - list.Left),
                      std::max(0, clientHeight - listBottom - list.Top)};
    for (std::size_t i = 0; i < ButtonDesignRects.size(); ++i) {
        const TRect button = ScaleToDpi(ButtonDesignRects[i], dpi);
        const int right = designWidth - button.Left - button.Width;
        layout.Buttons[i] = {clientWidth - right - button.Width, button.Top, button.Width, button.Height};
    }
    return layout;
}
