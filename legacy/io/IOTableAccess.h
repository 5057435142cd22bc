// The open project's legacy I/O tables through their wrappers; nil while no
// project has the table open (the objects then keep their values in memory
// only).
#pragma once

#include "foundation/core/Globals.h"
#include "legacy/LegacyIOTables.h"
#include "project/folder/DatabaseModuleObject.h"
#include "project/folder/ProjectObject.h"

#include <utility>
#include <vector>

inline TSensitivitysDB* SensitivitysDB()
{
    return GetTableWrapperAs<TSensitivitysDB>(TProjectTable::Sensitivity);
}

inline TPulsedInputsDB* PulsedInputsDB()
{
    return GetTableWrapperAs<TPulsedInputsDB>(TProjectTable::PulsedIn);
}

inline TSetpointsDB* SetpointsDB()
{
    return GetTableWrapperAs<TSetpointsDB>(TProjectTable::Setpoints);
}

inline TDigitalInputOutputDB* DigitalInputOutputDB()
{
    return GetTableWrapperAs<TDigitalInputOutputDB>(TProjectTable::Dio);
}

inline TPulsedOutputsDB* PulsedOutputsDB()
{
    return GetTableWrapperAs<TPulsedOutputsDB>(TProjectTable::PulsedOut);
}

// A copy of a point's row for another unit: a new live row with a new ID,
// written with the row's values (the row's ID is set here). Nothing without
// a table.
template <class Table, class Row> void AppendRowCopy(Table* table, Row row)
{
    if (!table)
        return;
    row.ID = MakeUniqueID(99);
    table->AppendWithID(row.ID);
    table->WriteRow(row);
}

// Stores the value, then writes it; when the write fails (a value the
// column cannot take, a full disk) the old value is back and the failure
// passes on, so memory and row never disagree.
template <class T, class Write> void StoreAndWrite(T& field, const T& value, Write&& write)
{
    T old = field;
    field = value;
    try {
        write();
    } catch (...) {
        field = std::move(old);
        throw;
    }
}

// The finite number a stored value text spells ('.' as separator, blanks
// around it allowed); false for no number, NAN and INF.
bool TextToFiniteNumber(const QString& text, double& value);

// The text of a float in the fixed form with `digits` decimals after the
// value was rounded to `precision` significant digits ('.' as separator).
QString FloatToFixedText(double value, int precision, int digits);

// The characters a text column of a table holds, by its field position in
// the table's declared fields (TDataBaseModule).
int ColumnWidth(const std::vector<TDbfFieldDef>& fields, int field);
// A decimal text as a column of `width` characters, read back with
// `decimals` decimals, keeps it and shows it again: the text itself when its
// stored form fits and it has no more decimals; otherwise the nearest number
// with as many decimals as fit (at most `decimals`), written with `decimals`
// decimals ("123.45" in 5 characters gives "123.50", "-39.99" gives
// "-40.00", "1.234" read with two decimals "1.23"). A text that is no
// number, or whose whole part alone is too long, stays as it is.
QString FitDecimalText(const QString& text, int width, int decimals);
