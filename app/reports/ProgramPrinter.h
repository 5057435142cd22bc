// The program's one printer: "&Printer Setup" sets up its page, and the
// reports print through it. Made on first use, kept until the program ends.
#pragma once

#include "foundation/services/Seam.h"

#include <functional>

class QPrinter;
class QWidget;

QPrinter& ProgramPrinter();
// Frees the printer (program end, tests); the next use makes a new one.
void FreeProgramPrinter();

// The page setup dialog on the printer, shown modally over the owner; its
// modal result. Empty, the default, shows Qt's page setup dialog.
using TPageSetupDialog = std::function<int(QPrinter& printer, QWidget* owner)>;
TSeam<TPageSetupDialog>& PageSetupDialogSeam();
// "&Printer Setup": the page setup dialog on the program's printer.
int ShowPrinterSetup(QWidget* owner);
