#include "views/tables/ErrorHandler.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"

#include <exception>

void ShowHandledException()
{
    try {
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
