#pragma once

// Where the entry dialog comes up. Pixels in desktop coordinates, of outer frames (title bar and
// borders included), as each window system reports them.

struct TPlacement
{
    int Left = 0;
    int Top = 0;

    bool operator==(const TPlacement &) const = default;
};

// The dialog centred over its owner: the owner's left edge plus half the difference of the two
// outer widths (owner minus dialog), the top likewise with the heights, halves truncated toward
// zero; then moved right or down to the desktop's left or top edge if it would start beyond them.
// Nothing keeps it off the right or bottom edge.
constexpr TPlacement CentredDialogPlacement(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight,
                                            int dialogWidth, int dialogHeight, int desktopLeft,
                                            int desktopTop)
{
    int left = ownerLeft + (ownerWidth - dialogWidth) / 2;
    int top = ownerTop + (ownerHeight - dialogHeight) / 2;
    if (left < desktopLeft)
        left = desktopLeft;
    if (top < desktopTop)
        top = desktopTop;
    return {left, top};
}
