#include "legacy/LegacyIOTables.h"

#include "project/folder/ProjectObject.h"

// ---- TSensitivitysDB ----

TSensitivitysDB::TSensitivitysDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

bool TSensitivitysDB::FindByUnitAndIO(const QString& unit, const QString& ioName, TSensitivityRow& row)
{
    if (!FindLiveByKeys(unit, ioName))
        return false;
    row = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fIOTYPE), GetFieldDecimal(fSENSITIVIT)};
    return true;
}

void TSensitivitysDB::WriteRow(const TSensitivityRow& row)
{
    const QString sensitivity = NormaliseDecimalText(row.SENSITIVIT);
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fIOTYPE, row.IOTYPE);
        SetFieldText(fSENSITIVIT, sensitivity);
    });
}

// ---- TPulsedInputsDB ----

TPulsedInputsDB::TPulsedInputsDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fPINADDR)
{}

bool TPulsedInputsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedInputRow& row)
{
    if (!FindLiveByKeys(unit, number))
        return false;
    TPulsedInputRow read;
    read.ID = GetFieldText(fID);
    read.UNIT = GetFieldText(fUNIT);
    read.PINADDR = GetFieldText(fPINADDR);
    read.RATESCALE = GetFieldDecimal(fRATESCALE);
    read.DIV10 = GetFieldText(fDIV10);
    read.FASTPIN = GetFieldBool(fFASTPIN);
    read.SHAFTENC = GetFieldBool(fSHAFTENC);
    read.SENSITIVIT = GetFieldText(fSENSITIVIT);
    row = read;
    return true;
}

void TPulsedInputsDB::WriteRow(const TPulsedInputRow& row)
{
    const QString rateScale = NormaliseDecimalText(row.RATESCALE);
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fPINADDR, row.PINADDR);
        SetFieldText(fRATESCALE, rateScale);
        SetFieldText(fDIV10, row.DIV10);
        SetFieldBool(fFASTPIN, row.FASTPIN);
        SetFieldBool(fSHAFTENC, row.SHAFTENC);
        SetFieldText(fSENSITIVIT, row.SENSITIVIT);
    });
}

void TPulsedInputsDB::WriteCountRow(const TPulsedInputRow& row)
{
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fPINADDR, row.PINADDR);
        SetFieldText(fDIV10, row.DIV10);
        SetFieldBool(fFASTPIN, row.FASTPIN);
        SetFieldBool(fSHAFTENC, row.SHAFTENC);
        SetFieldText(fSENSITIVIT, row.SENSITIVIT);
    });
}

void TPulsedInputsDB::WriteRateScale(const QString& unit, const QString& number, const QString& rateScale)
{
    if (!FirstLiveByKeys(unit, number))
        return;
    const QString normalised = NormaliseDecimalText(rateScale);
    try {
        Edit();
        SetFieldText(fPINADDR, number);
        SetFieldText(fRATESCALE, normalised);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

void TPulsedInputsDB::CopyRecordsFrom(TCustomDB& source, const QString& projectFolder)
{
    Q_UNUSED(projectFolder);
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

bool TSetpointsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TSetpointRow& row)
{
    if (!FindLiveByKeys(unit, number))
        return false;
    row = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fSEPOINTNUM), GetFieldDecimal(fHIGHSETPOI),
           GetFieldDecimal(fLOWSETPOIN)};
    return true;
}

void TSetpointsDB::WriteRow(const TSetpointRow& row)
{
    const QString high = NormaliseDecimalText(row.HIGHSETPOI);
    const QString low = NormaliseDecimalText(row.LOWSETPOIN);
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fSEPOINTNUM, row.SEPOINTNUM);
        SetFieldText(fHIGHSETPOI, high);
        SetFieldText(fLOWSETPOIN, low);
    });
}

// ---- TDigitalInputOutputDB ----

TDigitalInputOutputDB::TDigitalInputOutputDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

bool TDigitalInputOutputDB::FindByUnitAndNumber(const QString& unit, const QString& number, TDigitalInputOutputRow& row)
{
    if (!FindLiveByKeys(unit, number))
        return false;
    row = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fIOTYPE), GetFieldBool(fINPUT)};
    return true;
}

void TDigitalInputOutputDB::WriteRow(const TDigitalInputOutputRow& row)
{
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fIOTYPE, row.IOTYPE);
        SetFieldBool(fINPUT, row.INPUT);
    });
}

// ---- TPulsedOutputsDB ----

TPulsedOutputsDB::TPulsedOutputsDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fPOTADDR)
{}

bool TPulsedOutputsDB::FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedOutputRow& row)
{
    if (!FindLiveByKeys(unit, number))
        return false;
    row = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fPOTADDR), GetFieldBool(fENABLE)};
    return true;
}

void TPulsedOutputsDB::WriteRow(const TPulsedOutputRow& row)
{
    WriteRowByID(row.ID, [&] {
        SetFieldText(fUNIT, row.UNIT);
        SetFieldText(fPOTADDR, row.POTADDR);
        SetFieldBool(fENABLE, row.ENABLE);
    });
}
