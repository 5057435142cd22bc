// Scaling of pixel values to the screen's resolution.
//
// Forms and frames are laid out for 96 pixels per inch. The main window
// records the screen's logical pixels per inch at start-up; the ratio to 96
// is the factor by which pixel constants and recorded control geometry are
// scaled. Two switches of the settings (FormBuxFix and FrameScale of WIN)
// turn the scaling of forms and of frames off.
//
// Every rounding here is to the nearest integer with halves to the even
// neighbour (12.5 gives 12).
#pragma once

struct TDpiScale
{
    int ScreenPixelsPerInch = 96;
    int DesignPixelsPerInch = 96;
    double DpiScaleFactor = 1.0; // screen / design
};

// Halves to the even neighbour.
int RoundHalfEven(double value);
// The smallest integer not below the value (ignoring an error of 1e-9 left
// by floating-point products).
int CeilToInt(double value);

// Switches and factors; at program start both switches are on and every
// factor is 1.
bool FormBuxFixEnabled();
void SetFormBuxFixEnabled(bool enabled);
bool FrameScaleEnabled();
void SetFrameScaleEnabled(bool enabled);
// The dialog scale factor: screen pixels per inch / 96 of the main window.
double DialogScaleFactor();
// The pixels per inch of the screen (for ScalePixelsByScreen).
int ScreenPixelsPerInch();
// The main window's values; its factor is the DPI factor of ScalePixels,
// RescaleForm and RescaleFrame.
const TDpiScale& MainDpiScale();
// Records the main window's screen resolution: its values, the screen's
// pixels per inch and the dialog scale factor (a resolution below 1 counts
// as 96).
TDpiScale InitDpiScale(int screenPixelsPerInch);
// Back to 96 pixels per inch and both switches on (program start, tests).
void ResetDpiScale();

// n times the main window's factor, rounded, when FormBuxFix is on; n otherwise.
int ScalePixels(int pixels);
// The same with a given factor and switch.
int ScalePixels(int pixels, double factor, bool formBuxFixEnabled);
// n at 96 pixels per inch, else round(n × pixels per inch / 96).
int ScalePixelsByScreen(int pixels);
int ScalePixelsByScreen(int pixels, int screenPixelsPerInch);

// Size constraints of a control (0 = none).
struct TSizeConstraints
{
    int MinHeight = 0;
    int MinWidth = 0;
    int MaxHeight = 0;
    int MaxWidth = 0;
};
// Minimums rounded, maximums rounded up.
TSizeConstraints ScaleSizeConstraints(const TSizeConstraints& constraints, double factor);

// The recorded geometry of one control.
struct TControlGeometry
{
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
    TSizeConstraints Constraints;
};

// How a control scales.
struct TControlScaleRule
{
    enum TAlign
    {
        AlignLeft,
        AlignRight,
        AlignCentre
    };
    // Labels and single-line edits: the height follows the font.
    bool FixedHeight = false;
    // A label whose size follows its text: its width is kept and its
    // alignment decides which point of it keeps its scaled place.
    bool AutoSizeLabel = false;
    TAlign Align = AlignLeft;
};

// One control's geometry scaled by the factor.
TControlGeometry ScaleControlGeometry(const TControlGeometry& geometry, const TControlScaleRule& rule, double factor);
