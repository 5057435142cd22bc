#include "foundation/widgets/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The screen cursor is the application's override cursor. The hourglass is
// pushed on top of whatever override was shown, so taking it away again
// shows exactly the cursor from before.
bool GHourglassPushed = false;

} // namespace

void BeginHourglass()
{
    const QCursor* current = QGuiApplication::overrideCursor();
    if (current && current->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    GHourglassPushed = true;
}

void EndHourglass()
{
    if (!GHourglassPushed)
        return;
    QGuiApplication::restoreOverrideCursor();
    GHourglassPushed = false;
}
