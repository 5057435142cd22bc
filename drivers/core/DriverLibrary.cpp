/*
 * Swaps the library's single driver object: the old one is destroyed before its successor is
 * created, and an exception during creation becomes a false answer.
 */
#include "drivers/core/DriverLibrary.h"

namespace tarvix::drivers {

bool TDriverLibrary::Open(int port, const std::string& driverFolder)
{
    Close();
    if (FDescription.ResetLibraryState)
        FDescription.ResetLibraryState();
    try {
        FObject = FDescription.Create(port, driverFolder);
    } catch (...) {
        FObject.reset();
    }
    return FObject != nullptr;
}

void TDriverLibrary::Close()
{
    FObject.reset();
    if (FDescription.ResetLibraryState)
        FDescription.ResetLibraryState();
}

} // namespace tarvix::drivers
