/*
 * Keeps one program-wide opener, created on first use, and forwards requests to it.
 */
#include "devices/rbx/RBXWindow.h"

TSeam<TRBXWindowOpener>& RBXWindowSeam()
{
    static TSeam<TRBXWindowOpener> seam;
    return seam;
}

bool ShowRBXWindow(bool allModules, quint16 moduleType, int port)
{
    const TRBXWindowOpener& opener = RBXWindowSeam().Get();
    // An empty opener answers false.
    return opener && opener(allModules, moduleType, port);
}
