#include "project/folder/ProjectTables.h"

// ---- TUnitsDB ----

bool TUnitsDB::ReadRecord(int n, TUnitsRecord& record)
{
    if (!GoToLiveRecord(n))
        return false;
    TUnitsRecord read;
    read.ID = GetFieldText(fID);
    read.NAME = GetFieldText(fNAME);
    read.ADDRESS = GetFieldText(fADDRESS);
    read.TYPE = GetFieldText(fTYPE);
    read.DINDEB = FormatNumberText(GetFieldText(fDINDEB), 8, 3);
    read.AINDEB = FormatNumberText(GetFieldText(fAINDEB), 8, 3);
    read.AINSLEEP = GetFieldDecimal(fAINSLEEP);
    read.NUMTX = GetFieldText(fNUMTX);
    read.DINPARALYS = GetFieldList(fDINPARALYS);
    read.PINPARALYS = GetFieldList(fPINPARALYS);
    read.SAMPLETIME = GetFieldText(fSAMPLETIME);
    read.WARMUPTIME = GetFieldDecimal(fWARMUPTIME);
    read.OUTPUTOFFS = GetFieldText(fOUTPUTOFFS);
    read.BROADCAST_ADDRESS = IsFieldNull(fBROADCAST_ADDRESS) ? 0 : GetFieldInteger(fBROADCAST_ADDRESS);
    read.PARENT_UNIT_ID = GetFieldText(fPARENT_UNIT_ID);
    record = read;
    return !record.ID.isEmpty();
}

void TUnitsDB::WriteRecord(const TUnitsRecord& record)
{
    // Every conversion that can fail runs before the row is touched.
    const QString dinDeb = NormaliseDecimalText(record.DINDEB);
    const QString ainDeb = NormaliseDecimalText(record.AINDEB);
    const QString ainSleep = NormaliseDecimalText(record.AINSLEEP);
    const QString sampleTime = NormaliseDecimalText(record.SAMPLETIME);
    const QString warmUpTime = NormaliseDecimalText(record.WARMUPTIME);
    const QString dinParalysis = NormaliseDecimalList(record.DINPARALYS);
    const QString pinParalysis = NormaliseDecimalList(record.PINPARALYS);
    WriteRowByID(record.ID, [&] {
        SetFieldText(fNAME, record.NAME);
        SetFieldText(fADDRESS, record.ADDRESS);
        SetFieldText(fTYPE, record.TYPE);
        SetFieldText(fDINDEB, dinDeb);
        SetFieldText(fAINDEB, ainDeb);
        SetFieldText(fAINSLEEP, ainSleep);
        SetFieldText(fNUMTX, record.NUMTX);
        SetFieldText(fDINPARALYS, dinParalysis);
        SetFieldText(fPINPARALYS, pinParalysis);
        SetFieldText(fSAMPLETIME, sampleTime);
        SetFieldText(fWARMUPTIME, warmUpTime);
        SetFieldText(fOUTPUTOFFS, record.OUTPUTOFFS);
        SetFieldInteger(fBROADCAST_ADDRESS, record.BROADCAST_ADDRESS);
        SetFieldText(fPARENT_UNIT_ID, record.PARENT_UNIT_ID);
    });
}

// ---- TAddressDB ----

bool TAddressDB::ReadRecord(int n, TAddressRecord& record)
{
    if (!GoToLiveRecord(n))
        return false;
    record = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fADDRESS)};
    return true;
}

void TAddressDB::WriteRecord(const TAddressRecord& record)
{
    WriteRowByID(record.ID, [&] {
        SetFieldText(fUNIT, record.UNIT);
        SetFieldText(fADDRESS, record.ADDRESS);
    });
}

// ---- TUpdateTimesDB ----

TUpdateTimesDB::TUpdateTimesDB(TDbf& table, bool createFile, const QString& fileName)
    : TCustomDB(table, createFile, fileName, fUNIT, fIOTYPE)
{}

bool TUpdateTimesDB::FindRecord(const QString& unit, const QString& ioName, TUpdateTimesRecord& record)
{
    if (!FindLiveByKeys(unit, ioName))
        return false;
    record = {GetFieldText(fID), GetFieldText(fUNIT), GetFieldText(fIOTYPE), GetFieldText(fUPDATETIME)};
    return true;
}

void TUpdateTimesDB::WriteRecord(const TUpdateTimesRecord& record)
{
    WriteRowByID(record.ID, [&] {
        SetFieldText(fUNIT, record.UNIT);
        SetFieldText(fIOTYPE, record.IOTYPE);
        SetFieldText(fUPDATETIME, record.UPDATETIME);
    });
}

// ---- TMappingsDB ----

bool TMappingsDB::ReadRecord(int n, TMappingsRecord& record)
{
    if (!GoToLiveRecord(n))
        return false;
    TMappingsRecord read;
    read.ID = GetFieldText(fID);
    read.NAME = GetFieldText(fNAME);
    read.TYPE = GetFieldText(fTYPE);
    read.FRMADDR = GetFieldText(fFRMADDR);
    read.FRMIO = GetFieldText(fFRMIO);
    read.INVERSEFRM = GetFieldBool(fINVERSEFRM);
    read.TOADDR = GetFieldText(fTOADDR);
    read.TOIO = GetFieldText(fTOIO);
    read.SANDF1 = GetFieldText(fSANDF1);
    read.SANDF2 = GetFieldText(fSANDF2);
    read.SANDF3 = GetFieldText(fSANDF3);
    read.SANDF4 = GetFieldText(fSANDF4);
    read.SANDF5 = GetFieldText(fSANDF5);
    record = read;
    return true;
}

void TMappingsDB::WriteRecord(const TMappingsRecord& record)
{
    WriteRowByID(record.ID, [&] {
        SetFieldText(fNAME, record.NAME);
        SetFieldText(fTYPE, record.TYPE);
        SetFieldText(fFRMADDR, record.FRMADDR);
        SetFieldText(fFRMIO, record.FRMIO);
        SetFieldBool(fINVERSEFRM, record.INVERSEFRM);
        SetFieldText(fTOADDR, record.TOADDR);
        SetFieldText(fTOIO, record.TOIO);
        SetFieldText(fSANDF1, record.SANDF1);
        SetFieldText(fSANDF2, record.SANDF2);
        SetFieldText(fSANDF3, record.SANDF3);
        SetFieldText(fSANDF4, record.SANDF4);
        SetFieldText(fSANDF5, record.SANDF5);
    });
}

bool TMappingsDB::RenameUnitReference(const QString& oldRef, const QString& newRef)
{
    return ReplaceInLiveRows({fFRMADDR, fTOADDR, fSANDF1, fSANDF2, fSANDF3, fSANDF4, fSANDF5}, oldRef, newRef);
}

bool TMappingsDB::RenameDestination(const QString& oldRef, const QString& newRef)
{
    return ReplaceInLiveRows({fTOADDR}, oldRef, newRef);
}

// ---- TRmts240cDB ----

bool TRmts240cDB::ReadRecord(int n, TRmts240cRecord& record)
{
    if (!GoToLiveRecord(n))
        return false;
    TRmts240cRecord read;
    read.RecordNumber = n;
    read.ID = GetFieldText(fID);
    read.LOCALADDR = GetFieldText(fLOCALADDR);
    read.T240CADDR = GetFieldText(fT240CADDR);
    read.REMOTEADDR = GetFieldText(fREMOTEADDR);
    read.SANDF1 = GetFieldText(fSANDF1);
    read.SANDF2 = GetFieldText(fSANDF2);
    read.SANDF3 = GetFieldText(fSANDF3);
    read.SANDF4 = GetFieldText(fSANDF4);
    read.POLLSTART = GetFieldBool(fPOLLSTART);
    read.SENDCOMMS = GetFieldBool(fSENDCOMMS);
    read.NO_ACK = GetFieldBool(fNO_ACK);
    record = read;
    return !record.ID.isEmpty();
}

void TRmts240cDB::WriteRecord(const TRmts240cRecord& record)
{
    WriteRowByID(record.ID, [&] {
        SetFieldText(fLOCALADDR, record.LOCALADDR);
        SetFieldText(fT240CADDR, record.T240CADDR);
        SetFieldText(fREMOTEADDR, record.REMOTEADDR);
        SetFieldText(fSANDF1, record.SANDF1);
        SetFieldText(fSANDF2, record.SANDF2);
        SetFieldText(fSANDF3, record.SANDF3);
        SetFieldText(fSANDF4, record.SANDF4);
        SetFieldBool(fPOLLSTART, record.POLLSTART);
        SetFieldBool(fSENDCOMMS, record.SENDCOMMS);
        SetFieldBool(fNO_ACK, record.NO_ACK);
    });
}

bool TRmts240cDB::RenameUnitReference(const QString& oldRef, const QString& newRef)
{
    return ReplaceInLiveRows({fLOCALADDR, fT240CADDR, fREMOTEADDR, fSANDF1, fSANDF2, fSANDF3, fSANDF4}, oldRef, newRef);
}

bool TRmts240cDB::RenameGatewayReference(const QString& oldRef, const QString& newRef)
{
    return ReplaceInLiveRows({fT240CADDR, fREMOTEADDR}, oldRef, newRef);
}

// ---- TMaps240cDB ----

bool TMaps240cDB::ReadRecord(int n, TMaps240cRecord& record)
{
    if (!GoToLiveRecord(n))
        return false;
    TMaps240cRecord read;
    read.RecordNumber = n;
    read.ID = GetFieldText(fID);
    read.NAME = GetFieldText(fNAME);
    read.TYPE = GetFieldText(fTYPE);
    read.REMOTE = GetFieldText(fREMOTE);
    read.REMOTEIO = GetFieldText(fREMOTEIO);
    read.IMAGELCN = GetFieldText(fIMAGELCN);
    read.TIMER = GetFieldText(fTIMER);
    record = read;
    return !record.ID.isEmpty();
}

void TMaps240cDB::WriteRecord(const TMaps240cRecord& record)
{
    WriteRowByID(record.ID, [&] {
        SetFieldText(fNAME, record.NAME);
        SetFieldText(fTYPE, record.TYPE);
        SetFieldText(fREMOTE, record.REMOTE);
        SetFieldText(fREMOTEIO, record.REMOTEIO);
        SetFieldText(fIMAGELCN, record.IMAGELCN);
        SetFieldText(fTIMER, record.TIMER);
    });
}
