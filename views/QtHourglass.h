// The hourglass on the screen: the application's override cursor.
#pragma once

#include "foundation/services/Hourglass.h"

// The display that makes BeginHourglass/EndHourglass change the screen
// cursor (installed in HourglassSeam at start-up). The hourglass is pushed on
// top of whatever override cursor was shown, so taking it away again shows
// exactly the cursor from before.
THourglassDisplay QtHourglassDisplay();
