// The driver library of the 240-4 units: Drivers/T240_4.dll.
#include "drivers/core/t240/T2404Driver.h"
#include "drivers/core/t240/T240Library.h"

namespace tarvix::drivers {

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library(t240::LibraryDescription<t240::TT2404Driver>({"1", "1", "4", "7"}));
    return library;
}

} // namespace tarvix::drivers
