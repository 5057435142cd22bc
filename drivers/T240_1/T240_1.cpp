// The driver library of the 240-1 units: Drivers/T240_1.dll.
#include "drivers/core/t240/T240Driver.h"
#include "drivers/core/t240/T240Library.h"

namespace tarvix::drivers {

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library(t240::LibraryDescription<t240::TT240Driver>({"1", "0", "7", "19"}));
    return library;
}

} // namespace tarvix::drivers
