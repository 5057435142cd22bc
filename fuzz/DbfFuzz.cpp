// dBase table files: opening and reading every field of every record of
// whatever lies in a project folder raises a clear error or succeeds.
#include "fuzz/FuzzSupport.h"
#include "platform/dbase/Dbf.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    TDbf table;
    table.SetTableName(fuzz::WriteScratchFile("Units.DBF", data, size));
    try {
        table.Open();
        for (int record = 0; record < table.RecordCount(); ++record) {
            (void)table.IsDeleted(record);
            for (int field = 0; field < table.FieldCount(); ++field)
                (void)table.Value(record, field);
        }
    } catch (const EDbfError&) {
    }
    table.Close();
    return 0;
}
