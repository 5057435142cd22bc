/*
 * Connects the legacy subsystem to the rest of the program. At start-up it registers a wrapper
 * factory for each legacy I/O table and installs a handler that keeps gateway routes valid when a
 * unit is deleted. Two factory functions give callers a unit's I/O list and mapping list through
 * interfaces, so they need not know the concrete classes.
 */
#include "legacy/LegacyServices.h"

#include "foundation/services/Seam.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

void RegisterLegacyServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("legacy"));
    TRegistry<TTableWrapperClass, TProjectTable>& wrappers = TableWrapperClasses();
    services.Register(wrappers, TProjectTable::Sensitivity, &MakeTableWrapper<TSensitivitysDB>);
    services.Register(wrappers, TProjectTable::PulsedIn, &MakeTableWrapper<TPulsedInputsDB>);
    services.Register(wrappers, TProjectTable::Setpoints, &MakeTableWrapper<TSetpointsDB>);
    services.Register(wrappers, TProjectTable::Dio, &MakeTableWrapper<TDigitalInputOutputDB>);
    services.Register(wrappers, TProjectTable::PulsedOut, &MakeTableWrapper<TPulsedOutputsDB>);
    // A deleted unit's gateway routes name it by its address.
    services.Install(LeavingUnitReferencesSeam(), [](TUnit& holder, const TUnit& leaving, const QString& reference) {
        // Of() yields null for a holder without such an image, which is then passed over.
        // Otherwise routes naming the leaving unit's ID get the reference text instead.
        if (TMaps240c* image = TMaps240c::Of(&holder))
            image->ReplaceUnitInRoutes(leaving.GetUnitID(), reference);
    });
}

std::unique_ptr<ILegacyIOList> CreateLegacyIOList(TUnit& unit, bool newUnit)
{
    return TInputOutputs::Create(unit, newUnit);
}

std::unique_ptr<IUnitMapList> CreateLegacyMapList(TUnit& unit)
{
    return std::make_unique<TMaps>(unit);
}
