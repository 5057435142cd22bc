// dBase table files: opening and reading every field of every record of
// whatever lies in a project folder raises a clear error or succeeds, and
// every field's text reads as its value does.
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
            for (int field = 0; field < table.FieldCount(); ++field) {
                const QVariant value = table.Value(record, field);
                // The texts the table keeps decoded read as the value does,
                // the first time and again.
                const QString text = table.Text(record, field);
                if (text != value.toString() || table.Text(record, field) != text ||
                    !table.TextEquals(record, field, text))
                    __builtin_trap();
            }
        }
    } catch (const EDbfError&) {
    }
    table.Close();
    return 0;
}
