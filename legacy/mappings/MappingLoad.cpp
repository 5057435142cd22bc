/*
 * Walks the Mapping table once and passes each matching row, by its position, to its source unit's
 * list, so the lists keep table order.
 */
#include "legacy/mappings/MappingLoad.h"

#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

void LoadLegacyMappingRows(TUnits& units)
{
    TMappingsDB* table = MappingsDB();
    if (!table)
        return;
    const int rows = table->GetLiveCount();
    for (int n = 0; n < rows; ++n) {
        TMappingsRecord record;
        if (table->ReadRecord(n, record)) {
            const TUnit* unit = units.FindByID(record.FRMADDR);
            // MapsOf gives null for an unknown unit, so the gateway test runs only on a unit that
            // exists.
            if (TMaps* maps = MapsOf(unit); maps && !unit->IsType240C())
                maps->LoadMappingRow(n);
        }
        units.StepMappingLoad();
    }
}
