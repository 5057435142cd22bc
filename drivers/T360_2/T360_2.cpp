// The driver library of the 360-2 units: Drivers/T360_2.dll.
#include "drivers/core/DriverLibrary.h"
#include "drivers/core/t360/T3602Driver.h"

namespace tarvix::drivers {

namespace {

std::unique_ptr<TDriverObject> Create(int port, const std::string& driverFolder)
{
    // Refuses to open (raises) when Wirelane or its port does not open.
    return std::make_unique<t360::TT3602Driver>(OpenWirelane(port, driverFolder, t360::TT3602Driver::Baud, true));
}

} // namespace

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library({Create, {"1", "0", "1", "6"}, nullptr, nullptr, tuCommon});
    return library;
}

} // namespace tarvix::drivers
