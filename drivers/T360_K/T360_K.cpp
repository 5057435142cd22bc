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

// The version is the library file's own: it tells it while it finds its
// own file.
bool FindsItsOwnFile()
{
    Dl_info info{};
    return ::dladdr(reinterpret_cast<void*>(&FindsItsOwnFile), &info) != 0 && info.dli_fname && *info.dli_fname;
}

} // namespace

TDriverLibrary& TheDriverLibrary()
{
    static TDriverLibrary library({Create, {"1", "1", "0", "9"}, FindsItsOwnFile, t360::ResetKCalibration, tuCommon});
    return library;
}

} // namespace tarvix::drivers
