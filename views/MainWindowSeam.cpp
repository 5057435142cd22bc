/*
 * Holds the one main window seam, constructed on the first call.
 */
#include "views/MainWindowSeam.h"

TSeam<QWidget*>& MainWindowSeam()
{
    static TSeam<QWidget*> seam;
    return seam;
}
