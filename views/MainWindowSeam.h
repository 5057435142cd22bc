// The program's main window while it exists: the owner of message boxes and
// file dialogs shown while no window of the program is active, so that they
// stand over it. The main window installs itself.
#pragma once

#include "foundation/services/Seam.h"

class QWidget;

TSeam<QWidget*>& MainWindowSeam();
