/*
 * Keeps the single main window seam, created holding nullptr on first call.
 */
#include "app/shell/MainWindow.h"

TSeam<IMainWindow*>& MainWindowShellSeam()
{
    static TSeam<IMainWindow*> seam(nullptr);
    return seam;
}
