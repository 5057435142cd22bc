#include "views/tables/ErrorHandler.h"

#include "foundation/core/Exceptions.h"
#include "foundation/services/Prompt.h"

bool RunHandled(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const EUserAbort&) {
    } catch (const ECancelProgress&) {
    } catch (const Exception& error) {
        ShowError(error.Message());
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    return false;
}
