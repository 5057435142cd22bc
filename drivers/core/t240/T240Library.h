// The description of a 240-family driver library: its driver object on a
// Wirelane binding whose load and open are not tested (a failure shows as
// the failure of the first unit operation), its version, and the value
// conversions that need no port.
#pragma once

#include "drivers/core/DriverLibrary.h"

namespace tarvix::drivers::t240 {

constexpr int Baud = 9600;

template <typename TDriver> std::unique_ptr<TDriverObject> CreateDriver(int port, const std::string& driverFolder)
{
    return std::make_unique<TDriver>(OpenWirelane(port, driverFolder, Baud, false));
}

template <typename TDriver>
TLibraryDescription LibraryDescription(std::array<const char*, 4> version, unsigned temporaryUses = 0)
{
    TLibraryDescription description;
    description.Create = &CreateDriver<TDriver>;
    description.Version = version;
    description.TemporaryUses = tuCommon | tuPulsedCountValue | temporaryUses;
    return description;
}

} // namespace tarvix::drivers::t240
