// The driver library of the K units (720-K, 730-K): Drivers/T360_K.dll.
#include "drivers/core/DriverLibrary.h"
#include "drivers/core/t360/T360KDriver.h"

#include <dlfcn.h>

namespace tarvix::drivers {

namespace {

std::unique_ptr<TDriverObject> Create(int port, const std::string& driverFolder)
{
    // Refuses to open (raises) when Wirelane or its port does not open.
    return std::make_unique<t360::TT360KDriver>(OpenWirelane(port, driverFolder, 9600, true));
}

// The library file's own version; false when the library cannot find its
// own file.
bool Version(std::array<std::string, 4>& texts)
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&Version), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return false;
    texts = {"1", "1", "0", "9"};
    return true;
}

} // namespace

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library({Create, Version, t360::ResetKCalibration, tuCommon});
    return library;
}

} // namespace tarvix::drivers
