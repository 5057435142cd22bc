/*
 * Fills the model factory's table with the unit classes served by a driver library and installs
 * the services through which the project tools reach such a library. RegisterDriverUnitClasses
 * walks a fixed table, picks each row's maker and registers it with the row's type code. The
 * makers run later, when a unit is created, so nothing is loaded during registration.
 */
#include "devices/units/DriverUnitClasses.h"

#include "comms/SerialDllObject.h"
#include "devices/dll/DllObject.h"
#include "devices/units/UnitDLL.h"
#include "devices/units360/Unit360.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ConfigDBObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitHooks.h"

namespace {

// Gives every class the one signature TMaker needs; the owner is ignored.
template <class T> std::unique_ptr<TUnitBase> MakeUnit(IObjectInterface* /*owner*/)
{
    return std::make_unique<T>();
}

using TMaker = std::unique_ptr<TUnitBase> (*)(IObjectInterface*);

// A row without a BroadcastClass keeps its usual class under either switch setting.
struct TDriverUnitRow
{
    const char* ModelText;
    int TypeCode;
    TMaker Class;
    // The class while the development switch BroadCast is on.
    TMaker BroadcastClass = nullptr;
};

// One row per model text of a unit programmed through its driver library.
const TDriverUnitRow DriverUnitRows[] = {
    {"240-1", 1, &MakeUnit<TUnit2401>},
    {"720-1", 5, &MakeUnit<TUnit2401>},
    {"240-2", 2, &MakeUnit<TUnit2402>, &MakeUnit<TUnit2402B>},
    {"720-2", 6, &MakeUnit<TUnit2402>, &MakeUnit<TUnit2402B>},
    {"240-3", 3, &MakeUnit<TUnit2403>},
    {"720-3", 7, &MakeUnit<TUnit2403>},
    {"240-4", 4, &MakeUnit<TUnit2404>},
    {"720-4", 8, &MakeUnit<TUnit2404>},
    {"360-1", 13, &MakeUnit<TUnit360U>},
    {"360-2", 14, &MakeUnit<TUnit360U>},
    {"360-K", 15, &MakeUnit<TUnit360K>},
    {"720-K", 16, &MakeUnit<TUnit360K>},
    {"360-K2", 17, &MakeUnit<TUnit380K>},
    {"720-K2", 18, &MakeUnit<TUnit380K>},
    {"380-K", 0, &MakeUnit<TUnit380K>},
    {"730-K", 0, &MakeUnit<TUnit380K>},
    {"*", 0, &MakeUnit<TUnitDLL>},
};

// False when the library cannot be loaded, and then the four texts are not touched; otherwise
// ReadVersion's own answer.
bool ReadSerialLibraryVersion(QString& major, QString& minor, QString& release, QString& build)
{
    TSerialDllObject serial;
    if (!serial.Load(ProgramFolder()))
        return false;
    return serial.ReadVersion(major, minor, release, build);
}

} // namespace

void RegisterDriverUnitClasses(TServiceScope& services)
{
    // The switch is read now, when the development settings are open.
    const bool broadcast = DevIni() && DevIni()->BroadCast;
    for (const TDriverUnitRow& row : DriverUnitRows) {
        // With the switch on, "240-2" gets TUnit2402B while "240-1", which has no broadcast class,
        // still gets TUnit2401.
        const TMaker maker = broadcast && row.BroadcastClass ? row.BroadcastClass : row.Class;
        services.Register(UnitClasses(), QString::fromLatin1(row.ModelText), {maker, row.TypeCode});
    }
    TDriverLibraryServices drivers;
    // Each call makes a new driver object, which the caller owns.
    drivers.CreateDriver = [] { return std::unique_ptr<IUnitDriver>(std::make_unique<TDllObject>()); };
    drivers.ReadSerialLibraryVersion = &ReadSerialLibraryVersion;
    services.Install(DriverLibrarySeam(), std::move(drivers));
}
