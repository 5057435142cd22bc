/*
 * Hands the hourglass service three callbacks that read, push and pop the top of Qt's override
 * cursor stack.
 */
#include "foundation/widgets/Hourglass.h"

#include <QCursor>
#include <QGuiApplication>

void InstallQtHourglass()
{
    THourglassDisplay display;
    display.IsShowing = [] {
        const QCursor* current = QGuiApplication::overrideCursor();
        // Null while no override cursor is set.
        return current && current->shape() == Qt::WaitCursor;
    };
    display.Show = [] { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); };
    display.Restore = [] { QGuiApplication::restoreOverrideCursor(); };
    InstallHourglassDisplay(std::move(display));
}
