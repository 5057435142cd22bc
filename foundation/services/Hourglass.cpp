#include "foundation/services/Hourglass.h"

namespace {

THourglassDisplay GDisplay;
// Whether we showed the hourglass, so that only our own is taken away.
bool GHourglassShown = false;

} // namespace

THourglassDisplay InstallHourglassDisplay(THourglassDisplay display)
{
    THourglassDisplay previous = std::move(GDisplay);
    GDisplay = std::move(display);
    return previous;
}

void BeginHourglass()
{
    if (GHourglassShown || (GDisplay.IsShowing && GDisplay.IsShowing()))
        return;
    if (GDisplay.Show)
        GDisplay.Show();
    GHourglassShown = true;
}

void EndHourglass()
{
    if (!GHourglassShown)
        return;
    GHourglassShown = false;
    if (GDisplay.Restore)
        GDisplay.Restore();
}
