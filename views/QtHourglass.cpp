/*
 * Maps the hourglass's three operations onto Qt's stack of override cursors, so each Show needs
 * its own Restore.
 */
#include "views/QtHourglass.h"

#include <QCursor>
#include <QGuiApplication>

THourglassDisplay QtHourglassDisplay()
{
    THourglassDisplay display;
    display.IsShowing = [] {
        // Null when no override cursor is set, which counts as not showing.
        const QCursor* current = QGuiApplication::overrideCursor();
        return current && current->shape() == Qt::WaitCursor;
    };
    display.Show = [] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); };
    display.Restore = [] { QGuiApplication::restoreOverrideCursor(); };
    return display;
}
