/*
 * Keeps one QPrinter, built on first use, and runs the page setup dialog, or the function set in
 * its seam, on that printer.
 */
#include "app/reports/ProgramPrinter.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include <memory>

namespace {

std::unique_ptr<QPrinter>& Printer()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

} // namespace

QPrinter& ProgramPrinter()
{
    if (!Printer())
        Printer() = std::make_unique<QPrinter>();
    return *Printer();
}

void FreeProgramPrinter()
{
    // References obtained from ProgramPrinter before this call dangle afterwards, so fetch the
    // printer again.
    Printer().reset();
}

TSeam<TPageSetupDialog>& PageSetupDialogSeam()
{
    static TSeam<TPageSetupDialog> seam;
    return seam;
}

int ShowPrinterSetup(QWidget* owner)
{
    QPrinter& printer = ProgramPrinter();
    if (const TPageSetupDialog& dialog = PageSetupDialogSeam().Get())
        return dialog(printer, owner);
    QPageSetupDialog dialog(&printer, owner);
    return dialog.exec();
}
