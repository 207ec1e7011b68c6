/*
 * Checks the main window's geometry and dialog placement against worked numbers. ScaleToDpi scales
 * design pixels by DPI / 96, rounding halves away from zero. MainWindowLayout places the list box
 * and four buttons for a client size, at a scale given either as a DPI or as a TLayoutScale taken
 * from the font's text height. CentredDialogPlacement centres a dialog over its owner, but never
 * lets it start left of or above the desktop. The resize rows require the list to follow all four
 * edges, and the buttons to keep their distance from the right edge while only their top, width
 * and height are scaled.
 */
#include "rules/Layout.h"
#include "rules/Placement.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>

// gtest prints values through operator<< when one exists, so a failed EXPECT_EQ shows the
// rectangle's fields instead of raw bytes; the TPlacement printer below serves the same purpose.
std::ostream &operator<<(std::ostream &out, const TRect &r)
{
    return out << "{" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << "}";
}

std::ostream &operator<<(std::ostream &out, const TPlacement &p)
{
    return out << "(" << p.Left << ", " << p.Top << ")";
}

namespace {

// Table rows show as their description in failure reports.
using TableRows::PrintTo;

struct ScaleCase
{
    int pixels;
    unsigned dpi;
    int scaled;
};

class ScaleToDpiTest : public testing::TestWithParam<ScaleCase>
{};

// This behaves like MulDiv(pixels, dpi, 96). For example, 253 at 144 dpi is 379.5, which becomes
// 380, and -3 at 144 dpi is -4.5, which becomes -5: away from zero, not upward. Fractions other
// than a half round to the nearest value, so 93.75 gives 94 and 31.25 gives 31.
TEST_P(ScaleToDpiTest, RoundsHalfAwayFromZeroAsMulDiv)
{
    const ScaleCase &c = GetParam();
    EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(Values, ScaleToDpiTest,
                         testing::Values(ScaleCase{253, 96, 253}, ScaleCase{253, 144, 380}, // 379.5
                                         ScaleCase{149, 144, 224},                          // 223.5
                                         ScaleCase{75, 120, 94},                            // 93.75
                                         ScaleCase{25, 120, 31},                            // 31.25
                                         ScaleCase{173, 192, 346}, ScaleCase{0, 144, 0},
                                         ScaleCase{-3, 144, -5})); // -4.5

// At 96 dpi and the design client size 253 x 149, the layout must equal the unscaled table.
// Button1's left edge is one pixel right of the other buttons'.
TEST(MainWindowLayoutTest, DesignSizeAt96DpiIsTheLayoutTable)
{
    const TMainLayout layout = MainWindowLayout(253, 149, 96);
    EXPECT_EQ(layout.ListBox, (TRect{0, 0, 173, 149}));
    EXPECT_EQ(layout.Buttons[0], (TRect{176, 4, 75, 25}));
    EXPECT_EQ(layout.Buttons[1], (TRect{175, 40, 75, 25}));
    EXPECT_EQ(layout.Buttons[2], (TRect{175, 68, 75, 25}));
    EXPECT_EQ(layout.Buttons[3], (TRect{175, 96, 75, 25}));
}

// button1Left is kept apart from otherButtonsLeft because Button1 ends 2 pixels from the design
// client's right edge (176 + 75 = 251 of 253), while the others end 3 pixels from it (175 + 75 =
// 250).
struct ResizeCase
{
    const char *name;
    int width;
    int height;
    unsigned dpi;
    TRect list;
    int button1Left;
    int otherButtonsLeft;
};

class MainWindowResizeTest : public testing::TestWithParam<ResizeCase>
{};

// Only the left edges depend on the client size. Top, width and height must equal the button's own
// design rect scaled to the DPI, so resizing never moves a button vertically or stretches it.
TEST_P(MainWindowResizeTest, ListFollowsEveryEdgeButtonsKeepTopAndRightDistance)
{
    const ResizeCase &c = GetParam();
    const TMainLayout layout = MainWindowLayout(c.width, c.height, c.dpi);
    EXPECT_EQ(layout.ListBox, c.list);
    EXPECT_EQ(layout.Buttons[0].Left, c.button1Left);
    for (std::size_t i = 1; i < layout.Buttons.size(); ++i)
        EXPECT_EQ(layout.Buttons[i].Left, c.otherButtonsLeft) << "Button" << i + 1;
    for (std::size_t i = 0; i < layout.Buttons.size(); ++i) {
        const TRect design = ScaleToDpi(ButtonDesignRects[i], c.dpi);
        EXPECT_EQ(layout.Buttons[i].Top, design.Top) << "Button" << i + 1;
        EXPECT_EQ(layout.Buttons[i].Width, design.Width) << "Button" << i + 1;
        EXPECT_EQ(layout.Buttons[i].Height, design.Height) << "Button" << i + 1;
    }
}

// The right distances come from the scaled design rects, not from the 96 dpi distances scaled. At
// 144 dpi a button is 75 * 1.5 = 112.5, so 113 wide, and Button1's left is 176 * 1.5 = 264, which
// ends at 377 of 380. For "WiderAt144Dpi" that gives 500 - 3 - 113 = 384. In "TooSmall", 50 - 80
// is negative, so the list width becomes 0, while 50 - 2 - 75 = -27 shows the buttons are not
// clamped.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MainWindowResizeTest,
    testing::Values(
        // Right distances 80 (list), 2 (Button1) and 3 (the others) at 96 dpi.
        ResizeCase{"Wider", 400, 300, 96, {0, 0, 320, 300}, 323, 322},
        ResizeCase{"Narrower", 200, 100, 96, {0, 0, 120, 100}, 123, 122},
        // Too small for the list: it shrinks to nothing, the buttons still keep the right edge.
        ResizeCase{"TooSmall", 50, 0, 96, {0, 0, 0, 0}, -27, -28},
        // 150%: design client 380 x 224, list 260 wide (right distance 120), buttons 113 wide
        // at 264 / 263 (right distances 3 and 4).
        ResizeCase{"DesignAt144Dpi", 380, 224, 144, {0, 0, 260, 224}, 264, 263},
        ResizeCase{"WiderAt144Dpi", 500, 300, 144, {0, 0, 380, 300}, 384, 383},
        ResizeCase{"DesignAt192Dpi", 506, 298, 192, {0, 0, 346, 298}, 352, 350}),
    RowName());

// The form's font measured at a DPI: its text height scales the design, 13 pixels at 96 dpi being
// the design itself (Tahoma 8 pt: 13, 16, 19, 25 pixels at 96, 120, 144, 192 dpi).
struct FontScaleCase
{
    const char *name;
    int textHeight;
    int clientWidth, clientHeight;
    TRect list;
    std::array<TRect, 4> buttons;
};

class FontScaleTest : public testing::TestWithParam<FontScaleCase>
{};

// TextHeightScale turns a measured text height into a ratio over the 13-pixel design height. Scale
// applies it to the design client size, and MainWindowLayout takes that scale where the other
// tests pass a DPI.
TEST_P(FontScaleTest, SizesFollowTheFontsTextHeightNotTheDpi)
{
    const FontScaleCase &c = GetParam();
    const TLayoutScale scale = TextHeightScale(c.textHeight);
    EXPECT_EQ(Scale(MainClientWidth, scale), c.clientWidth);
    EXPECT_EQ(Scale(MainClientHeight, scale), c.clientHeight);
    const TMainLayout layout = MainWindowLayout(c.clientWidth, c.clientHeight, scale);
    EXPECT_EQ(layout.ListBox, c.list);
    for (std::size_t i = 0; i < layout.Buttons.size(); ++i)
        EXPECT_EQ(layout.Buttons[i], c.buttons[i]) << "Button" << i + 1;
}

// Every size is the design size times textHeight / 13, rounded. With a height of 19, the list's
// 173 becomes 252.8, so 253, and a button's 75 x 25 becomes 109.6 x 36.5, so 110 x 37. A height of
// 0 gives the unscaled design, not a layout shrunk to nothing.
INSTANTIATE_TEST_SUITE_P(TextHeights, FontScaleTest,
                         testing::Values(FontScaleCase{"design_13",
                                                       13,
                                                       253,
                                                       149,
                                                       {0, 0, 173, 149},
                                                       {TRect{176, 4, 75, 25}, TRect{175, 40, 75, 25},
                                                        TRect{175, 68, 75, 25}, TRect{175, 96, 75, 25}}},
                                         // 144 dpi: 253 * 19 / 13 = 369.8 and 149 * 19 / 13 = 217.8, where
                                         // DPI / 96 gives 380 x 224.
                                         FontScaleCase{"tahoma_at_144_dpi_19",
                                                       19,
                                                       370,
                                                       218,
                                                       {0, 0, 253, 218},
                                                       {TRect{257, 6, 110, 37}, TRect{256, 58, 110, 37},
                                                        TRect{256, 99, 110, 37}, TRect{256, 140, 110, 37}}},
                                         FontScaleCase{"tahoma_at_120_dpi_16",
                                                       16,
                                                       311,
                                                       183,
                                                       {0, 0, 213, 183},
                                                       {TRect{217, 5, 92, 31}, TRect{215, 49, 92, 31},
                                                        TRect{215, 84, 92, 31}, TRect{215, 118, 92, 31}}},
                                         // No height from the system: the design as it is.
                                         FontScaleCase{"no_height_0",
                                                       0,
                                                       253,
                                                       149,
                                                       {0, 0, 173, 149},
                                                       {TRect{176, 4, 75, 25}, TRect{175, 40, 75, 25},
                                                        TRect{175, 68, 75, 25}, TRect{175, 96, 75, 25}}}),
                         RowName());

struct PlacementCase
{
    const char *name;
    TRect owner; // outer frames
    int dialogWidth, dialogHeight;
    int desktopLeft, desktopTop;
    TPlacement placement;
};

class PlacementTest : public testing::TestWithParam<PlacementCase>
{};

// The position is the owner's corner plus half of (owner size - dialog size), truncated toward
// zero. If that lands before the desktop's left or top edge, it is raised to that edge. Nothing
// limits the right or bottom edge.
TEST_P(PlacementTest, CentredOverTheOwnerAndKeptOnTheDesktop)
{
    const PlacementCase &c = GetParam();
    EXPECT_EQ(CentredDialogPlacement(c.owner.Left, c.owner.Top, c.owner.Width, c.owner.Height, c.dialogWidth,
                                     c.dialogHeight, c.desktopLeft, c.desktopTop),
              c.placement);
}

// In "wide owner", 100 + (400 - 294) / 2 = 153 and 100 + (300 - 114) / 2 = 193. In "second screen
// too far", -2000 + (100 - 200) / 2 = -2050 lies left of the desktop's -1920, so the result
// becomes -1920, while the top of 200 is kept.
INSTANTIATE_TEST_SUITE_P(
    Owners, PlacementTest,
    testing::Values(
        PlacementCase{"even", {100, 100, 400, 300}, 200, 100, 0, 0, {200, 200}},
        PlacementCase{"wide owner", {100, 100, 400, 300}, 294, 114, 0, 0, {153, 193}},
        // Odd differences: the half is truncated (100.5 -> 100, 50.5 -> 50).
        PlacementCase{"odd differences truncated", {100, 100, 401, 201}, 200, 100, 0, 0, {200, 150}},
        PlacementCase{"odd differences truncated again", {300, 250, 201, 84}, 294, 114, 0, 0, {254, 235}},
        // A dialog larger than its owner: the negative half truncates toward zero.
        PlacementCase{"wider than the owner", {100, 100, 269, 207}, 300, 120, 0, 0, {85, 143}},
        PlacementCase{"owner smaller than the dialog", {10, 10, 100, 50}, 294, 114, 0, 0, {0, 0}},
        PlacementCase{"left of the desktop", {-300, 50, 269, 207}, 300, 120, 0, 0, {0, 93}},
        PlacementCase{"above the desktop", {50, -200, 269, 207}, 300, 120, 0, 0, {35, 0}},
        PlacementCase{"off the left and top edges", {-300, -200, 200, 100}, 294, 114, 0, 0, {0, 0}},
        // A desktop that reaches left of the primary screen allows negative positions.
        PlacementCase{
            "desktop starting left of zero", {-300, -200, 200, 100}, 294, 114, -1920, -100, {-347, -100}},
        PlacementCase{"second screen on the left", {-1500, 100, 400, 300}, 200, 100, -1920, 0, {-1400, 200}},
        PlacementCase{"second screen too far", {-2000, 100, 100, 300}, 200, 100, -1920, 0, {-1920, 200}},
        PlacementCase{"past the right edge stays", {3000, 100, 400, 300}, 294, 114, 0, 0, {3053, 193}}),
    RowName());

TEST(InputFormLayoutTest, SeparatorsFillTheGapsBetweenTheOctetFields)
{
    // Each separator starts where its octet field's last pixel column is and ends where the next
    // field begins, so the six fields and five separators read as one MAC address.
    for (std::size_t i = 0; i < SeparatorDesignRects.size(); ++i) {
        // The loop needs one more field than there are separators, so that MacEditDesignRects[i +
        // 1] exists for the last separator.
        const TRect &field = MacEditDesignRects[i];
        const TRect &separator = SeparatorDesignRects[i];
        const TRect &next = MacEditDesignRects[i + 1];
        // A separator's first column lies on its field's last column, and its last column lies on
        // the next field's first column, so each end shares one pixel with a field.
        EXPECT_EQ(separator.Left, field.Left + field.Width - 1) << "separator " << i + 1;
        EXPECT_EQ(separator.Left + separator.Width - 1, next.Left) << "separator " << i + 1;
        EXPECT_EQ(separator.Top, field.Top);
        EXPECT_EQ(separator.Height, field.Height);
    }
    EXPECT_EQ(SeparatorDesignRects[2].Width, 13); // the hyphen's wider cell
}

} // namespace
