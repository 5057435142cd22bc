/*
 * Turns exceptions from a user's action into a message and a plain yes or no. Each message is
 * shown through ShowHandledException, which raises the current exception again to sort it by type.
 * The two command functions first ask TProjectChangeScope::FailureNoted: once a write has failed,
 * they show nothing themselves and leave the failure to the command around them.
 */
#include "views/tables/ErrorHandler.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/units/UnitObject.h"

#include <QDialog>

#include <exception>

void ShowHandledException()
{
    try {
        // A bare throw needs an exception in flight; without one the program terminates.
        // Cancellations come first, so they end silently before the broader handlers are tried.
        throw;
    } catch (const EUserAbort&) {
    } catch (const ECancelProgress&) {
    } catch (const Exception& error) {
        ShowError(error.Message());
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("An unexpected error occurred."));
    }
}

bool RunHandled(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (...) {
        ShowHandledException();
    }
    return false;
}

bool RunHandledCommand(TObjectBasic* object, const std::function<void()>& work)
{
    const TUnit* unit = TUnit::FindOwningUnit(object);
    TProject* project = unit ? unit->GetProject() : nullptr;
    if (!project)
        return RunHandled(work);
    return RunProjectChange(project, [&] {
        try {
            work();
            return true;
        } catch (const EUserAbort&) {
        } catch (const ECancelProgress&) {
        } catch (...) {
            // A failed write fails the command whole; anything else was
            // refused: its message, and only the files go back.
            if (TProjectChangeScope::FailureNoted())
                throw;
            ShowHandledException();
        }
        // Cancellations fall through to here too: silent, but still answered as work that did not
        // run through.
        return false;
    });
}

bool RunHandledInCommand(QDialog& dialog, const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        if (!TProjectChangeScope::FailureNoted()) {
            ShowHandledException();
            return false;
        }
    }
    // A failed write, raised or only noted by its writer.
    if (TProjectChangeScope::FailureNoted()) {
        dialog.done(mrCancel);
        return false;
    }
    return true;
}
