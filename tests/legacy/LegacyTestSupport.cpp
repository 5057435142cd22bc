/*
 * Turns the I/O table rows of one unit into text, so that tests can compare units by their stored
 * values. AllLegacyIORowsOf() runs LiveRowsOfUnit() over the six tables and puts the table's name
 * before each row.
 */
#include "LegacyTestSupport.h"

namespace tarvix::test {

QStringList LiveRowsOfUnit(TCustomDB& table, const QString& unitID, int unitField)
{
    QStringList rows;
    for (int n = 0; table.GoToLiveRecord(n); ++n) {
        if (table.GetFieldText(unitField) != unitID)
            continue;
        QStringList fields;
        // Starting behind the delete mark and leaving out the unit keeps texts such as
        // "DOT1|00:00:00:00", which can be equal for two units.
        for (int field = TCustomDB::FieldDeleted + 1; field < table.Table().FieldCount(); ++field)
            if (field != unitField)
                fields.append(table.GetFieldText(field));
        rows.append(fields.join(QLatin1Char('|')));
    }
    // Sorting makes the result independent of the order in which the rows were written.
    rows.sort();
    return rows;
}

QStringList AllLegacyIORowsOf(const QString& unitID)
{
    QStringList rows;
    const auto add = [&](const char* name, TCustomDB* table, int unitField) {
        for (const QString& row : LiveRowsOfUnit(*table, unitID, unitField))
            rows.append(QString::fromLatin1(name) + QLatin1Char(':') + row);
    };
    add("UpdateTi", UpdateTimesDB(), TUpdateTimesDB::fUNIT);
    add("sensitiv", SensitivitysDB(), TSensitivitysDB::fUNIT);
    add("PulsedIn", PulsedInputsDB(), TPulsedInputsDB::fUNIT);
    add("Setpoint", SetpointsDB(), TSetpointsDB::fUNIT);
    add("Dio", DigitalInputOutputDB(), TDigitalInputOutputDB::fUNIT);
    add("Pulsedou", PulsedOutputsDB(), TPulsedOutputsDB::fUNIT);
    return rows;
}

} // namespace tarvix::test
