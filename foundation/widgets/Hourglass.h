// The hourglass on the screen: the application's override cursor.
#pragma once

#include "foundation/services/Hourglass.h"

// Makes BeginHourglass/EndHourglass change the screen cursor. The hourglass
// is pushed on top of whatever override cursor was shown, so taking it away
// again shows exactly the cursor from before.
void InstallQtHourglass();
