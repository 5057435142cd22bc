// The driver library of the 240-1 units: Drivers/T240_1.dll.
#include "drivers/core/DriverLibrary.h"
#include "drivers/core/t240/T240Driver.h"

namespace tarvix::drivers {

namespace {

std::unique_ptr<TDriverObject> Create(int port, const std::string& driverFolder)
{
    // Neither Wirelane's load nor its port is tested: a failure shows as the
    // failure of the first unit operation.
    return std::make_unique<t240::TT240Driver>(OpenWirelane(port, driverFolder, 9600, false));
}

bool Version(std::array<std::string, 4>& texts)
{
    texts = {"1", "0", "7", "19"};
    return true;
}

} // namespace

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library({Create, Version, nullptr, tuCommon | tuPulsedCountValue});
    return library;
}

} // namespace tarvix::drivers
