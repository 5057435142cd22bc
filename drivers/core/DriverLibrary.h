// The one driver object of a loaded driver library and the rules by which
// the exports reach it.
//
// Each library defines TheDriverLibrary() (its description: how its driver
// object is made, its version, which value conversions may run on a
// temporary object). The exports in drivers/core/exports/ call it.
#pragma once

#include "drivers/core/DriverObject.h"

#include <array>
#include <memory>
#include <string>

namespace tarvix::drivers {

// Exports that run on a temporary object (made without a port) when the
// library holds no driver object.
enum TTemporaryUse : unsigned
{
    tuSetpointValue = 1u << 0,
    tuPulsedRateValue = 1u << 1,
    tuPulsedCountValue = 1u << 2,
    tuSensitivityValue = 1u << 3,
    tuUpdateTimeValue = 1u << 4,
    tuDinDebounce = 1u << 5,
    tuAinDebounce = 1u << 6,
    tuReadPulsedInputRate = 1u << 7,
    tuDecoders = 1u << 8,
    // What every library allows.
    tuCommon = tuSetpointValue | tuPulsedRateValue | tuSensitivityValue | tuUpdateTimeValue | tuDinDebounce |
               tuAinDebounce | tuDecoders,
};

struct TLibraryDescription
{
    // Makes the driver object: with port 0 a temporary object without
    // Wirelane. Raises when the library refuses to open (T360 libraries).
    std::unique_ptr<TDriverObject> (*Create)(int port, const std::string& driverFolder) = nullptr;
    // The four version texts (major, minor, release, build).
    std::array<const char*, 4> Version = {};
    // Whether the library can tell its version (none: always).
    bool (*CanTellVersion)() = nullptr;
    // Library-wide state that goes back to its start when a port is opened
    // or closed (may be nullptr).
    void (*ResetLibraryState)() = nullptr;
    unsigned TemporaryUses = tuCommon;
};

class TDriverLibrary
{
public:
    explicit TDriverLibrary(const TLibraryDescription& description) : FDescription(description) {}
    // A library unloaded with its port still open keeps the object: closing
    // the port then could reach a Wirelane that is already gone.
    ~TDriverLibrary() { (void)FObject.release(); }
    TDriverLibrary(const TDriverLibrary&) = delete;
    TDriverLibrary& operator=(const TDriverLibrary&) = delete;

    const TLibraryDescription& Description() const { return FDescription; }

    // Replaces the driver object by one on COM `port`; false (and no object)
    // when the library refuses.
    bool Open(int port, const std::string& driverFolder);
    // Destroys the driver object, closing its port.
    void Close();
    // The driver object, or nullptr.
    TDriverObject* Object() const { return FObject.get(); }

    // Runs `operation` on the driver object; without one, on a temporary
    // object when `use` allows it, else answers false.
    template <typename TOperation> bool RunConversion(TTemporaryUse use, TOperation&& operation)
    {
        if (FObject)
            return operation(*FObject);
        if (!(FDescription.TemporaryUses & use))
            return false;
        const std::unique_ptr<TDriverObject> temporary = FDescription.Create(0, std::string());
        return temporary && operation(*temporary);
    }

private:
    TLibraryDescription FDescription;
    std::unique_ptr<TDriverObject> FObject;
};

// The library's own instance; each library defines it.
TDriverLibrary& TheDriverLibrary();

} // namespace tarvix::drivers
