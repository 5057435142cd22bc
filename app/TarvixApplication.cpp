#include "app/TarvixApplication.h"

#include "views/tables/ErrorHandler.h"

#include <QtGlobal>

TTarvixApplication::TTarvixApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TTarvixApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Showing the error runs a message box of its own; should that fail
        // too, the program still goes on.
        try {
            ShowHandledException();
        } catch (...) {
            qWarning("An error could not be shown.");
        }
    }
    return false;
}
