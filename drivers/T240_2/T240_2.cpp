// The driver library of the 240-2 units: Drivers/T240_2.dll.
#include "drivers/core/t240/T240Library.h"
#include "drivers/core/t240/T240Models.h"

namespace tarvix::drivers {

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library(t240::LibraryDescription<t240::TT2402Driver>({"1", "0", "4", "14"}));
    return library;
}

} // namespace tarvix::drivers
