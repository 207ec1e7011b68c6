#pragma once

#include <array>

// The windows' geometry for both front ends: design pixels at 96 dpi, scaled for a window's DPI,
// and the main window's anchors. Where the entry dialog opens is in rules/Placement.h. Pure
// arithmetic, so it is tested without windows.

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TRect &) const = default;
};

struct TPoint
{
    int X = 0;
    int Y = 0;

    bool operator==(const TPoint &) const = default;
};

inline constexpr unsigned DesignDpi = 96;
// The design sizes are for the form's font at 96 dpi, whose text height is this many pixels.
inline constexpr int DesignTextHeight = 13;

// A ratio the design sizes are scaled by.
struct TLayoutScale
{
    int Numerator = 1;
    int Denominator = 1;

    bool operator==(const TLayoutScale &) const = default;
};

// By the form's font: its text height as scaled for the window's DPI, to the design's 13 pixels.
// A height the system could not give (0 or less) leaves the design sizes as they are.
constexpr TLayoutScale TextHeightScale(int textHeight)
{
    return textHeight > 0 ? TLayoutScale{textHeight, DesignTextHeight} : TLayoutScale{};
}
// By the DPI alone, dpi to 96.
constexpr TLayoutScale DpiScale(unsigned dpi)
{
    return {static_cast<int>(dpi), static_cast<int>(DesignDpi)};
}

// pixels * numerator / denominator, rounded half away from zero as MulDiv rounds.
int Scale(int pixels, TLayoutScale scale);
TRect Scale(const TRect &rect, TLayoutScale scale);

// pixels * dpi / 96, rounded as Scale rounds.
inline int ScaleToDpi(int pixels, unsigned dpi)
{
    return Scale(pixels, DpiScale(dpi));
}
inline TRect ScaleToDpi(const TRect &rect, unsigned dpi)
{
    return Scale(rect, DpiScale(dpi));
}

// The main window's client area and controls at 96 dpi.
inline constexpr int MainClientWidth = 253;
inline constexpr int MainClientHeight = 149;
inline constexpr TRect ListBoxDesignRect{0, 0, 173, 149};
// Button1 (WakeOnLan) stands one pixel right of the others and apart from them.
inline constexpr std::array<TRect, 4> ButtonDesignRects{TRect{176, 4, 75, 25}, TRect{175, 40, 75, 25},
                                                        TRect{175, 68, 75, 25}, TRect{175, 96, 75, 25}};

struct TMainLayout
{
    TRect ListBox;
    std::array<TRect, 4> Buttons; // Button1..Button4

    bool operator==(const TMainLayout &) const = default;
};

// The controls for a client area of this size: the list keeps its distances to all four edges
// (so it grows and shrinks with the window, never below zero), each button its top and its
// distance to the right edge. The distances are those of the design size scaled by scale.
TMainLayout MainWindowLayout(int clientWidth, int clientHeight, TLayoutScale scale);
inline TMainLayout MainWindowLayout(int clientWidth, int clientHeight, unsigned dpi)
{
    return MainWindowLayout(clientWidth, clientHeight, DpiScale(dpi));
}

// The entry dialog's client area and controls at 96 dpi.
inline constexpr int InputFormClientWidth = 288;
inline constexpr int InputFormClientHeight = 85;
inline constexpr TPoint Label1DesignPos{4, 8};
inline constexpr TPoint Label2DesignPos{4, 32};
inline constexpr TRect ComputerNameEditDesignRect{92, 4, 121, 21};
inline constexpr std::array<TRect, 6> MacEditDesignRects{TRect{92, 28, 25, 21},  TRect{124, 28, 25, 21},
                                                         TRect{156, 28, 25, 21}, TRect{192, 28, 25, 21},
                                                         TRect{224, 28, 25, 21}, TRect{256, 28, 25, 21}};
// The separators after octets 1..5; the hyphen's cell is wider.
inline constexpr std::array<TRect, 5> SeparatorDesignRects{TRect{116, 28, 9, 21}, TRect{148, 28, 9, 21},
                                                           TRect{180, 28, 13, 21}, TRect{216, 28, 9, 21},
                                                           TRect{248, 28, 9, 21}};
inline constexpr TRect OkButtonDesignRect{68, 56, 75, 25};
inline constexpr TRect CancelButtonDesignRect{156, 56, 75, 25};
