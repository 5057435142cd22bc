// The wrappers of the tables that hold settings of legacy I/O points:
// sensitiv (sensitivities), PulsedIn (pulse counts and rates), Setpoint (set
// points), Dio (digital I/O pins) and Pulsedou (pulsed outputs).
//
// Each finds the live row of a unit and an I/O key (both exact), searching
// round from its last hit so rows read in table order are found at once, and
// writes a row by its ID: the row of that ID in edit mode, else a new live
// row. Decimal columns are stored in invariant form ("-1" for an empty text)
// and read with two decimals; values are checked before the row is touched.
#pragma once

#include "project/folder/CustomDBObject.h"

// ---- sensitiv.DBF ----

struct TSensitivityRow
{
    QString ID;
    QString UNIT;
    QString IOTYPE;
    QString SENSITIVIT; // decimal
};
template <> inline constexpr bool ColumnsFillRecord<TSensitivityRow> = true;

class TSensitivitysDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fIOTYPE,
        fSENSITIVIT,
    };
    TSensitivitysDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TSensitivityRow>& Columns();

    bool FindByUnitAndIO(const QString& unit, const QString& ioName, TSensitivityRow& row);
    void WriteRow(const TSensitivityRow& row);
};

// ---- PulsedIn.DBF ----

struct TPulsedInputRow
{
    QString ID;
    QString UNIT;
    QString PINADDR;
    QString RATESCALE; // decimal
    QString DIV10;
    bool FASTPIN = false;
    bool SHAFTENC = false;
    QString SENSITIVIT; // plain text
};
template <> inline constexpr bool ColumnsFillRecord<TPulsedInputRow> = true;

class TPulsedInputsDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fPINADDR,
        fRATESCALE,
        fDIV10,
        fFASTPIN,
        fSHAFTENC,
        fSENSITIVIT,
    };
    TPulsedInputsDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TPulsedInputRow>& Columns();
    // The same without RATESCALE (WriteCountRow).
    static const TColumnTable<TPulsedInputRow>& CountColumns();

    bool FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedInputRow& row);
    void WriteRow(const TPulsedInputRow& row);
    // Every column but RATESCALE, which keeps its value.
    void WriteCountRow(const TPulsedInputRow& row);
    // The first live row of that unit and input number gets the rate scale;
    // nothing happens when there is none.
    void WriteRateScale(const QString& unit, const QString& number, const QString& rateScale);
    // Copies an older PulsedIn table by position; a logical DIV10 becomes
    // "10" for true and "1" for false.
    void CopyRecordsFrom(TCustomDB& source, const QString& projectFolder) override;
};

// ---- Setpoint.DBF ----

struct TSetpointRow
{
    QString ID;
    QString UNIT;
    QString SEPOINTNUM;
    QString HIGHSETPOI; // decimal
    QString LOWSETPOIN; // decimal
};
template <> inline constexpr bool ColumnsFillRecord<TSetpointRow> = true;

class TSetpointsDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fSEPOINTNUM,
        fHIGHSETPOI,
        fLOWSETPOIN,
    };
    TSetpointsDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TSetpointRow>& Columns();

    bool FindByUnitAndNumber(const QString& unit, const QString& number, TSetpointRow& row);
    void WriteRow(const TSetpointRow& row);
};

// ---- Dio.DBF ----

struct TDigitalInputOutputRow
{
    QString ID;
    QString UNIT;
    QString IOTYPE; // pin number
    bool INPUT = false;
};
template <> inline constexpr bool ColumnsFillRecord<TDigitalInputOutputRow> = true;

class TDigitalInputOutputDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fIOTYPE,
        fINPUT,
    };
    TDigitalInputOutputDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TDigitalInputOutputRow>& Columns();

    bool FindByUnitAndNumber(const QString& unit, const QString& number, TDigitalInputOutputRow& row);
    void WriteRow(const TDigitalInputOutputRow& row);
};

// ---- Pulsedou.DBF ----

struct TPulsedOutputRow
{
    QString ID;
    QString UNIT;
    QString POTADDR;
    bool ENABLE = false;
};
template <> inline constexpr bool ColumnsFillRecord<TPulsedOutputRow> = true;

class TPulsedOutputsDB : public TCustomDB
{
public:
    enum TField
    {
        fID,
        fDELETED,
        fUNIT,
        fPOTADDR,
        fENABLE,
    };
    TPulsedOutputsDB(TDbf& table, bool createFile, const QString& fileName);
    // The columns, read and written by TCustomDB's one routine.
    static const TColumnTable<TPulsedOutputRow>& Columns();

    bool FindByUnitAndNumber(const QString& unit, const QString& number, TPulsedOutputRow& row);
    void WriteRow(const TPulsedOutputRow& row);
};
