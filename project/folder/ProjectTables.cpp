/*
 * Ties each record struct to its DBF table through a list of columns, where an entry joins a field
 * number, the column's name, the struct member and, where plain text won't do, a form for
 * converting the value. The inherited TCustomDB routines walk that list for reads and writes
 * alike, so a column is added or changed in one place for both directions. fDELETED has no entry
 * in these lists, so the records never carry the deletion mark. Rows are read by live position,
 * except update times, which are found by a pair of values. The renames skip the records and
 * replace values straight in the named columns.
 */
#include "project/folder/ProjectTables.h"

// ---- TUnitsDB ----

const TColumnTable<TUnitsRecord>& TUnitsDB::Columns()
{
    using R = TUnitsRecord;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fNAME, "NAME", &R::NAME},
        {fADDRESS, "ADDRESS", &R::ADDRESS},
        {fTYPE, "TYPE", &R::TYPE},
        {fDINDEB, "DINDEB", &R::DINDEB, TColumnForm::Decimal3},
        {fAINDEB, "AINDEB", &R::AINDEB, TColumnForm::Decimal3},
        {fAINSLEEP, "AINSLEEP", &R::AINSLEEP, TColumnForm::Decimal2},
        {fNUMTX, "NUMTX", &R::NUMTX},
        {fDINPARALYS, "DINPARALYS", &R::DINPARALYS, TColumnForm::DecimalList},
        {fPINPARALYS, "PINPARALYS", &R::PINPARALYS, TColumnForm::DecimalList},
        {fSAMPLETIME, "SAMPLETIME", &R::SAMPLETIME, TColumnForm::DecimalText},
        {fWARMUPTIME, "WARMUPTIME", &R::WARMUPTIME, TColumnForm::Decimal2},
        {fOUTPUTOFFS, "OUTPUTOFFS", &R::OUTPUTOFFS},
        {fBROADCAST_ADDRESS, "BROADCAST_ADDRESS", &R::BROADCAST_ADDRESS, TColumnForm::Integer},
        {fPARENT_UNIT_ID, "PARENT_UNIT_ID", &R::PARENT_UNIT_ID},
    };
    return columns;
}

bool TUnitsDB::ReadRecord(int n, TUnitsRecord& record)
{
    // The ID can be tested only after the row is read, so a live row with an empty ID returns
    // false with the record already overwritten.
    return ReadLiveRecord(n, Columns(), record) && !record.ID.isEmpty();
}

bool TUnitsDB::ReadNameAndType(int n, QString& name, QString& type)
{
    // The move must come first, because GetFieldText reads the row the table then stands on. On
    // false, name and type keep their old values.
    if (!GoToLiveRecord(n) || GetFieldText(fID).isEmpty())
        return false;
    name = GetFieldText(fNAME);
    type = GetFieldText(fTYPE);
    return true;
}

void TUnitsDB::WriteRecord(const TUnitsRecord& record)
{
    WriteColumns(Columns(), record);
}

// ---- TAddressDB ----

const TColumnTable<TAddressRecord>& TAddressDB::Columns()
{
    using R = TAddressRecord;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fADDRESS, "ADDRESS", &R::ADDRESS},
    };
    return columns;
}

bool TAddressDB::ReadRecord(int n, TAddressRecord& record)
{
    // Unlike the units, a live row with an empty ID counts as read here.
    return ReadLiveRecord(n, Columns(), record);
}

void TAddressDB::WriteRecord(const TAddressRecord& record)
{
    WriteColumns(Columns(), record);
}

// ---- TUpdateTimesDB ----

TUpdateTimesDB::TUpdateTimesDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

const TColumnTable<TUpdateTimesRecord>& TUpdateTimesDB::Columns()
{
    using R = TUpdateTimesRecord;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fUNIT, "UNIT", &R::UNIT},
        {fIOTYPE, "IOTYPE", &R::IOTYPE},
        {fUPDATETIME, "UPDATETIME", &R::UPDATETIME},
    };
    return columns;
}

bool TUpdateTimesDB::FindRecord(const QString& unit, const QString& ioName, TUpdateTimesRecord& record)
{
    // The values must come in the order of the fields given to the constructor: unit for fUNIT,
    // then ioName for fIOTYPE.
    return FindRow(unit, ioName, Columns(), record);
}

void TUpdateTimesDB::WriteRecord(const TUpdateTimesRecord& record)
{
    WriteColumns(Columns(), record);
}

// ---- TMappingsDB ----

const TColumnTable<TMappingsRecord>& TMappingsDB::Columns()
{
    using R = TMappingsRecord;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fNAME, "NAME", &R::NAME},
        {fTYPE, "TYPE", &R::TYPE},
        {fFRMADDR, "FRMADDR", &R::FRMADDR},
        {fFRMIO, "FRMIO", &R::FRMIO},
        {fINVERSEFRM, "INVERSEFRM", &R::INVERSEFRM, TColumnForm::Logical},
        {fTOADDR, "TOADDR", &R::TOADDR},
        {fTOIO, "TOIO", &R::TOIO},
        {fSANDF1, "SANDF1", &R::SANDF1},
        {fSANDF2, "SANDF2", &R::SANDF2},
        {fSANDF3, "SANDF3", &R::SANDF3},
        {fSANDF4, "SANDF4", &R::SANDF4},
        {fSANDF5, "SANDF5", &R::SANDF5},
    };
    return columns;
}

bool TMappingsDB::ReadRecord(int n, TMappingsRecord& record)
{
    return ReadLiveRecord(n, Columns(), record);
}

bool TMappingsDB::ReadSource(int n, QString& source)
{
    // Only the row's existence is tested, so true can come with an empty source.
    if (!GoToLiveRecord(n))
        return false;
    source = GetFieldText(fFRMADDR);
    return true;
}

void TMappingsDB::WriteRecord(const TMappingsRecord& record)
{
    WriteColumns(Columns(), record);
}

bool TMappingsDB::RenameUnitReference(const QString& oldRef, const QString& newRef)
{
    // A row with FRMADDR "A", TOADDR "C" and SANDF2 "A", renamed from "A" to "B", ends as "B",
    // "C", "B". A new column holding unit references must be added to this list, or renames would
    // leave the old value in it.
    return ReplaceInLiveRows({fFRMADDR, fTOADDR, fSANDF1, fSANDF2, fSANDF3, fSANDF4, fSANDF5}, oldRef, newRef);
}

bool TMappingsDB::RenameDestination(const QString& oldRef, const QString& newRef)
{
    // Rows that name oldRef as their source or in a SANDF column keep it there.
    return ReplaceInLiveRows({fTOADDR}, oldRef, newRef);
}

// ---- TRmts240cDB ----

const TColumnTable<TRmts240cRecord>& TRmts240cDB::Columns()
{
    using R = TRmts240cRecord;
    // RecordNumber is no column, so ReadRecord has to set it and WriteRecord never stores it.
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fLOCALADDR, "LOCALADDR", &R::LOCALADDR},
        {fT240CADDR, "T240CADDR", &R::T240CADDR},
        {fREMOTEADDR, "REMOTEADDR", &R::REMOTEADDR},
        {fSANDF1, "SANDF1", &R::SANDF1},
        {fSANDF2, "SANDF2", &R::SANDF2},
        {fSANDF3, "SANDF3", &R::SANDF3},
        {fSANDF4, "SANDF4", &R::SANDF4},
        {fPOLLSTART, "POLLSTART", &R::POLLSTART, TColumnForm::Logical},
        {fSENDCOMMS, "SENDCOMMS", &R::SENDCOMMS, TColumnForm::Logical},
        {fNO_ACK, "NO_ACK", &R::NO_ACK, TColumnForm::Logical},
    };
    return columns;
}

bool TRmts240cDB::ReadRecord(int n, TRmts240cRecord& record)
{
    if (!ReadLiveRecord(n, Columns(), record))
        return false;
    // This is a position among live rows, not a key: once live row 2 is deleted, the row read as 5
    // is found at 4. It is set even when the empty ID below makes the result false.
    record.RecordNumber = n;
    return !record.ID.isEmpty();
}

void TRmts240cDB::WriteRecord(const TRmts240cRecord& record)
{
    WriteColumns(Columns(), record);
}

bool TRmts240cDB::RenameUnitReference(const QString& oldRef, const QString& newRef)
{
    return ReplaceInLiveRows({fLOCALADDR, fT240CADDR, fREMOTEADDR, fSANDF1, fSANDF2, fSANDF3, fSANDF4}, oldRef, newRef);
}

bool TRmts240cDB::RenameGatewayReference(const QString& oldRef, const QString& newRef)
{
    // LOCALADDR and the SANDF columns are left alone, even where they equal oldRef.
    return ReplaceInLiveRows({fT240CADDR, fREMOTEADDR}, oldRef, newRef);
}

// ---- TMaps240cDB ----

const TColumnTable<TMaps240cRecord>& TMaps240cDB::Columns()
{
    using R = TMaps240cRecord;
    static const TColumnTable<R> columns = {
        {fID, "ID", &R::ID},
        {fNAME, "NAME", &R::NAME},
        {fTYPE, "TYPE", &R::TYPE},
        {fREMOTE, "REMOTE", &R::REMOTE},
        {fREMOTEIO, "REMOTEIO", &R::REMOTEIO},
        {fIMAGELCN, "IMAGELCN", &R::IMAGELCN},
        {fTIMER, "TIMER", &R::TIMER},
    };
    return columns;
}

bool TMaps240cDB::ReadRecord(int n, TMaps240cRecord& record)
{
    // Without a live row the record keeps its earlier RecordNumber too.
    if (!ReadLiveRecord(n, Columns(), record))
        return false;
    record.RecordNumber = n;
    return !record.ID.isEmpty();
}

void TMaps240cDB::WriteRecord(const TMaps240cRecord& record)
{
    // The row is chosen by the record's ID, so a stale RecordNumber does not misdirect the write.
    WriteColumns(Columns(), record);
}
