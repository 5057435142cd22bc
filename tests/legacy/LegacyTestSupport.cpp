#include "LegacyTestSupport.h"

namespace tarvix::test {

QStringList LiveRowsOfUnit(TCustomDB& table, const QString& unitID, int unitField)
{
    QStringList rows;
    for (int n = 0; table.GoToLiveRecord(n); ++n) {
        if (table.GetFieldText(unitField) != unitID)
            continue;
        QStringList fields;
        for (int field = TCustomDB::FieldDeleted + 1; field < table.Table().FieldCount(); ++field)
            if (field != unitField)
                fields.append(table.GetFieldText(field));
        rows.append(fields.join(QLatin1Char('|')));
    }
    rows.sort();
    return rows;
}

} // namespace tarvix::test
