#include "legacy/LegacyServices.h"

#include "foundation/services/Seam.h"
#include "legacy/LegacyIOTables.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectObject.h"

void RegisterLegacyServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("legacy"));
    TRegistry<TTableWrapperClass, TProjectTable>& wrappers = TableWrapperClasses();
    services.Register(wrappers, TProjectTable::Sensitivity, &MakeTableWrapper<TSensitivitysDB>);
    services.Register(wrappers, TProjectTable::PulsedIn, &MakeTableWrapper<TPulsedInputsDB>);
    services.Register(wrappers, TProjectTable::Setpoints, &MakeTableWrapper<TSetpointsDB>);
    services.Register(wrappers, TProjectTable::Dio, &MakeTableWrapper<TDigitalInputOutputDB>);
    services.Register(wrappers, TProjectTable::PulsedOut, &MakeTableWrapper<TPulsedOutputsDB>);
}

std::unique_ptr<ILegacyIOList> CreateLegacyIOList(TUnit& unit, bool newUnit)
{
    return TInputOutputs::Create(unit, newUnit);
}

std::unique_ptr<IUnitMapList> CreateLegacyMapList(TUnit& unit)
{
    return std::make_unique<TMaps>(unit);
}
