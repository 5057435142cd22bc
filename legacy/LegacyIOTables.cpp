/*
 * Maps rows of five legacy I/O tables to plain structs and back. Each wrapper hands its two key
 * fields to the TCustomDB constructor and describes its stored fields in a static column table.
 * Searches pass that table to FindRow, and writes pass it to WriteColumns, so a struct member and
 * its field are paired in one place. Pulsed inputs go further: they have a second column table
 * without the rate scale, a direct edit of that one field, and a copy that converts older values.
 */
#include "legacy/LegacyIOTables.h"

#include "project/folder/ProjectObject.h"

// ---- TSensitivitysDB ----

TSensitivitysDB::TSensitivitysDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

const TColumnTable<TSensitivityRow>& TSensitivitysDB::Columns()
{
    using R = TSensitivityRow;
    // Built on the first call and shared by all wrapper objects afterwards. The member pointers
    // tell the base class which struct member a field fills. fDELETED has no entry, so the
    // deletion mark never travels through a row.
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fIOTYPE, "IOTYPE", &R::IOTYPE},
        {fSENSITIVIT, "SENSITIVIT", &R::SENSITIVIT, TColumnForm::Decimal2},
    };
    return columns;
}

bool TSensitivitysDB::FindByUnitAndIO(const QString& unit, const QString& ioName, TSensitivityRow& row)
{
    // FindRow gets values only; they are matched to the key fields given to the constructor, so
    // the order must stay unit first, then I/O type.
    return FindRow(unit, ioName, Columns(), row);
}

void TSensitivitysDB::WriteRow(const TSensitivityRow& row)
{
    WriteColumns(Columns(), row);
}

// ---- TPulsedInputsDB ----

TPulsedInputsDB::TPulsedInputsDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fPINADDR)
{}

const TColumnTable<TPulsedInputRow>& TPulsedInputsDB::Columns()
{
    using R = TPulsedInputRow;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fPINADDR, "PINADDR", &R::PINADDR},
        {fRATESCALE, "RATESCALE", &R::RATESCALE, TColumnForm::Decimal2},
        {fDIV10, "DIV10", &R::DIV10},
        {fFASTPIN, "FASTPIN", &R::FASTPIN, TColumnForm::Logical},
        {fSHAFTENC, "SHAFTENC", &R::SHAFTENC, TColumnForm::Logical},
        {fSENSITIVIT, "SENSITIVIT", &R::SENSITIVIT},
    };
    return columns;
}

const TColumnTable<TPulsedInputRow>& TPulsedInputsDB::CountColumns()
{
    // The lambda runs once and derives the list from Columns(), leaving seven of its eight
    // entries. A column added there is therefore written by WriteCountRow too.
    static const TColumnTable<TPulsedInputRow> columns = [] {
        TColumnTable<TPulsedInputRow> all = Columns();
        std::erase_if(all, [](const TColumn<TPulsedInputRow>& column) { return column.Field == fRATESCALE; });
        return all;
    }();
    return columns;
}

bool TPulsedInputsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedInputRow& row)
{
    return FindRow(unit, number, Columns(), row);
}

void TPulsedInputsDB::WriteRow(const TPulsedInputRow& row)
{
    WriteColumns(Columns(), row);
}

// Whatever row.RATESCALE holds is ignored here, so a caller may leave it empty without wiping the
// stored scale.
void TPulsedInputsDB::WriteCountRow(const TPulsedInputRow& row)
{
    WriteColumns(CountColumns(), row);
}

void TPulsedInputsDB::WriteRateScale(const QString& unit, const QString& number, const QString& rateScale)
{
    // Leaving before Edit() matters: without a matching live row there is no record to change, and
    // none is added.
    if (!FirstLiveByKeys(unit, number))
        return;
    // Normalised before Edit(), so a text that raises here leaves the record out of edit mode.
    const QString normalised = NormaliseDecimalText(rateScale);
    try {
        Edit();
        SetFieldText(fPINADDR, number);
        SetFieldText(fRATESCALE, normalised);
        Post();
    } catch (...) {
        // Ends the edit begun above before passing the exception on, so a half-changed record is
        // not left pending.
        Cancel();
        throw;
    }
}

void TPulsedInputsDB::CopyRecordsFrom(TCustomDB& source, const QString& projectFolder)
{
    Q_UNUSED(projectFolder);
    // The test looks at the value's type as well as its field: a DIV10 that is already text passes
    // through unchanged.
    CopyLiveRows(source, [](int field, const QVariant& value) -> QVariant {
        if (field == fDIV10 && value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("10") : QStringLiteral("1");
        return value;
    });
}

// ---- TSetpointsDB ----

TSetpointsDB::TSetpointsDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fSEPOINTNUM)
{}

const TColumnTable<TSetpointRow>& TSetpointsDB::Columns()
{
    using R = TSetpointRow;
    // Both limits are decimal columns, while the set point number is a plain text key.
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fSEPOINTNUM, "SEPOINTNUM", &R::SEPOINTNUM},
        {fHIGHSETPOI, "HIGHSETPOI", &R::HIGHSETPOI, TColumnForm::Decimal2},
        {fLOWSETPOIN, "LOWSETPOIN", &R::LOWSETPOIN, TColumnForm::Decimal2},
    };
    return columns;
}

bool TSetpointsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TSetpointRow& row)
{
    return FindRow(unit, number, Columns(), row);
}

void TSetpointsDB::WriteRow(const TSetpointRow& row)
{
    WriteColumns(Columns(), row);
}

// ---- TDigitalInputOutputDB ----

TDigitalInputOutputDB::TDigitalInputOutputDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

const TColumnTable<TDigitalInputOutputRow>& TDigitalInputOutputDB::Columns()
{
    using R = TDigitalInputOutputRow;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fIOTYPE, "IOTYPE", &R::IOTYPE},
        {fINPUT, "INPUT", &R::INPUT, TColumnForm::Logical},
    };
    return columns;
}

bool TDigitalInputOutputDB::FindByUnitAndNumber(const QString& unit, const QString& number, TDigitalInputOutputRow& row)
{
    // The number is compared with IOTYPE, the second key of this table, which holds the pin
    // number.
    return FindRow(unit, number, Columns(), row);
}

void TDigitalInputOutputDB::WriteRow(const TDigitalInputOutputRow& row)
{
    WriteColumns(Columns(), row);
}

// ---- TPulsedOutputsDB ----

TPulsedOutputsDB::TPulsedOutputsDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fPOTADDR)
{}

const TColumnTable<TPulsedOutputRow>& TPulsedOutputsDB::Columns()
{
    using R = TPulsedOutputRow;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fPOTADDR, "POTADDR", &R::POTADDR},
        {fENABLE, "ENABLE", &R::ENABLE, TColumnForm::Logical},
    };
    return columns;
}

bool TPulsedOutputsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedOutputRow& row)
{
    return FindRow(unit, number, Columns(), row);
}

void TPulsedOutputsDB::WriteRow(const TPulsedOutputRow& row)
{
    // The ID chooses the record, not the unit and POTADDR used for finding, so a row can be
    // written back with a changed address.
    WriteColumns(Columns(), row);
}
