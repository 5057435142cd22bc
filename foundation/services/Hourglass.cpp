#include "foundation/services/Hourglass.h"

namespace {

// Whether we showed the hourglass, so that only our own is taken away.
bool GHourglassShown = false;

} // namespace

TSeam<THourglassDisplay>& HourglassSeam()
{
    static TSeam<THourglassDisplay> seam;
    return seam;
}

void BeginHourglass()
{
    const THourglassDisplay& display = HourglassSeam().Get();
    if (GHourglassShown || (display.IsShowing && display.IsShowing()))
        return;
    if (display.Show)
        display.Show();
    GHourglassShown = true;
}

void EndHourglass()
{
    if (!GHourglassShown)
        return;
    GHourglassShown = false;
    const THourglassDisplay& display = HourglassSeam().Get();
    if (display.Restore)
        display.Restore();
}
