/*
 * Checks the rounding helpers, the shared DPI scale and the scaling of size constraints and
 * control geometry against worked values. InitDpiScale sets state that later calls of ScalePixels
 * and DialogScaleFactor read, so the fixture resets it around a test. The constraint and geometry
 * functions are handed their factor instead.
 */
#include "foundation/core/Rescale.h"

#include <gtest/gtest.h>

namespace {

class Rescale : public ::testing::Test
{
protected:
    void SetUp() override { ResetDpiScale(); }
    void TearDown() override { ResetDpiScale(); }
};

TEST_F(Rescale, RoundingHalvesToEven)
{
    // A tie goes to the even neighbour on both sides of zero, so 13.5 rises to 14 and -2.5 becomes
    // -2.
    const std::pair<double, int> cases[] = {{12.5, 12}, {13.5, 14}, {12.4999, 12}, {12.5001, 13},
                                            {-2.5, -2}, {-3.5, -4}, {0.5, 0},      {1.5, 2}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundHalfEven(value), expected) << value;
    EXPECT_EQ(CeilToInt(12.01), 13);
    EXPECT_EQ(CeilToInt(12.0), 12);
    EXPECT_EQ(CeilToInt(-1.5), -1);
    // 300 * 1.05 has to come out as exactly 315, as a ceiling turns the smallest excess into 316.
    EXPECT_EQ(CeilToInt(200 * 1.5 * 1.05), 315);
}

TEST_F(Rescale, PixelsFollowTheMainWindowsResolution)
{
    EXPECT_EQ(ScalePixels(100), 100);
    const TDpiScale scale = InitDpiScale(120);
    EXPECT_EQ(scale.ScreenPixelsPerInch, 120);
    EXPECT_EQ(scale.DesignPixelsPerInch, 96);
    EXPECT_DOUBLE_EQ(scale.DpiScaleFactor, 1.25);
    EXPECT_DOUBLE_EQ(DialogScaleFactor(), 1.25);
    EXPECT_EQ(ScalePixels(10), 12); // 12.5 to the even 12
    EXPECT_EQ(ScalePixels(14), 18); // 17.5 to the even 18
    EXPECT_EQ(ScalePixelsByScreen(10), 12);
    SetFormBuxFixEnabled(false);
    // With the switch off the value passes through unscaled, although the scale is still 1.25.
    EXPECT_EQ(ScalePixels(10), 10);
    EXPECT_EQ(ScalePixelsByScreen(10), 12); // no switch for the screen scaling

    InitDpiScale(144);
    EXPECT_EQ(ScalePixels(58, MainDpiScale().DpiScaleFactor, true), 87);
    // The second argument replaces the main resolution of 144: 17 * 192 / 96 is 34.
    EXPECT_EQ(ScalePixelsByScreen(17, 96), 17);
    EXPECT_EQ(ScalePixelsByScreen(17, 192), 34);
    // No resolution reported counts as 96.
    EXPECT_DOUBLE_EQ(InitDpiScale(0).DpiScaleFactor, 1.0);
}

TEST_F(Rescale, ConstraintsRoundMinimumsAndRaiseMaximums)
{
    // Minimums round half to even and maximums round up, so equal limits of 10 become 12 and 13
    // and the maximum does not fall below the minimum.
    const TSizeConstraints scaled = ScaleSizeConstraints({10, 11, 10, 11}, 1.25);
    EXPECT_EQ(scaled.MinHeight, 12); // 12.5
    EXPECT_EQ(scaled.MinWidth, 14);  // 13.75
    EXPECT_EQ(scaled.MaxHeight, 13); // ceil 12.5
    EXPECT_EQ(scaled.MaxWidth, 14);  // ceil 13.75
    const TSizeConstraints none = ScaleSizeConstraints({}, 1.5);
    EXPECT_EQ(none.MaxHeight, 0);
}

TEST_F(Rescale, ControlGeometryByKindOfControl)
{
    const TControlGeometry label{10, 100, 13, 40, {13, 40, 20, 60}};
    struct
    {
        const char* Case;
        // The first flag keeps the height and its limits, the second keeps the width but still
        // scales its limits. At 1.5 the right edge 140 moves to 210, so a label still 40 wide
        // starts at 170; its centre 120 moves to 180, which gives 160.
        TControlScaleRule Rule;
        TControlGeometry Expected;
    } const cases[] = {
        {"plain control", {}, {15, 150, 20, 60, {20, 60, 30, 90}}},
        {"right-aligned label keeps its right edge",
         {true, true, TControlScaleRule::AlignRight},
         {15, 170, 13, 40, {13, 60, 20, 90}}},
        {"centred label keeps its centre",
         {true, true, TControlScaleRule::AlignCentre},
         {15, 160, 13, 40, {13, 60, 20, 90}}},
        {"left-aligned label", {true, true, TControlScaleRule::AlignLeft}, {15, 150, 13, 40, {13, 60, 20, 90}}},
        {"edit: height follows its font",
         {true, false, TControlScaleRule::AlignLeft},
         {15, 150, 13, 60, {13, 60, 20, 90}}},
    };
    for (const auto& c : cases) {
        const TControlGeometry g = ScaleControlGeometry(label, c.Rule, 1.5);
        EXPECT_EQ(g.Top, c.Expected.Top) << c.Case;
        EXPECT_EQ(g.Left, c.Expected.Left) << c.Case;
        EXPECT_EQ(g.Height, c.Expected.Height) << c.Case;
        EXPECT_EQ(g.Width, c.Expected.Width) << c.Case;
        EXPECT_EQ(g.Constraints.MinHeight, c.Expected.Constraints.MinHeight) << c.Case;
        EXPECT_EQ(g.Constraints.MinWidth, c.Expected.Constraints.MinWidth) << c.Case;
        EXPECT_EQ(g.Constraints.MaxHeight, c.Expected.Constraints.MaxHeight) << c.Case;
        EXPECT_EQ(g.Constraints.MaxWidth, c.Expected.Constraints.MaxWidth) << c.Case;
    }
}

} // namespace
