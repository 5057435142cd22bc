#include "legacy/LegacyServices.h"

#include "legacy/LegacyIOTables.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/MappingLoad.h"
#include "legacy/mappings/Maps.h"
#include "project/units/UnitObject.h"

std::unique_ptr<ILegacyIOList> CreateLegacyIOList(TUnit& unit, bool newUnit)
{
    return TInputOutputs::Create(unit, newUnit);
}

std::unique_ptr<IUnitMapList> CreateLegacyMapList(TUnit& unit)
{
    return std::make_unique<TMaps>(unit);
}

void RegisterLegacyServices()
{
    TUnitHooks& hooks = UnitHooks();
    hooks.CreateLegacyIOList = &CreateLegacyIOList;
    hooks.MapsClass = &CreateLegacyMapList;
    hooks.LoadMappingRows = &LoadLegacyMappingRows;
    RegisterLegacyTableWrapperClasses();
}
