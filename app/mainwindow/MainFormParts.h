// What the main window's source files share: the navigator pane's least
// width and the end of the program's message loop.
#pragma once

#include <QCoreApplication>
#include <QThread>

namespace MainFormParts {

// The navigator pane's least width (as laid out and as restored).
constexpr int MinimumNavigatorWidth = 10;

// Ends the program's message loop with the code. Without a running loop
// (the window driven by a test) nothing happens: an exit then would end
// every modal loop started afterwards at once.
inline void ExitProgramLoop(int code)
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

} // namespace MainFormParts
