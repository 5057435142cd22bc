/*
 * Scales pixel values and control geometry from the 96 pixels per inch of the design to the
 * screen. One state for the whole process holds the two switches and the main window's factor;
 * InitDpiScale sets the factor, and until then it is 1. The short overloads fill in values from
 * that state and hand over to overloads that work on their arguments alone. Nearly all results
 * pass through RoundHalfEven; CeilToInt serves the maximums of ScaleSizeConstraints.
 */
#include "foundation/core/Rescale.h"

#include <cmath>

namespace {

struct TRescaleState
{
    bool FormBuxFix = true;
    // Only stored here: no scaling function in this file asks for it, so whoever scales frames has
    // to.
    bool FrameScale = true;
    TDpiScale Main;
};

TRescaleState& State()
{
    static TRescaleState state;
    return state;
}

int ScaleRounded(int value, double factor)
{
    return RoundHalfEven(value * factor);
}

} // namespace

int RoundHalfEven(double value)
{
    // std::nearbyint rounds in the current mode, which we do not rely on.
    const double floor = std::floor(value);
    // Taken from the floor, the fraction lies in 0..1 for negative values too: -2.5 has floor -3
    // and fraction 0.5. `fmod` keeps the sign (-1 here), hence the test against 0 rather than 1;
    // -3 is odd, so the result is -2.
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return static_cast<int>(result);
}

int CeilToInt(double value)
{
    // Products like 200 × 1.5 × 1.05 come out a hair above the whole number
    // they stand for; that hair does not add a pixel.
    return static_cast<int>(std::ceil(value - 1e-9));
}

bool FormBuxFixEnabled()
{
    return State().FormBuxFix;
}

void SetFormBuxFixEnabled(bool enabled)
{
    State().FormBuxFix = enabled;
}

bool FrameScaleEnabled()
{
    return State().FrameScale;
}

void SetFrameScaleEnabled(bool enabled)
{
    State().FrameScale = enabled;
}

double DialogScaleFactor()
{
    return State().Main.DpiScaleFactor;
}

int ScreenPixelsPerInch()
{
    return State().Main.ScreenPixelsPerInch;
}

const TDpiScale& MainDpiScale()
{
    // A reference to the live state: a later InitDpiScale or ResetDpiScale shows through it.
    return State().Main;
}

TDpiScale InitDpiScale(int screenPixelsPerInch)
{
    TRescaleState& state = State();
    state.Main.ScreenPixelsPerInch = screenPixelsPerInch > 0 ? screenPixelsPerInch : 96;
    state.Main.DesignPixelsPerInch = 96;
    // The cast keeps the division from being one of integers: 120 / 96 must give 1.25, not 1.
    state.Main.DpiScaleFactor = double(state.Main.ScreenPixelsPerInch) / state.Main.DesignPixelsPerInch;
    return state.Main;
}

void ResetDpiScale()
{
    State() = TRescaleState();
}

int ScalePixels(int pixels)
{
    return ScalePixels(pixels, State().Main.DpiScaleFactor, State().FormBuxFix);
}

int ScalePixels(int pixels, double factor, bool formBuxFixEnabled)
{
    return formBuxFixEnabled ? ScaleRounded(pixels, factor) : pixels;
}

int ScalePixelsByScreen(int pixels)
{
    // This path does not ask the FormBuxFix switch, unlike ScalePixels.
    return ScalePixelsByScreen(pixels, ScreenPixelsPerInch());
}

int ScalePixelsByScreen(int pixels, int screenPixelsPerInch)
{
    if (screenPixelsPerInch == 96)
        return pixels;
    // 10 pixels at 120 per inch are 12.5 and give 12.
    return RoundHalfEven(double(pixels) * screenPixelsPerInch / 96.0);
}

TSizeConstraints ScaleSizeConstraints(const TSizeConstraints& constraints, double factor)
{
    TSizeConstraints scaled;
    scaled.MinHeight = ScaleRounded(constraints.MinHeight, factor);
    scaled.MinWidth = ScaleRounded(constraints.MinWidth, factor);
    // Rounding up keeps equal limits from crossing: 50 at 1.25 is 62.5, a minimum of 62 and a
    // maximum of 63. A maximum of 0 (none) stays 0.
    scaled.MaxHeight = CeilToInt(constraints.MaxHeight * factor);
    scaled.MaxWidth = CeilToInt(constraints.MaxWidth * factor);
    return scaled;
}

TControlGeometry ScaleControlGeometry(const TControlGeometry& geometry, const TControlScaleRule& rule, double factor)
{
    // Starts as a copy, so whatever the rule exempts below keeps its recorded value.
    TControlGeometry scaled = geometry;
    scaled.Top = ScaleRounded(geometry.Top, factor);
    // The unscaled width places a label that keeps its width.
    const double width = geometry.Width;
    // With left 100, width 40 and factor 1.5, the right edge 140 goes to 210 and the label starts
    // at 170; centred, the middle 120 goes to 180 and it starts at 160. `width` is a double so
    // that half of an odd width is not cut off.
    if (rule.AutoSizeLabel && rule.Align == TControlScaleRule::AlignRight)
        scaled.Left = RoundHalfEven(factor * (geometry.Left + width) - width);
    else if (rule.AutoSizeLabel && rule.Align == TControlScaleRule::AlignCentre)
        scaled.Left = RoundHalfEven(factor * (geometry.Left + width / 2) - width / 2);
    else
        scaled.Left = ScaleRounded(geometry.Left, factor);
    if (!rule.FixedHeight) {
        scaled.Height = ScaleRounded(geometry.Height, factor);
        scaled.Constraints.MinHeight = ScaleRounded(geometry.Constraints.MinHeight, factor);
        // Maximums are rounded to the nearest here, not up as in ScaleSizeConstraints.
        scaled.Constraints.MaxHeight = ScaleRounded(geometry.Constraints.MaxHeight, factor);
    }
    if (!rule.AutoSizeLabel)
        scaled.Width = ScaleRounded(geometry.Width, factor);
    // The width limits scale even for a label whose own width is kept.
    scaled.Constraints.MinWidth = ScaleRounded(geometry.Constraints.MinWidth, factor);
    scaled.Constraints.MaxWidth = ScaleRounded(geometry.Constraints.MaxWidth, factor);
    return scaled;
}
