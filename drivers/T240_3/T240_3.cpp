// The driver library of the 240-3 units: Drivers/T240_3.dll.
#include "drivers/core/t240/T240Library.h"
#include "drivers/core/t240/T240Models.h"

namespace tarvix::drivers {

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library(
        t240::LibraryDescription<t240::TT2403Driver>({"1", "0", "5", "11"}, tuReadPulsedInputRate));
    return library;
}

} // namespace tarvix::drivers
