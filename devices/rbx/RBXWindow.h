// How the device models open the RBX configuration window, which lives with
// the program's windows: a 260S unit shows it for its own module type on
// the project's COM port. The program installs the opener at start-up;
// until then nothing opens and the answer is false.
#pragma once

#include "foundation/services/Seam.h"

#include <functional>

// Opens the window for any module (`allModules`) or for one module type on
// COM `port`; false when it was not shown.
using TRBXWindowOpener = std::function<bool(bool allModules, quint16 moduleType, int port)>;

TSeam<TRBXWindowOpener>& RBXWindowSeam();

// Through the installed opener.
bool ShowRBXWindow(bool allModules, quint16 moduleType, int port);
