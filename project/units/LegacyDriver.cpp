/*
 * Holds the one shared seam of driver library services and creates bindings through it, when
 * CreateDriver is set.
 */
#include "project/units/LegacyDriver.h"

TSeam<TDriverLibraryServices>& DriverLibrarySeam()
{
    static TSeam<TDriverLibraryServices> seam;
    return seam;
}

std::unique_ptr<IUnitDriver> CreateUnitDriver()
{
    const TDriverLibraryServices& services = DriverLibrarySeam().Get();
    return services.CreateDriver ? services.CreateDriver() : nullptr;
}
