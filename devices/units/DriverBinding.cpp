#include "devices/units/DriverBinding.h"

#include "comms/SerialDllObject.h"
#include "devices/dll/DllObject.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/units/LegacyDriver.h"

namespace {

bool ReadSerialLibraryVersion(QString& major, QString& minor, QString& release, QString& build)
{
    TSerialDllObject serial;
    if (!serial.Load(ProgramFolder()))
        return false;
    // A library whose Version call answers false (or is missing) is listed
    // all the same, each of its texts "?".
    serial.ReadVersion(major, minor, release, build);
    return true;
}

} // namespace

void RegisterDriverBinding(TServiceScope& services)
{
    TDriverLibraryServices drivers;
    drivers.CreateDriver = [] { return std::unique_ptr<IUnitDriver>(std::make_unique<TDllObject>()); };
    drivers.ReadSerialLibraryVersion = &ReadSerialLibraryVersion;
    services.Install(DriverLibrarySeam(), std::move(drivers));
}
