// The hourglass cursor around long steps.
//
// Model code shows the hourglass through these calls; the program installs
// the display that changes the screen cursor. Until one is installed the
// calls only keep their state.
#pragma once

#include "foundation/services/Seam.h"

#include <functional>

// How the screen shows the hourglass.
struct THourglassDisplay
{
    // True when the screen shows the hourglass already (e.g. someone else's).
    std::function<bool()> IsShowing;
    // Shows the hourglass on top of the cursor shown now.
    std::function<void()> Show;
    // Takes the hourglass away, showing the cursor from before.
    std::function<void()> Restore;
};

// Where the display is installed; empty members do nothing.
TSeam<THourglassDisplay>& HourglassSeam();

// Shows the hourglass, remembering the cursor shown before; when the
// hourglass shows already, nothing changes.
void BeginHourglass();
// Shows the remembered cursor again. Calls do not nest: the first
// EndHourglass ends the hourglass.
void EndHourglass();

// Begins the hourglass for the lifetime of the object.
class THourglass
{
public:
    THourglass() { BeginHourglass(); }
    ~THourglass() { EndHourglass(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};
